#include "engine/nodes/String.h"

#include "engine/load/Linker.h"
#include "engine/NodeMap.h"

namespace GenApi {
namespace Impl {

bool StringNode::ReadElement(const pugi::xml_node& element, Linker& linker) {
    const El id = linker.Current();
    if (id == El::Value)
        return m_initial = linker.Text(element), true;
    if (id == El::pValue) {
        m_valueNode = linker.Resolve(this, element);
        m_source = dynamic_cast<StringSource*>(m_valueNode);
        if (!m_source)
            linker.Fail(this, element.name(), FormatText("'%s' is not a string", m_valueNode->Name()));
        return true;
    }
    return ValueNode::ReadElement(element, linker);
}

void StringNode::FinishLink(Linker& linker) {
    if (!m_source && !m_initial)
        linker.Fail(this, "Value", "the string has neither Value nor pValue");
    if (m_initial)
        State().text = m_initial;
}

void StringNode::CollectLinks(std::vector<Link>& links) const {
    Node::CollectLinks(links);
    if (m_valueNode)
        links.push_back({m_valueNode, LinkRole::Value, "pValue"});
}

EAccessMode StringNode::BaseAccessMode() const {
    return m_valueNode ? m_valueNode->InternalAccessMode() : RW;
}

namespace {
// Strings that live in the node map itself may grow to this size.
constexpr int64_t kOwnStringMaxLength = 4096;
}  // namespace

std::string StringNode::InternalGetString(bool verify, bool ignoreCache) {
    if (m_source) {
        DepthGuard guard(this);
        return m_source->InternalGetString(verify, ignoreCache);
    }
    return State().text;
}

void StringNode::InternalSetString(const std::string& value, bool verify) {
    if (m_source) {
        DepthGuard guard(this);
        m_source->InternalSetString(value, verify);
        return;
    }
    if (static_cast<int64_t>(value.size()) > kOwnStringMaxLength)
        Fail<GenICam::OutOfRangeException>("SetValue", "The string is too long");
    State().text = value;
    m_map.NotifyChanged(this);
}

int64_t StringNode::InternalMaxLength() {
    if (m_source) {
        DepthGuard guard(this);
        return m_source->InternalMaxLength();
    }
    return kOwnStringMaxLength;
}

void StringNode::SetValue(const gcstring& value, bool verify) {
    Scope scope(this);
    CheckWritable("SetValue");
    InternalSetString(value, verify);
}

gcstring StringNode::GetValue(bool verify, bool ignoreCache) {
    Scope scope(this);
    CheckReadable("GetValue");
    return InternalGetString(verify, ignoreCache);
}

int64_t StringNode::GetMaxLength() {
    Scope scope(this);
    return InternalMaxLength();
}

}  // namespace Impl
}  // namespace GenApi
