#pragma once

#include "GenApi/IBoolean.h"
#include "engine/Node.h"

namespace GenApi {
namespace Impl {

class BooleanNode : public ValueNode, public virtual IBoolean {
public:
    using ValueNode::ValueNode;
    void SetValue(bool value, bool verify = true) override;
    bool GetValue(bool verify = false, bool ignoreCache = false) const override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIBoolean; }
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    void InternalSetInt(int64_t value, bool verify) override;
    EAccessMode BaseAccessMode() const override;
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void FinishLink(Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;

protected:
    std::string InternalToString(bool verify, bool ignoreCache) override;
    void InternalFromString(const std::string& text, bool verify) override;

private:
    bool InternalGetBool(bool ignoreCache) const;
    NumberRef m_value;
    int64_t m_on = 1;
    int64_t m_off = 0;
};

}  // namespace Impl
}  // namespace GenApi
