#pragma once

#include <cstdint>

#include "LxString.h"
#include "LxStringList.h"

// What a GenTL producer says of itself (its system module). Texts it cannot give are "".
struct LxGenTLProducerInfo {
    LxString path;  // the .cti file loaded
    LxString id;
    LxString vendor;
    LxString model;
    LxString version;
    LxString tlType;  // "GEV", "U3V", "CXP", "CL", "Mixed", "Custom" ...
    LxString name;
    LxString displayName;
    uint32_t genTLMajor = 0;  // the GenTL version the producer follows; 0 when it does not say
    uint32_t genTLMinor = 0;
    // The optional functions the producer lacks (stacked port access, events, buffer parts ...).
    LxStringList missingFunctions;
};

// What a producer says of one of its devices before it is opened. Texts it cannot give are "".
struct LxGenTLDeviceInfo {
    LxString id;  // the producer's identifier, unique among its devices
    LxString interfaceId;
    LxString vendor;
    LxString model;
    LxString serialNumber;
    LxString userName;  // the user-defined name (DeviceUserID)
    LxString version;
    LxString displayName;
    LxString tlType;
    // "ReadWrite", "ReadOnly", "NoAccess", "Busy", "OpenReadWrite", "OpenReadOnly" or "Unknown".
    LxString accessStatus;
    uint64_t timestampFrequency = 0;  // ticks per second of its timestamps; 0 when it does not say
};
