#pragma once

#include <cstdint>
#include <string>

namespace GenApi {
namespace Impl {

// Text access shared by String and StringReg, so a String may refer to either.
class StringSource {
public:
    virtual std::string InternalGetString(bool verify, bool ignoreCache) = 0;
    virtual void InternalSetString(const std::string& value, bool verify) = 0;
    virtual int64_t InternalMaxLength() = 0;

protected:
    ~StringSource() = default;
};

}  // namespace Impl
}  // namespace GenApi
