#pragma once

#include <string>

#include "LxExport.h"

namespace LxGenICamLib {

// One saved setting: the feature's name with its selector groups, and its value text.
struct LX_EXPORT PersistenceRecord {
    std::string name;
    std::string value;

    bool operator==(const PersistenceRecord& other) const {
        return name == other.name && value == other.value;
    }
    bool operator!=(const PersistenceRecord& other) const { return !(*this == other); }
};

}  // namespace LxGenICamLib
