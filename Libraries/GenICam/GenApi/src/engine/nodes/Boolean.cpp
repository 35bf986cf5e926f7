#include <cstring>
#include <strings.h>

#include "engine/NodeKinds.h"

namespace GenApi {
namespace Impl {

bool BooleanNode::ReadElement(const pugi::xml_node& element, Linker& linker) {
    const El id = linker.Current();
    if (id == El::Value || id == El::pValue)
        return linker.ReadNumber(m_value, this, element, false), true;
    if (id == El::OnValue)
        return m_on = linker.ParseInt(this, element), true;
    if (id == El::OffValue)
        return m_off = linker.ParseInt(this, element), true;
    return ValueNode::ReadElement(element, linker);
}

void BooleanNode::FinishLink(Linker& linker) {
    if (!m_value.IsSet())
        linker.Fail(this, "pValue", "the boolean has neither Value nor pValue");
    if (m_on == m_off)
        linker.Fail(this, "OnValue", "OnValue and OffValue are equal");
    if (!m_value.IsReference())
        State().intValue = m_value.intValue;
}

void BooleanNode::CollectLinks(std::vector<Link>& links) const {
    Node::CollectLinks(links);
    if (m_value.IsReference())
        links.push_back({m_value.node, LinkRole::Value, "pValue"});
}

EAccessMode BooleanNode::BaseAccessMode() const {
    return m_value.IsReference() ? m_value.node->InternalAccessMode() : RW;
}

bool BooleanNode::InternalGetBool(bool ignoreCache) const {
    int64_t raw;
    if (m_value.IsReference()) {
        DepthGuard guard(this);
        raw = m_value.node->InternalGetInt(false, ignoreCache);
    } else {
        raw = State().intValue;
    }
    if (raw == m_on)
        return true;
    if (raw == m_off)
        return false;
    Fail<GenICam::OutOfRangeException>(
        "GetValue",
        FormatText("Value %lld is neither OnValue %lld nor OffValue %lld", static_cast<long long>(raw),
                   static_cast<long long>(m_on), static_cast<long long>(m_off)));
}

int64_t BooleanNode::InternalGetInt(bool, bool ignoreCache) {
    return InternalGetBool(ignoreCache) ? 1 : 0;
}

void BooleanNode::InternalSetInt(int64_t value, bool verify) {
    int64_t raw = value ? m_on : m_off;
    if (m_value.IsReference()) {
        DepthGuard guard(this);
        m_value.node->InternalSetInt(raw, verify);
    } else {
        State().intValue = raw;
        m_map.NotifyChanged(this);
    }
}

void BooleanNode::SetValue(bool value, bool verify) {
    Scope scope(this);
    CheckWritable("SetValue");
    InternalSetInt(value ? 1 : 0, verify);
}

bool BooleanNode::GetValue(bool, bool ignoreCache) const {
    Scope scope(this);
    CheckReadable("GetValue");
    return InternalGetBool(ignoreCache);
}

std::string BooleanNode::InternalToString(bool, bool ignoreCache) {
    return InternalGetBool(ignoreCache) ? "1" : "0";
}

void BooleanNode::InternalFromString(const std::string& text, bool verify) {
    const char* value = text.c_str();
    if (!std::strcmp(value, "1") || !strcasecmp(value, "true"))
        InternalSetInt(1, verify);
    else if (!std::strcmp(value, "0") || !strcasecmp(value, "false"))
        InternalSetInt(0, verify);
    else
        Fail<GenICam::InvalidArgumentException>("FromString",
                                                FormatText("'%s' is not a boolean value", text.c_str()));
}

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
