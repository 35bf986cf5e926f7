#pragma once

#include <cstdint>
#include <string>

#include "LxExport.h"
#include "QoUtilsLib/Result.h"

namespace WdUtilsLib {
namespace Device {

class IRegister;
class IRegisterFloating;

// The registers of a device by address. A map owns the registers it has taken and deletes them with
// itself; a register it refuses stays with the caller.
class LX_EXPORT IRegisterMap {
public:
    virtual ~IRegisterMap();

    // Takes the register at its own address; refused when it overlaps a register of the map or
    // runs past the end of the 32-bit address space.
    virtual QoUtilsLib::Result AddFixed(IRegister* reg) = 0;
    // Gives the register a free, aligned address that overlaps no other register, then takes it.
    virtual QoUtilsLib::Result AddDynamic(IRegisterFloating* reg) = 0;

    // The register that starts at exactly this address, or null.
    virtual IRegister* GetByAddress(uint32_t address) const = 0;
    // The register that holds this address anywhere in its bytes, or null; offset receives how far
    // into the register the address lies.
    virtual IRegister* GetByAddress(uint32_t address, uint32_t& offset) const = 0;
    // The registers in the order they were taken.
    virtual IRegister* GetByIndex(uint32_t index) const = 0;
    virtual uint32_t GetCount() const = 0;
    // The first register taken with this name, or null.
    virtual IRegister* GetByName(const std::string& name) const = 0;
};

}  // namespace Device
}  // namespace WdUtilsLib
