#pragma once

#include <cstdint>

#include "LxExport.h"
#include "LxString.h"

// One GigE Vision device as it answered a discovery.
struct LX_EXPORT LxGevDeviceInfo {
    LxString address;     // where it answered from, "192.168.1.20"
    LxString macAddress;  // "00:0f:31:02:1a:7c"
    LxString subnetMask;  // as the device has it configured
    LxString defaultGateway;
    LxString vendorName;
    LxString modelName;
    LxString deviceVersion;
    LxString manufacturerInfo;
    LxString serialNumber;
    LxString userDefinedName;
    uint16_t versionMajor = 0;  // of the protocol the device implements
    uint16_t versionMinor = 0;
    uint32_t deviceMode = 0;
    LxString interfaceName;  // the local interface the answer came in on, when known
};
