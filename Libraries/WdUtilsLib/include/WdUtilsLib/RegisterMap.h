#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "LxExport.h"
#include "WdUtilsLib/IRegisterMap.h"

namespace WdUtilsLib {
namespace Device {

// The registers of a device, kept by start address. Dynamic registers are placed from
// kDefaultDynamicBase upwards, each at the next free address that is a multiple of kAlignment, so
// that they stay clear of the low addresses where fixed registers usually sit. Safe to use from
// several threads; the registers do their own locking.
class LX_EXPORT RegisterMap : public IRegisterMap {
public:
    static const uint32_t kDefaultDynamicBase = 0x10000;
    static const uint32_t kAlignment = 4;

    explicit RegisterMap(uint32_t dynamicBase = kDefaultDynamicBase);
    ~RegisterMap() override;
    RegisterMap(const RegisterMap&) = delete;
    RegisterMap& operator=(const RegisterMap&) = delete;

    QoUtilsLib::Result AddFixed(IRegister* reg) override;
    QoUtilsLib::Result AddDynamic(IRegisterFloating* reg) override;
    IRegister* GetByAddress(uint32_t address) const override;
    IRegister* GetByAddress(uint32_t address, uint32_t& offset) const override;
    IRegister* GetByIndex(uint32_t index) const override;
    uint32_t GetCount() const override;
    IRegister* GetByName(const std::string& name) const override;

private:
    struct Span {
        uint64_t start;
        uint64_t end;  // one past the last byte; a register of no bytes still holds its address
        IRegister* reg;
    };
    // The register whose bytes meet [start, end), or null. Under the lock.
    const Span* Overlap(uint64_t start, uint64_t end) const;
    QoUtilsLib::Result Insert(IRegister* reg, uint64_t start, uint64_t end);
    static uint64_t End(uint64_t start, uint64_t length) { return start + (length ? length : 1); }

    mutable std::mutex m_mutex;
    std::vector<Span> m_byAddress;  // by start; registers are mostly placed after all others
    std::vector<IRegister*> m_inOrder;
    // Names are indexed at the first lookup by name: a device is built from thousands of registers
    // before its operations first look one up.
    mutable std::unordered_map<std::string, IRegister*> m_byName;
    mutable size_t m_named = 0;  // how many of m_inOrder are in m_byName
    uint64_t m_nextDynamic;
};

}  // namespace Device
}  // namespace WdUtilsLib
