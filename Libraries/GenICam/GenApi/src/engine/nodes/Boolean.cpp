#include "engine/nodes/Boolean.h"

#include <strings.h>
#include <cstring>

#include "engine/load/Linker.h"
#include "engine/NodeMap.h"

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
}  // namespace Impl
}  // namespace GenApi
