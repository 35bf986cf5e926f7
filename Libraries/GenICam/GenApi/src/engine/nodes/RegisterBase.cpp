#include "engine/nodes/RegisterBase.h"

#include <cstring>
#include <string>

#include "QoUtilsLib/Logger.h"
#include "engine/load/Linker.h"
#include "engine/NodeMap.h"
#include "engine/nodes/Port.h"
#include "engine/reads/Prefetcher.h"

namespace GenApi {
namespace Impl {

namespace {
// Larger registers would be a description error; refuse them before allocating.
constexpr int64_t kMaxRegisterLength = 64 * 1024 * 1024;

EAccessMode CombineWithPort(EAccessMode own, EAccessMode port) {
    if (own == NI || port == NI)
        return NI;
    if (own == NA || port == NA)
        return NA;
    bool read = IsReadable(own) && IsReadable(port);
    bool write = IsWritable(own) && IsWritable(port);
    return read && write ? RW : read ? RO : write ? WO : NA;
}

// Up to 16 bytes in hexadecimal, in device order, for a log line.
std::string HexBytes(const uint8_t* bytes, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "0x";
    for (size_t i = 0; i < length && i < 16; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return length > 16 ? text + "..." : text;
}
}  // namespace

bool RegisterBase::ReadElement(const pugi::xml_node& element, Linker& linker) {
    const El id = linker.Current();
    if (id == El::Address || id == El::pAddress || id == El::IntSwissKnife || id == El::pIndex)
        return ReadAddressPart(id, element, linker), true;
    if (id == El::Length || id == El::pLength)
        return linker.ReadNumber(m_length, this, element, false), true;
    if (id == El::AccessMode)
        return m_accessMode = linker.ParseAccessMode(this, element, m_accessMode), true;
    if (id == El::pPort) {
        m_port = linker.AsPort(linker.Resolve(this, element));
        if (!m_port)
            linker.Fail(this, element.name(), FormatText("'%s' is not a Port", element.child_value()));
        return true;
    }
    if (id == El::Cachable)
        return m_cachingMode = linker.ParseCachingMode(this, element, m_cachingMode), true;
    if (id == El::Endianess)
        return m_endianess = linker.ParseEndianess(this, element, m_endianess), true;
    if (id == El::Sign)
        return m_sign = linker.ParseSign(this, element, m_sign), true;
    if (id == El::Representation || id == El::Unit)
        return true;
    return ValueNode::ReadElement(element, linker);
}

// The address is the sum of its parts: constants, references, formulas written inline, and
// indexes times their offsets.
void RegisterBase::ReadAddressPart(El id, const pugi::xml_node& element, Linker& linker) {
    if (id == El::Address) {
        m_hasAddress = true;
        const uint64_t part = static_cast<uint64_t>(linker.ParseInt(this, element));
        m_addressOverflow |= __builtin_add_overflow(m_constantAddress, part, &m_constantAddress);
        return;
    }
    if (id == El::pIndex) {
        IndexTerm term{linker.Resolve(this, element), NumberRef()};
        pugi::xml_attribute offset = element.attribute("Offset");
        pugi::xml_attribute pOffset = element.attribute("pOffset");
        if (pOffset) {
            term.offset.SetReference(linker.ResolveName(this, element.name(), pOffset.value()));
        } else if (offset) {
            int64_t value;
            if (!ParseInt64(offset.value(), value))
                linker.Fail(this, element.name(),
                            FormatText("Offset '%s' is not an integer", offset.value()));
            term.offset.SetConstant(value);
        }
        m_indexes.push_back(term);
        return;
    }
    Node* part = id == El::pAddress ? linker.Resolve(this, element) : linker.Inline(element);
    if (!part)
        linker.Fail(this, element.name(), "the address formula could not be created");
    NumberRef address;
    address.SetReference(part);
    m_hasAddress = true;
    m_addressRefs.push_back(address);
}

void RegisterBase::FinishLink(Linker& linker) {
    if (!m_port)
        linker.Fail(this, "pPort", "the register has no port");
    if (!m_length.IsSet())
        linker.Fail(this, "Length", "the register has no length");
    if (!m_hasAddress && m_indexes.empty())
        linker.Fail(this, "Address", "the register has no address");
    if (!m_length.IsReference() && (m_length.intValue <= 0 || m_length.intValue > kMaxRegisterLength))
        linker.Fail(
            this, "Length",
            FormatText("a length of %lld bytes is not possible", static_cast<long long>(m_length.intValue)));
}

void RegisterBase::CollectLinks(std::vector<Link>& links) const {
    Node::CollectLinks(links);
    for (const NumberRef& address : m_addressRefs)
        links.push_back({address.node, LinkRole::Value, "pAddress"});
    for (const IndexTerm& term : m_indexes) {
        links.push_back({term.index, LinkRole::Value, "pIndex"});
        if (term.offset.IsReference())
            links.push_back({term.offset.node, LinkRole::Value, "pOffset"});
    }
    if (m_length.IsReference())
        links.push_back({m_length.node, LinkRole::Value, "pLength"});
    if (m_port)
        links.push_back({m_port, LinkRole::Value, "pPort"});
}

// An address formula written inline is a node of its own, an address part like a pAddress.
Node::Property RegisterBase::PropertyOf(const pugi::xml_node& element) const {
    for (const NumberRef& address : m_addressRefs)
        if (address.node->Xml() == element)
            return {"pAddress", address.node->Name(), std::string()};
    return ValueNode::PropertyOf(element);
}

bool RegisterBase::ConstantLocation(Node*& port, int64_t& address) const {
    if (!m_indexes.empty() || !m_addressRefs.empty() || m_addressOverflow ||
        m_constantAddress > static_cast<uint64_t>(INT64_MAX))
        return false;
    address = static_cast<int64_t>(m_constantAddress);
    port = m_port;
    return true;
}

EAccessMode RegisterBase::BaseAccessMode() const {
    return CombineWithPort(m_accessMode, m_port->InternalAccessMode());
}

// Address parts count as unsigned 64-bit numbers and index steps as signed products; the sum is
// exact, so that one beyond the address space is refused instead of wrapping around.
int64_t RegisterBase::InternalAddress(const char* operation) const {
    if (m_addressOverflow)
        Fail<GenICam::OutOfRangeException>(operation, "The address parts add up beyond 2^64");
    if (m_addressRefs.empty() && m_indexes.empty() && m_constantAddress <= static_cast<uint64_t>(INT64_MAX))
        return static_cast<int64_t>(m_constantAddress);
    __int128 address = m_constantAddress;
    for (const NumberRef& part : m_addressRefs)
        address += static_cast<uint64_t>(part.GetInt());
    for (const IndexTerm& term : m_indexes) {
        int64_t index;
        {
            DepthGuard guard(this);
            index = term.index->InternalGetInt(false, false);
        }
        const int64_t step = term.offset.IsSet() ? term.offset.GetInt() : InternalLength();
        address += static_cast<__int128>(index) * step;
    }
    if (address < 0 || address > INT64_MAX)
        Fail<GenICam::OutOfRangeException>(operation, "The address is beyond the address space");
    return static_cast<int64_t>(address);
}

// The first address of a transfer of length bytes; its end must be an address too.
int64_t RegisterBase::TransferAddress(int64_t length, const char* operation) const {
    const int64_t address = InternalAddress(operation);
    if (address > INT64_MAX - length)
        Fail<GenICam::OutOfRangeException>(
            operation, FormatText("%lld bytes at address 0x%llx end beyond the address space",
                                  static_cast<long long>(length), static_cast<unsigned long long>(address)));
    return address;
}

int64_t RegisterBase::InternalLength() const {
    int64_t length = m_length.GetInt();
    if (length <= 0 || length > kMaxRegisterLength)
        Fail<GenICam::OutOfRangeException>("GetLength", FormatText("A length of %lld bytes is not possible",
                                                                   static_cast<long long>(length)));
    return length;
}

const std::vector<uint8_t>& RegisterBase::ReadRegister(bool ignoreCache, std::vector<uint8_t>& scratch) {
    NodeState& state = State();
    // Checking the cache means reading the device anyway, to compare.
    const bool checking = m_map.Policy() == RegisterCacheCheck;
    if (!ignoreCache && m_cachable && state.valueValid && !checking)
        return state.bytes;
    const int64_t length = InternalLength();
    const RegisterRange range{m_port, TransferAddress(length, "Read"), length};
    Prefetcher* prefetcher = m_map.Prefetching();
    if (length > kMaxCachedLength) {
        if (prefetcher)
            prefetcher->Defer(range);
        state.valueValid = false;
        std::vector<uint8_t>().swap(state.bytes);
        scratch.assign(static_cast<size_t>(length), 0);
        m_port->InternalRead(scratch.data(), range.address, length);
        return scratch;
    }
    BatchStore* batch = m_map.Batch();
    if (batch && !ignoreCache) {
        if (const std::vector<uint8_t>* kept = batch->Find(range))
            return TakeValue(kept->data(), range, checking);
    }
    if (prefetcher)
        prefetcher->Defer(range);
    if (checking) {
        std::vector<uint8_t> bytes(static_cast<size_t>(length), 0);
        m_port->InternalRead(bytes.data(), range.address, length);
        if (batch)
            batch->Put(range, bytes.data());
        return TakeValue(bytes.data(), range, true);
    }
    state.valueValid = false;
    state.bytes.assign(static_cast<size_t>(length), 0);
    m_port->InternalRead(state.bytes.data(), range.address, length);
    state.valueValid = m_cachable;
    if (batch)
        batch->Put(range, state.bytes.data());
    return state.bytes;
}

const std::vector<uint8_t>& RegisterBase::TakeValue(const uint8_t* bytes, const RegisterRange& range,
                                                    bool checking) {
    NodeState& state = State();
    const size_t length = static_cast<size_t>(range.length);
    if (checking && m_cachable && state.valueValid &&
        (state.bytes.size() != length || std::memcmp(state.bytes.data(), bytes, length) != 0)) {
        static const QoUtilsLib::Logger logger("GenApi");
        if (logger.IsPriorityEnabled(QoUtilsLib::LOG_WARNING))
            logger.Log(QoUtilsLib::LOG_WARNING, "Libraries/GenICam/GenApi/RegisterBase", __LINE__,
                       "GenApi::RegisterBase::ReadRegister",
                       "Register cache check: '%s' kept %s, the device has %s at 0x%llx", m_name,
                       HexBytes(state.bytes.data(), state.bytes.size()).c_str(),
                       HexBytes(bytes, length).c_str(), static_cast<unsigned long long>(range.address));
    }
    state.bytes.assign(bytes, bytes + length);
    state.valueValid = m_cachable;
    return state.bytes;
}

void RegisterBase::WriteRegister(const uint8_t* data, int64_t length) {
    const int64_t address = TransferAddress(length, "Write");
    NodeState& state = State();
    state.valueValid = false;
    m_port->InternalWrite(data, address, length);
    if (m_shadow)
        m_shadow->assign(data, data + length);
    if (m_cachable && m_cachingMode == WriteThrough && length <= kMaxCachedLength &&
        length == InternalLength()) {
        state.bytes.assign(data, data + length);
        state.valueValid = true;
    }
    m_map.NotifyChanged(this);
}

uint64_t RegisterBase::LoadUnsigned(const std::vector<uint8_t>& bytes) const {
    uint64_t value = 0;
    size_t count = bytes.size() < 8 ? bytes.size() : 8;
    if (m_endianess == BigEndian) {
        for (size_t i = 0; i < count; ++i)
            value = (value << 8) | bytes[i];
    } else {
        for (size_t i = count; i-- > 0;)
            value = (value << 8) | bytes[i];
    }
    return value;
}

void RegisterBase::StoreUnsigned(uint64_t value, std::vector<uint8_t>& bytes) const {
    size_t count = bytes.size() < 8 ? bytes.size() : 8;
    if (m_endianess == BigEndian) {
        for (size_t i = count; i-- > 0;) {
            bytes[i] = static_cast<uint8_t>(value);
            value >>= 8;
        }
    } else {
        for (size_t i = 0; i < count; ++i) {
            bytes[i] = static_cast<uint8_t>(value);
            value >>= 8;
        }
    }
}

void RegisterBase::Set(const uint8_t* buffer, int64_t length, bool) {
    Scope scope(this);
    CheckWritable("Set");
    int64_t own = InternalLength();
    if (!buffer || length <= 0 || length > own)
        Fail<GenICam::OutOfRangeException>(
            "Set", FormatText("Length %lld does not fit the register's %lld bytes",
                              static_cast<long long>(length), static_cast<long long>(own)));
    WriteRegister(buffer, length);
}

void RegisterBase::Get(uint8_t* buffer, int64_t length, bool, bool ignoreCache) {
    Scope scope(this);
    CheckReadable("Get");
    int64_t own = InternalLength();
    if (!buffer || length <= 0 || length > own)
        Fail<GenICam::OutOfRangeException>(
            "Get", FormatText("Length %lld does not fit the register's %lld bytes",
                              static_cast<long long>(length), static_cast<long long>(own)));
    // The first bytes of a register whose value is not at hand are read alone: a table or a
    // file's buffer need not come whole for them.
    if (length < own && !ValueAtHand(ignoreCache)) {
        m_port->InternalRead(buffer, TransferAddress(own, "Get"), length);
        return;
    }
    std::vector<uint8_t> scratch;
    const std::vector<uint8_t>& bytes = ReadRegister(ignoreCache, scratch);
    std::memcpy(buffer, bytes.data(), static_cast<size_t>(length));
}

bool RegisterBase::ValueAtHand(bool ignoreCache) {
    if (ignoreCache)
        return false;
    if (m_cachable && State().valueValid && m_map.Policy() != RegisterCacheCheck)
        return true;
    const BatchStore* batch = m_map.Batch();
    if (!batch)
        return false;
    const int64_t length = InternalLength();
    return batch->Find(RegisterRange{m_port, TransferAddress(length, "Get"), length}) != nullptr;
}

int64_t RegisterBase::GetLength() {
    Scope scope(this);
    return InternalLength();
}

int64_t RegisterBase::GetAddress() {
    Scope scope(this);
    return InternalAddress("GetAddress");
}

std::string RegisterBase::InternalToString(bool, bool ignoreCache) {
    static const char digits[] = "0123456789abcdef";
    std::vector<uint8_t> scratch;
    const std::vector<uint8_t>& bytes = ReadRegister(ignoreCache, scratch);
    std::string text = "0x";
    text.reserve(2 + bytes.size() * 2);
    for (uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

void RegisterBase::InternalFromString(const std::string& text, bool) {
    size_t start = text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0 ? 2 : 0;
    int64_t length = InternalLength();
    if (text.size() - start != static_cast<size_t>(length) * 2)
        Fail<GenICam::InvalidArgumentException>(
            "FromString", FormatText("Expected %lld hexadecimal bytes", static_cast<long long>(length)));
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto nibble = [&](char c) -> int {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            Fail<GenICam::InvalidArgumentException>("FromString", "Not a hexadecimal digit");
        };
        bytes[i] = static_cast<uint8_t>(nibble(text[start + 2 * i]) << 4 | nibble(text[start + 2 * i + 1]));
    }
    WriteRegister(bytes.data(), length);
}

}  // namespace Impl
}  // namespace GenApi
