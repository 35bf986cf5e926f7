#pragma once

#include <cstdint>
#include <vector>

#include "LxExport.h"
#include "DescriptionCacheSettings.h"
#include "LxGevPort.h"
#include "LxResult.h"
#include "LxString.h"

class LxGenParameterArray;

namespace GenApi {
class CNodeMapRef;
}

namespace LxGevPortLib {
class GevDeviceImpl;
}

// A GigE Vision device ready to use in one call: opens the port, reads where the device's
// description is (the first URL of its bootstrap registers, the second when the first does not
// load), loads it into a node map over the port and builds the parameter array. The device
// object owns all three and ends them in the right order; the pointers it hands out stay valid
// until Close or destruction. Once the port knows its control lost (LxGevPort::CheckDevice), the
// node map's cached values are dropped, so that no value of before is given out; the parameters'
// sinks hear of it, from the thread that noticed.
//
//     LxGevDevice camera;
//     LxResult result = camera.Open("192.168.1.20");
//     int64_t width = 0;
//     if (result.IsOK())
//         result = camera.GetParameters()->GetIntegerValue("Width", width);
class LX_EXPORT LxGevDevice {
public:
    LxGevDevice();
    virtual ~LxGevDevice();
    LxGevDevice(const LxGevDevice&) = delete;
    LxGevDevice& operator=(const LxGevDevice&) = delete;

    // The port's errors (TIMEOUT, ACCESS_DENIED ...), also when the description could not be
    // read through it; XML_RETRIEVAL_ERROR when the device names no location, GENICAM_XML_ERROR
    // when the description does not load; GENAPI_EXCEPTION when the parameters cannot be built.
    // On failure nothing stays open.
    LxResult Open(const LxString& address, LxGevAccess access = LxGevAccess::Control,
                  const LxGevPortOptions& options = LxGevPortOptions());
    // Where Open keeps the descriptions it fetched from devices, to read them from there the next
    // time; the environment's choice until set (LxGenICamLib::DescriptionCacheSettings: those
    // whose location gives their SHA1, in $XDG_CACHE_HOME/lxgenicam or ~/.cache/lxgenicam).
    void SetDescriptionCache(const LxGenICamLib::DescriptionCacheSettings& settings);
    // Drops the parameters and the node map, then closes the port (its result).
    LxResult Close();
    bool IsOpen() const;

    // Null while closed.
    LxGenParameterArray* GetParameters() const;
    GenApi::CNodeMapRef* GetNodeMap() const;
    // The port, open while the device is.
    LxGevPort* GetPort() const;
    // The location the description was loaded from.
    LxString GetXMLLocation() const;
    // The description's bytes as Open retrieved them (zipped where the device keeps it zipped),
    // without asking the device again; STATE_ERROR while closed.
    LxResult GetDescription(std::vector<uint8_t>& bytes) const;

private:
    LxGevPortLib::GevDeviceImpl* m_impl;
};
