#include "engine/nodes/FloatReg.h"

#include <cstring>
#include <limits>

namespace GenApi {
namespace Impl {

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

}  // namespace Impl
}  // namespace GenApi
