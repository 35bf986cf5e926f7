#pragma once

#include <cstdint>
#include <string>

#include "LxExport.h"

namespace LxGenICamLib {

// The version data in the head of a generated description.
struct LX_EXPORT GenICamVersion {
    uint16_t MajorVersion = 1;
    uint16_t MinorVersion = 0;
    uint16_t SubMinorVersion = 0;
    uint16_t SchemaMajorVersion = 1;
    uint16_t SchemaMinorVersion = 1;
    uint16_t SchemaSubMinorVersion = 1;
    std::string ProductGuid = "5F0A7C21-9D3E-4B6A-8E12-6C4D0F9A3B57";
    std::string VersionGuid = "A7E4C913-2B6F-4D80-9C35-1E8B7A2D6F04";
    std::string VendorName = "Vantrel Technologies Inc.";
    std::string ModelName = "Model";
    // Used instead of ModelName and VendorName when not empty.
    std::string ModelNameOverride;
    std::string VendorNameOverride;
};

}  // namespace LxGenICamLib
