#include "engine/nodes/IntReg.h"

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

}  // namespace Impl
}  // namespace GenApi
