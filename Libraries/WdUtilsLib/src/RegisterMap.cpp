#include "WdUtilsLib/RegisterMap.h"

#include <algorithm>
#include <iterator>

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

const RegisterMap::Span* RegisterMap::Overlap(uint64_t start, uint64_t end) const {
    // Registers never overlap one another, so only the last one starting before end can reach in.
    if (m_byAddress.empty() || m_byAddress.back().end <= start)
        return nullptr;
    auto after = std::lower_bound(m_byAddress.begin(), m_byAddress.end(), end,
                                  [](const Span& span, uint64_t address) { return span.start < address; });
    if (after == m_byAddress.begin())
        return nullptr;
    const Span& candidate = *std::prev(after);
    return candidate.end > start ? &candidate : nullptr;
}

QoUtilsLib::Result RegisterMap::Insert(IRegister* reg, uint64_t start, uint64_t end) {
    if (m_byAddress.empty() || m_byAddress.back().start < start) {
        m_byAddress.push_back(Span{start, end, reg});
    } else {
        auto at = std::lower_bound(m_byAddress.begin(), m_byAddress.end(), start,
                                   [](const Span& span, uint64_t address) { return span.start < address; });
        m_byAddress.insert(at, Span{start, end, reg});
    }
    m_inOrder.push_back(reg);
    return QoUtilsLib::Result();
}

QoUtilsLib::Result RegisterMap::AddFixed(IRegister* reg) {
    if (!reg)
        return QoUtilsLib::Result(LxResultCode::INVALID_PARAMETER, "No register to add");
    // Registers are asked only outside the lock: a register's own lock may be held by an operation
    // that looks registers up in this map.
    const uint64_t start = reg->GetAddress();
    const uint64_t length = reg->GetLength();
    if (length >= kAddressSpace || End(start, length) > kAddressSpace)
        return QoUtilsLib::Result(
            LxResultCode::INVALID_PARAMETER,
            "Register %s at 0x%llx with length %llu runs past the end of the address space",
            reg->GetName().c_str(), static_cast<unsigned long long>(start),
            static_cast<unsigned long long>(length));
    IRegister* overlapped = nullptr;
    uint64_t otherStart = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (const Span* other = Overlap(start, End(start, length))) {
            overlapped = other->reg;
            otherStart = other->start;
        } else
            Insert(reg, start, End(start, length));
    }
    if (overlapped)
        return QoUtilsLib::Result(LxResultCode::INVALID_PARAMETER,
                                  "Register %s at 0x%llx with length %llu overlaps register %s at 0x%llx",
                                  reg->GetName().c_str(), static_cast<unsigned long long>(start),
                                  static_cast<unsigned long long>(length), overlapped->GetName().c_str(),
                                  static_cast<unsigned long long>(otherStart));
    reg->SetRegisterMap(this);
    return QoUtilsLib::Result();
}

QoUtilsLib::Result RegisterMap::AddDynamic(IRegisterFloating* reg) {
    if (!reg)
        return QoUtilsLib::Result(LxResultCode::INVALID_PARAMETER, "No register to add");
    const uint64_t length = reg->GetLength();
    uint64_t start = 0;
    bool placed = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        start = AlignUp(m_nextDynamic, kAlignment);
        while (length < kAddressSpace && End(start, length) <= kAddressSpace) {
            const Span* other = Overlap(start, End(start, length));
            if (!other) {
                // The place is taken now; the register learns its address once the lock is released.
                Insert(reg, start, End(start, length));
                m_nextDynamic = End(start, length);
                placed = true;
                break;
            }
            start = AlignUp(other->end, kAlignment);
        }
    }
    if (!placed)
        return QoUtilsLib::Result(LxResultCode::INVALID_PARAMETER,
                                  "No free address for register %s with length %llu", reg->GetName().c_str(),
                                  static_cast<unsigned long long>(length));
    reg->SetAddress(static_cast<uint32_t>(start));
    reg->SetRegisterMap(this);
    return QoUtilsLib::Result();
}

IRegister* RegisterMap::GetByAddress(uint32_t address) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = std::lower_bound(m_byAddress.begin(), m_byAddress.end(), uint64_t(address),
                                  [](const Span& span, uint64_t start) { return span.start < start; });
    return found != m_byAddress.end() && found->start == address ? found->reg : nullptr;
}

IRegister* RegisterMap::GetByAddress(uint32_t address, uint32_t& offset) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Span* span = Overlap(address, uint64_t(address) + 1);
    if (!span)
        return nullptr;
    offset = static_cast<uint32_t>(address - span->start);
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
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_named < m_inOrder.size()) {
        // The names of the registers taken since the last lookup, asked outside the lock.
        const size_t from = m_named;
        const std::vector<IRegister*> unnamed(m_inOrder.begin() + static_cast<std::ptrdiff_t>(from),
                                              m_inOrder.end());
        lock.unlock();
        std::vector<std::string> names;
        names.reserve(unnamed.size());
        for (IRegister* reg : unnamed)
            names.push_back(reg->GetName());
        lock.lock();
        if (m_named != from)
            continue;  // another lookup indexed them meanwhile
        for (size_t i = 0; i < unnamed.size(); ++i)
            m_byName.emplace(std::move(names[i]), unnamed[i]);
        m_named = from + unnamed.size();
    }
    auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

}  // namespace Device
}  // namespace WdUtilsLib
