#include "WdUtilsLib/RegisterMap.h"

#include "LxResultCodes.h"
#include "WdUtilsLib/IRegister.h"
#include "WdUtilsLib/IRegisterFloating.h"

namespace WdUtilsLib {
namespace Device {

namespace {

const uint64_t kAddressSpace = uint64_t(1) << 32;

uint64_t AlignUp(uint64_t address, uint64_t alignment) {
    return (address + alignment - 1) / alignment * alignment;
}

}  // namespace

RegisterMap::RegisterMap(uint32_t dynamicBase) : m_nextDynamic(dynamicBase) {}

RegisterMap::~RegisterMap() {
    for (IRegister* reg : m_inOrder)
        delete reg;
}

const RegisterMap::Span* RegisterMap::Overlap(uint64_t start, uint64_t end, uint64_t& overlapStart) const {
    // Registers never overlap one another, so only the last one starting before end can reach in.
    auto after = m_byAddress.lower_bound(end);
    if (after == m_byAddress.begin())
        return nullptr;
    auto candidate = std::prev(after);
    if (candidate->second.end <= start)
        return nullptr;
    overlapStart = candidate->first;
    return &candidate->second;
}

QoUtilsLib::Result RegisterMap::Insert(IRegister* reg, uint64_t start, uint64_t end) {
    m_byAddress.emplace(start, Span{end, reg});
    m_inOrder.push_back(reg);
    return QoUtilsLib::Result();
}

QoUtilsLib::Result RegisterMap::AddFixed(IRegister* reg) {
    if (!reg)
        return QoUtilsLib::Result(LxResultCode::INVALID_PARAMETER, "No register to add");
    // The register is asked before the lock is taken: its own lock may be held by an operation
    // that looks registers up in this map.
    const std::string name = reg->GetName();
    const uint64_t start = reg->GetAddress();
    const uint64_t length = reg->GetLength();
    if (length >= kAddressSpace || End(start, length) > kAddressSpace)
        return QoUtilsLib::Result(
            LxResultCode::INVALID_PARAMETER,
            "Register %s at 0x%llx with length %llu runs past the end of the address space", name.c_str(),
            static_cast<unsigned long long>(start), static_cast<unsigned long long>(length));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        uint64_t otherStart = 0;
        if (const Span* other = Overlap(start, End(start, length), otherStart))
            return QoUtilsLib::Result(LxResultCode::INVALID_PARAMETER,
                                      "Register %s at 0x%llx with length %llu overlaps register %s at 0x%llx",
                                      name.c_str(), static_cast<unsigned long long>(start),
                                      static_cast<unsigned long long>(length), other->reg->GetName().c_str(),
                                      static_cast<unsigned long long>(otherStart));
        Insert(reg, start, End(start, length));
        m_byName.emplace(name, reg);
    }
    reg->SetRegisterMap(this);
    return QoUtilsLib::Result();
}

QoUtilsLib::Result RegisterMap::AddDynamic(IRegisterFloating* reg) {
    if (!reg)
        return QoUtilsLib::Result(LxResultCode::INVALID_PARAMETER, "No register to add");
    const std::string name = reg->GetName();
    const uint64_t length = reg->GetLength();
    uint64_t start = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        start = AlignUp(m_nextDynamic, kAlignment);
        uint64_t otherStart = 0;
        while (length < kAddressSpace && End(start, length) <= kAddressSpace) {
            const Span* other = Overlap(start, End(start, length), otherStart);
            if (!other)
                break;
            start = AlignUp(other->end, kAlignment);
        }
        if (length >= kAddressSpace || End(start, length) > kAddressSpace)
            return QoUtilsLib::Result(LxResultCode::INVALID_PARAMETER,
                                      "No free address for register %s with length %llu", name.c_str(),
                                      static_cast<unsigned long long>(length));
        // The place is taken now; the register learns its address once the lock is released.
        Insert(reg, start, End(start, length));
        m_byName.emplace(name, reg);
        m_nextDynamic = End(start, length);
    }
    reg->SetAddress(static_cast<uint32_t>(start));
    reg->SetRegisterMap(this);
    return QoUtilsLib::Result();
}

IRegister* RegisterMap::GetByAddress(uint32_t address) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_byAddress.find(address);
    return found == m_byAddress.end() ? nullptr : found->second.reg;
}

IRegister* RegisterMap::GetByAddress(uint32_t address, uint32_t& offset) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint64_t start = 0;
    const Span* span = Overlap(address, uint64_t(address) + 1, start);
    if (!span)
        return nullptr;
    offset = static_cast<uint32_t>(address - start);
    return span->reg;
}

IRegister* RegisterMap::GetByIndex(uint32_t index) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return index < m_inOrder.size() ? m_inOrder[index] : nullptr;
}

uint32_t RegisterMap::GetCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<uint32_t>(m_inOrder.size());
}

IRegister* RegisterMap::GetByName(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

}  // namespace Device
}  // namespace WdUtilsLib
