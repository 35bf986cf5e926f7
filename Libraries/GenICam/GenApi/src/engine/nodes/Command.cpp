#include "engine/nodes/Command.h"

#include "engine/load/Linker.h"
#include "engine/NodeMap.h"

namespace GenApi {
namespace Impl {

bool CommandNode::ReadElement(const pugi::xml_node& element, Linker& linker) {
    const El id = linker.Current();
    if (id == El::Value || id == El::pValue)
        return linker.ReadNumber(m_value, this, element, false), true;
    if (id == El::CommandValue || id == El::pCommandValue)
        return linker.ReadNumber(m_commandValue, this, element, false), true;
    return ValueNode::ReadElement(element, linker);
}

void CommandNode::FinishLink(Linker& linker) {
    if (!m_value.IsSet())
        linker.Fail(this, "pValue", "the command has neither Value nor pValue");
    if (!m_commandValue.IsSet())
        m_commandValue.SetConstant(int64_t(1));
}

void CommandNode::CollectLinks(std::vector<Link>& links) const {
    Node::CollectLinks(links);
    if (m_value.IsReference())
        links.push_back({m_value.node, LinkRole::Value, "pValue"});
    if (m_commandValue.IsReference())
        links.push_back({m_commandValue.node, LinkRole::Value, "pCommandValue"});
}

EAccessMode CommandNode::BaseAccessMode() const {
    return m_value.IsReference() ? m_value.node->InternalAccessMode() : RW;
}

void CommandNode::Execute(bool verify) {
    Scope scope(this);
    CheckWritable("Execute");
    int64_t command = m_commandValue.GetInt();
    if (m_value.IsReference()) {
        DepthGuard guard(this);
        m_value.node->InternalSetInt(command, verify);
    } else {
        m_map.NotifyChanged(this);
    }
}

bool CommandNode::IsDone(bool) {
    Scope scope(this);
    // A command whose register cannot be read back is done once written.
    if (!m_value.IsReference() || !IsReadable(m_value.node->InternalAccessMode()))
        return true;
    int64_t current;
    {
        DepthGuard guard(this);
        current = m_value.node->InternalGetInt(false, true);
    }
    bool done = current != m_commandValue.GetInt();
    if (done)
        m_map.NotifyChanged(this);
    return done;
}

std::string CommandNode::InternalToString(bool, bool) {
    Fail<GenICam::LogicalErrorException>("ToString", "A command has no value to show");
}

void CommandNode::InternalFromString(const std::string&, bool) {
    Fail<GenICam::LogicalErrorException>("FromString", "A command has no value to set");
}

}  // namespace Impl
}  // namespace GenApi
