#include <cstring>

#include "engine/NodeKinds.h"

namespace GenApi {
namespace Impl {

IntRegNode::IntRegNode(NodeMap& map, uint32_t id, const char* name, pugi::xml_node xml, bool masked)
    : IntegerFeature<RegisterBase>(map, id, name, xml), m_masked(masked) {}

bool IntRegNode::ReadElement(const pugi::xml_node& element, Linker& linker) {
    const El id = linker.Current();
    if (id == El::Bit) {
        m_lsb = m_msb = BitNumber(element, linker);
        return true;
    }
    if (id == El::LSB)
        return m_lsb = BitNumber(element, linker), true;
    if (id == El::MSB)
        return m_msb = BitNumber(element, linker), true;
    if (id == El::Representation || id == El::Unit)
        return IntegerFeature<RegisterBase>::ReadElement(element, linker);
    return IntegerFeature<RegisterBase>::ReadElement(element, linker);
}

// Unset bit numbers are negative, so a negative one written in the description is refused.
int64_t IntRegNode::BitNumber(const pugi::xml_node& element, Linker& linker) const {
    const int64_t bit = linker.ParseInt(this, element);
    if (bit < 0)
        linker.Fail(this, element.name(),
                    FormatText("bit number %lld is negative", static_cast<long long>(bit)));
    return bit;
}

void IntRegNode::FinishLink(Linker& linker) {
    RegisterBase::FinishLink(linker);
    if (m_masked) {
        if (m_lsb < 0 && m_msb < 0)
            linker.Fail(this, "LSB", "a masked register needs Bit or LSB and MSB");
        if (m_lsb < 0)
            m_lsb = m_msb;
        if (m_msb < 0)
            m_msb = m_lsb;
        if (m_lsb > 63 || m_msb > 63)
            linker.Fail(this, "LSB", "bit numbers must be below 64");
        unsigned shift, width;
        if (!m_length.IsReference() && (m_length.intValue > 8 || !FitBits(m_length.intValue, shift, width)))
            linker.Fail(this, m_length.intValue > 8 ? "Length" : "LSB",
                        FormatText("the bits do not fit a register of %lld bytes",
                                   static_cast<long long>(m_length.intValue)));
    } else if (!m_length.IsReference() && m_length.intValue > 8) {
        linker.Fail(this, "Length", "an integer register has 1 to 8 bytes");
    }
}

// Little endian registers number bits from the least significant one (LSB <= MSB); big
// endian registers number them from the most significant bit of the register (MSB <= LSB).
bool IntRegNode::FitBits(int64_t length, unsigned& shift, unsigned& width) const {
    unsigned bits = static_cast<unsigned>(length) * 8;
    if (!m_masked) {
        shift = 0;
        width = bits;
        return true;
    }
    int64_t low = m_lsb < m_msb ? m_lsb : m_msb;
    int64_t high = m_lsb < m_msb ? m_msb : m_lsb;
    width = static_cast<unsigned>(high - low + 1);
    if (high >= static_cast<int64_t>(bits))
        return false;
    shift = m_endianess == BigEndian ? bits - 1 - static_cast<unsigned>(high) : static_cast<unsigned>(low);
    return shift + width <= bits;
}

void IntRegNode::BitRange(int64_t length, unsigned& shift, unsigned& width, const char* operation) const {
    if (length > 8)
        Fail<GenICam::OutOfRangeException>(operation, "An integer register has 1 to 8 bytes");
    if (!FitBits(length, shift, width))
        Fail<GenICam::OutOfRangeException>(operation, "The bit range does not fit the register");
}

unsigned IntRegNode::Width(const char* operation) const {
    unsigned shift, width;
    BitRange(InternalLength(), shift, width, operation);
    return width;
}

int64_t IntRegNode::InternalGetInt(bool, bool ignoreCache) {
    int64_t length = InternalLength();
    unsigned shift, width;
    BitRange(length, shift, width, "GetValue");
    std::vector<uint8_t> scratch;  // never used: integer registers are short enough to keep
    uint64_t raw = LoadUnsigned(ReadRegister(ignoreCache, scratch)) >> shift;
    if (width < 64)
        raw &= (uint64_t(1) << width) - 1;
    if (m_sign == Signed && width < 64 && (raw >> (width - 1)) & 1)
        raw |= ~uint64_t(0) << width;
    return static_cast<int64_t>(raw);
}

void IntRegNode::InternalSetInt(int64_t value, bool) {
    int64_t length = InternalLength();
    unsigned shift, width;
    BitRange(length, shift, width, "SetValue");
    std::vector<uint8_t> bytes(static_cast<size_t>(length), 0);
    uint64_t mask = width < 64 ? ((uint64_t(1) << width) - 1) << shift : ~uint64_t(0);
    if (mask != (length >= 8 ? ~uint64_t(0) : (uint64_t(1) << (length * 8)) - 1)) {
        // Only some bits belong to this node: keep the others as the register holds them.
        std::vector<uint8_t> scratch;
        if (IsReadable(BaseAccessMode()))
            bytes = ReadRegister(false, scratch);
        else if (m_shadow && m_shadow->size() == bytes.size())
            bytes = *m_shadow;  // what this node or one at the same address wrote last
        else if (State().valueValid)
            bytes = State().bytes;
    }
    uint64_t raw = LoadUnsigned(bytes);
    raw = (raw & ~mask) | ((static_cast<uint64_t>(value) << shift) & mask);
    StoreUnsigned(raw, bytes);
    WriteRegister(bytes.data(), length);
}

int64_t IntRegNode::InternalGetIntMin() {
    unsigned width = Width("GetMin");
    if (m_sign == Unsigned)
        return 0;
    return width >= 64 ? INT64_MIN : -(int64_t(1) << (width - 1));
}

int64_t IntRegNode::InternalGetIntMax() {
    unsigned width = Width("GetMax");
    if (m_sign == Unsigned)
        return width >= 63 ? INT64_MAX : (int64_t(1) << width) - 1;
    return width >= 64 ? INT64_MAX : (int64_t(1) << (width - 1)) - 1;
}

void FloatRegNode::FinishLink(Linker& linker) {
    RegisterBase::FinishLink(linker);
    if (!m_length.IsReference() && m_length.intValue != 4 && m_length.intValue != 8)
        linker.Fail(this, "Length", "a float register has 4 or 8 bytes");
}

double FloatRegNode::InternalGetFloatMin() {
    return InternalLength() == 4 ? -static_cast<double>(std::numeric_limits<float>::max())
                                 : -std::numeric_limits<double>::max();
}

double FloatRegNode::InternalGetFloatMax() {
    return InternalLength() == 4 ? static_cast<double>(std::numeric_limits<float>::max())
                                 : std::numeric_limits<double>::max();
}

double FloatRegNode::InternalGetFloat(bool, bool ignoreCache) {
    std::vector<uint8_t> scratch;  // never used: float registers are short enough to keep
    const std::vector<uint8_t>& bytes = ReadRegister(ignoreCache, scratch);
    uint64_t raw = LoadUnsigned(bytes);
    if (bytes.size() == 4) {
        uint32_t bits = static_cast<uint32_t>(raw);
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    if (bytes.size() == 8) {
        double value;
        std::memcpy(&value, &raw, 8);
        return value;
    }
    Fail<GenICam::OutOfRangeException>("GetValue", "A float register has 4 or 8 bytes");
}

int64_t FloatRegNode::InternalGetInt(bool verify, bool ignoreCache) {
    return IntegerOf(InternalGetFloat(verify, ignoreCache), "GetValue");
}

void FloatRegNode::InternalSetFloat(double value, bool) {
    int64_t length = InternalLength();
    std::vector<uint8_t> bytes(static_cast<size_t>(length), 0);
    uint64_t raw;
    if (length == 4) {
        float single = static_cast<float>(value);
        uint32_t bits;
        std::memcpy(&bits, &single, 4);
        raw = bits;
    } else if (length == 8) {
        std::memcpy(&raw, &value, 8);
    } else {
        Fail<GenICam::OutOfRangeException>("SetValue", "A float register has 4 or 8 bytes");
    }
    StoreUnsigned(raw, bytes);
    WriteRegister(bytes.data(), length);
}

std::string StringRegNode::InternalGetString(bool, bool ignoreCache) {
    std::vector<uint8_t> scratch;
    const std::vector<uint8_t>& bytes = ReadRegister(ignoreCache, scratch);
    size_t end = 0;
    while (end < bytes.size() && bytes[end] != 0)
        ++end;
    return std::string(reinterpret_cast<const char*>(bytes.data()), end);
}

void StringRegNode::InternalSetString(const std::string& value, bool) {
    int64_t length = InternalLength();
    if (value.size() > static_cast<size_t>(length))
        Fail<GenICam::OutOfRangeException>(
            "SetValue", FormatText("String of %zu characters does not fit %lld bytes", value.size(),
                                   static_cast<long long>(length)));
    std::vector<uint8_t> bytes(static_cast<size_t>(length), 0);
    std::memcpy(bytes.data(), value.data(), value.size());
    WriteRegister(bytes.data(), length);
}

void StringRegNode::InternalFromString(const std::string& text, bool verify) {
    // Text given as text keeps room for its terminator.
    const int64_t length = InternalLength();
    if (static_cast<int64_t>(text.size()) >= length)
        Fail<GenICam::OutOfRangeException>(
            "FromString", FormatText("String of %zu characters and its terminator do not fit %lld bytes",
                                     text.size(), static_cast<long long>(length)));
    InternalSetString(text, verify);
}

void StringRegNode::SetValue(const gcstring& value, bool verify) {
    Scope scope(this);
    CheckWritable("SetValue");
    InternalSetString(value, verify);
}

gcstring StringRegNode::GetValue(bool verify, bool ignoreCache) {
    Scope scope(this);
    CheckReadable("GetValue");
    return InternalGetString(verify, ignoreCache);
}

int64_t StringRegNode::GetMaxLength() {
    Scope scope(this);
    return InternalLength();
}

}  // namespace Impl
}  // namespace GenApi
