#pragma once

#include <string>

namespace LxGenICamLib {

// One saved setting: the feature's name with its selector groups, and its value text.
struct PersistenceRecord {
    std::string name;
    std::string value;

    bool operator==(const PersistenceRecord& other) const {
        return name == other.name && value == other.value;
    }
    bool operator!=(const PersistenceRecord& other) const { return !(*this == other); }
};

}  // namespace LxGenICamLib
