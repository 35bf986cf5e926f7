#pragma once

#include "GenApi/IString.h"
#include "engine/Node.h"
#include "engine/nodes/StringSource.h"

namespace GenApi {
namespace Impl {

class StringNode : public ValueNode, public virtual IString, public StringSource {
public:
    using ValueNode::ValueNode;
    void SetValue(const gcstring& value, bool verify = true) override;
    gcstring GetValue(bool verify = false, bool ignoreCache = false) override;
    int64_t GetMaxLength() override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIString; }
    EAccessMode BaseAccessMode() const override;
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void FinishLink(Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;
    std::string InternalGetString(bool verify, bool ignoreCache) override;
    void InternalSetString(const std::string& value, bool verify) override;
    int64_t InternalMaxLength() override;

protected:
    std::string InternalToString(bool verify, bool ignoreCache) override {
        return InternalGetString(verify, ignoreCache);
    }
    void InternalFromString(const std::string& text, bool verify) override {
        InternalSetString(text, verify);
    }

private:
    Node* m_valueNode = nullptr;
    StringSource* m_source = nullptr;
    const char* m_initial = nullptr;
};

}  // namespace Impl
}  // namespace GenApi
