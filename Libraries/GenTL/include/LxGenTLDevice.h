#pragma once

#include <cstdint>
#include <vector>

#include "LxExport.h"
#include "LxGenTLInfo.h"
#include "LxGenTLPort.h"
#include "LxResult.h"
#include "LxString.h"

class LxGenParameterArray;
class LxGenTLProducer;

namespace GenApi {
class CNodeMapRef;
}

namespace LxGenTLLib {
class DeviceState;
}

// How a GenTL device is opened (IFOpenDevice's access).
enum class LxGenTLAccess { ReadOnly, Control, Exclusive };

// The producer's modules that have node maps of their own.
enum class LxGenTLModule { System, Interface, Device };

// A device of a GenTL producer, ready to use in one call: finds it among the devices the
// producer lists (by identifier, serial number or user-defined name; the first without one),
// opens it, reads where its description is (the remote port's URLs: in the device's memory, a
// file or an HTTP server), loads it into a node map over the remote port and builds the parameter
// array. The producer's own node maps of the system, the interface and the device module (their
// transport settings) are loaded on first use. Close, or destruction, ends them in order, then
// closes the device (DevClose). One thread at a time.
//
//     LxGenTLDevice camera;
//     LxResult result = camera.Open("lxgenicam-soft", "SW-0001");
//     if (result.IsOK())
//         result = camera.GetParameters()->SetIntegerValue("Width", 640);
class LX_EXPORT LxGenTLDevice {
public:
    LxGenTLDevice();
    virtual ~LxGenTLDevice();
    LxGenTLDevice(const LxGenTLDevice&) = delete;
    LxGenTLDevice& operator=(const LxGenTLDevice&) = delete;

    // The producer as LxGenTLProducer::Open takes it. NOT_FOUND for a device no producer's list
    // names, INVALID_PARAMETER for a name that several devices share, the producer's errors
    // (ACCESS_DENIED, PRODUCER_ERROR ...) and those of the description (XML_RETRIEVAL_ERROR,
    // GENICAM_XML_ERROR). On failure nothing stays open.
    LxResult Open(const LxString& producer, const LxString& device = "",
                  LxGenTLAccess access = LxGenTLAccess::Control);
    LxResult Open(LxGenTLProducer& producer, const LxString& device = "",
                  LxGenTLAccess access = LxGenTLAccess::Control);
    LxResult Close();
    bool IsOpen() const;

    // What the producer listed of the device, and of itself.
    const LxGenTLDeviceInfo& GetInfo() const;
    const LxGenTLProducerInfo& GetProducerInfo() const;

    // The remote device. Null while closed.
    LxGenParameterArray* GetParameters() const;
    GenApi::CNodeMapRef* GetNodeMap() const;
    LxGenTLPort* GetPort() const;
    // The URL the description was loaded from, as the producer gave it.
    LxString GetXMLLocation() const;
    // That location as the library's node map factory reads it (local:, file:, http:).
    LxString GetDescriptionLocation() const;
    // The remote device's description as it was retrieved to build its node map, without asking
    // the producer again; STATE_ERROR while closed.
    LxResult GetDescription(std::vector<uint8_t>& bytes) const;

    // A module's own node map and parameters; null with why when it does not load.
    LxGenParameterArray* GetModuleParameters(LxGenTLModule module, LxResult* why = nullptr);
    GenApi::CNodeMapRef* GetModuleNodeMap(LxGenTLModule module, LxResult* why = nullptr);

    // The remote port's last failed transfer since the previous call, and forgets it.
    LxResult TakeTransferError();

    // How many data streams the device has (DevGetNumDataStreams); STATE_ERROR while closed.
    LxResult GetDataStreamCount(uint32_t& count) const;

    // For LxGenTLStream.
    LxGenTLLib::DeviceState* State() const { return m_state; }

private:
    LxGenTLLib::DeviceState* m_state;
};
