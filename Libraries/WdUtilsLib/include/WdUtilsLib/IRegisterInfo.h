#pragma once

#include <cstdint>
#include <string>

#include "LxExport.h"

namespace WdUtilsLib {
namespace Device {

// What describes a register: its name, where it sits, how long it is and how it may be used.
class LX_EXPORT IRegisterInfo {
public:
    virtual ~IRegisterInfo();

    virtual std::string GetName() const = 0;
    virtual uint32_t GetAddress() const = 0;
    virtual uint64_t GetLength() const = 0;
    virtual bool IsReadable() const = 0;
    virtual bool IsWritable() const = 0;
    // "RO", "WO" or "RW", as a description's AccessMode element writes it.
    virtual std::string GetAccessString() const = 0;
};

// The access text for the two flags; a register that can be neither read nor written is "RO", the
// only text that makes a description refuse writes to it.
inline const char* AccessString(bool readable, bool writable) {
    return writable ? (readable ? "RW" : "WO") : "RO";
}

}  // namespace Device
}  // namespace WdUtilsLib
