#pragma once

#include <cstdint>
#include <vector>

#include "LxExport.h"
#include "LxDeviceSource.h"
#include "LxResult.h"
#include "LxString.h"

class LxGenParameterArray;
class LxGevDevice;
class LxGevPort;
class LxGenTLDevice;

namespace GenApi {
struct INodeMap;
struct IPort;
}  // namespace GenApi

namespace LxDevicesLib {
class DeviceImpl;
}

// A device opened from where it comes from, in one call, whatever its kind: the object owns the
// port, the node map and the parameter array and ends them in the right order (the array's
// parameters, the node map, then the port, which releases the control privilege of a camera).
// The pointers it hands out stay valid until Close, another Open or destruction. One thread at a
// time.
//
//     LxDevice device;
//     LxResult result = device.Open(LxDeviceSource::SoftwareCamera());
//     if (result.IsOK())
//         result = device.GetParameters()->SetIntegerValue("Width", 800);
//     if (!result.IsOK())
//         std::puts(result.GetDescription().GetAscii());
class LX_EXPORT LxDevice {
public:
    LxDevice();
    virtual ~LxDevice();
    LxDevice(const LxDevice&) = delete;
    LxDevice& operator=(const LxDevice&) = delete;

    // Closes what was open, then opens the source's device. On failure nothing stays open and
    // the result says why, naming the device: CANNOT_OPEN_FILE for a register image that cannot
    // be read, GENICAM_XML_ERROR for a description that does not load, the port's codes for a
    // camera (TIMEOUT, ACCESS_DENIED ... of LxGevResultCodes.h, or the Camera Link array's),
    // NOT_FOUND for a Camera Link camera that lists no description, a GenTL producer or device
    // not found, the producer's codes for a GenTL device (LOAD_ERROR, PRODUCER_ERROR ... of
    // LxGenTLResultCodes.h), INVALID_PARAMETER for a source that names nothing.
    LxResult Open(const LxDeviceSource& source);
    // Closes the acquisition open on the device (LxAcquisition), then releases the parameters,
    // the node map and the port, in that order; the first failure of stopping the acquisition
    // and of closing the port (a camera's release of control). Closing a closed device is OK.
    LxResult Close();
    bool IsOpen() const;

    // LxDeviceKind::None while closed.
    LxDeviceKind GetKind() const;
    // What the device is, for people: "software camera", "description camera.xml",
    // "GigE Vision device 192.168.1.20", "Camera Link device on /dev/ttyUSB0:115200",
    // "GenTL device SW-0001 of lxgenicam-soft"; "" while closed.
    LxString GetName() const;

    // Null while closed. A Camera Link camera's array keeps its serial port to itself: no port.
    GenApi::IPort* GetPort() const;
    GenApi::INodeMap* GetNodeMap() const;
    LxGenParameterArray* GetParameters() const;
    // The GigE Vision device and its port; null for other kinds (a stream opens on these).
    LxGevDevice* GetGevDevice() const;
    LxGevPort* GetGevPort() const;
    // The GenTL device (with its producer's module node maps); null for other kinds (a stream
    // opens on it).
    LxGenTLDevice* GetGenTLDevice() const;

    // The description exactly as the device gives it (zipped or not): a GigE Vision camera's and a
    // GenTL device's as Open retrieved it, a file's, a URL's or device memory's read anew, the
    // software camera's document.
    // NOT_SUPPORTED for a Camera Link camera, whose description is not kept once built.
    LxResult GetDescription(std::vector<uint8_t>& bytes) const;

    // Whether the device can still be used: OK, or why not (a camera stopped answering, or its
    // control was lost, since it was opened); STATE_ERROR while closed. Sends nothing.
    LxResult CheckUsable() const;
    // The failure of the device's last failed transfer since the previous call, and forgets it;
    // OK when none failed. Tells a value that the device could not give from one it gave that the
    // description has no place for.
    LxResult TakeTransferError();

private:
    friend class LxAcquisition;  // opens the stream of the device's own kind
    LxDevicesLib::DeviceImpl* m_impl;
};
