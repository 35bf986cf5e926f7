#pragma once

#include "GenApi/IString.h"
#include "engine/nodes/RegisterBase.h"
#include "engine/nodes/StringSource.h"

namespace GenApi {
namespace Impl {

class StringRegNode : public RegisterBase, public virtual IString, public StringSource {
public:
    using RegisterBase::RegisterBase;
    void SetValue(const gcstring& value, bool verify = true) override;
    gcstring GetValue(bool verify = false, bool ignoreCache = false) override;
    int64_t GetMaxLength() override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIString; }
    std::string InternalGetString(bool verify, bool ignoreCache) override;
    void InternalSetString(const std::string& value, bool verify) override;
    int64_t InternalMaxLength() override { return InternalLength(); }

protected:
    std::string InternalToString(bool verify, bool ignoreCache) override {
        return InternalGetString(verify, ignoreCache);
    }
    void InternalFromString(const std::string& text, bool verify) override {
        InternalSetString(text, verify);
    }
};

}  // namespace Impl
}  // namespace GenApi
