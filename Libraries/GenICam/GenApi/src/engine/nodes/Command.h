#pragma once

#include "GenApi/ICommand.h"
#include "engine/Node.h"

namespace GenApi {
namespace Impl {

class CommandNode : public ValueNode, public virtual ICommand {
public:
    using ValueNode::ValueNode;
    void Execute(bool verify = true) override;
    bool IsDone(bool verify = true) override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfICommand; }
    EAccessMode BaseAccessMode() const override;
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void FinishLink(Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;

protected:
    std::string InternalToString(bool verify, bool ignoreCache) override;
    void InternalFromString(const std::string& text, bool verify) override;

private:
    NumberRef m_value;
    NumberRef m_commandValue;
};

}  // namespace Impl
}  // namespace GenApi
