#include "engine/nodes/StringReg.h"

#include <cstring>

namespace GenApi {
namespace Impl {

std::string StringRegNode::InternalGetString(bool, bool ignoreCache) {
    std::vector<uint8_t> scratch;
    const std::vector<uint8_t>& bytes = ReadRegister(ignoreCache, scratch);
    size_t end = 0;
    while (end < bytes.size() && bytes[end] != 0)
        ++end;
    return std::string(reinterpret_cast<const char*>(bytes.data()), end);
}

// A text as long as the register fills it without a terminator, as a device may fill it itself,
// so that what was read can be written back; a shorter one is ended by zeros.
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
