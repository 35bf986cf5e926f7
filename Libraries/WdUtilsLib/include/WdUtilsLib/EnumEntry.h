#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "LxExport.h"

namespace WdUtilsLib {
namespace Device {

class IOperation;

// The device side of an enumeration entry: the register value that selects it, texts for the
// device's own use, and operations run after a write has selected it. Owns its operations.
struct LX_EXPORT EnumEntry {
    EnumEntry() = default;
    ~EnumEntry();
    EnumEntry(const EnumEntry&) = delete;
    EnumEntry& operator=(const EnumEntry&) = delete;

    uint32_t Value = 0;
    std::list<std::string> Strings;
    std::list<IOperation*> Operations;
};

}  // namespace Device
}  // namespace WdUtilsLib
