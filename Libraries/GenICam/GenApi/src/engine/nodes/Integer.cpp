#include "engine/nodes/Integer.h"

#include "engine/nodes/NumberNode.h"

namespace GenApi {
namespace Impl {

const NumberRef& IntegerNode::Current(bool ignoreCache) const {
    return Choose(this, m_value, m_index, m_indexed, m_default, ignoreCache);
}

int64_t IntegerNode::InternalGetInt(bool, bool ignoreCache) {
    NodeState& state = State();
    if (!m_index && !m_value.IsReference())
        return state.intValue;
    if (!ignoreCache && m_cachable && state.valueValid)
        return state.intValue;
    int64_t value = Current(ignoreCache).GetInt(ignoreCache);
    if (m_cachable) {
        state.intValue = value;
        state.valueValid = true;
    }
    return value;
}

void IntegerNode::InternalSetInt(int64_t value, bool verify) {
    const NumberRef& target = Current(false);
    if (target.IsReference()) {
        DepthGuard guard(this);
        target.node->InternalSetInt(value, verify);
    } else if (!m_index) {
        State().intValue = value;
        m_map.NotifyChanged(this);
    } else {
        Fail<GenICam::AccessException>("SetValue", "The selected value is a constant");
    }
    for (Node* copy : m_copies) {
        DepthGuard guard(this);
        copy->InternalSetInt(value, false);
    }
}

int64_t IntegerNode::InternalGetIntMin() {
    if (m_min.IsSet())
        return m_min.GetInt();
    const NumberRef& target = Current(false);
    if (target.IsReference())
        return target.node->InternalGetIntMin();
    return INT64_MIN;
}

int64_t IntegerNode::InternalGetIntMax() {
    if (m_max.IsSet())
        return m_max.GetInt();
    const NumberRef& target = Current(false);
    if (target.IsReference())
        return target.node->InternalGetIntMax();
    return INT64_MAX;
}

int64_t IntegerNode::InternalGetIntInc() {
    if (m_inc.IsSet())
        return m_inc.GetInt();
    return 1;
}

EAccessMode IntegerNode::BaseAccessMode() const {
    const NumberRef& target = Current(false);
    return target.IsReference() ? target.node->InternalAccessMode() : (m_index ? RO : RW);
}

bool IntegerNode::ReadElement(const pugi::xml_node& element, Linker& linker) {
    return ReadNumberElement(this, element, linker, m_value, m_copies, m_index, m_indexed, m_default, m_min,
                             m_max, m_inc, false) ||
           IntegerFeature<ValueNode>::ReadElement(element, linker);
}

void IntegerNode::FinishLink(Linker& linker) {
    if (!m_value.IsSet() && !m_index)
        linker.Fail(this, "Value", "the node has neither Value nor pValue nor pIndex");
    if (m_index && m_indexed.empty() && !m_default.IsSet())
        linker.Fail(this, "pIndex", "an indexed node needs ValueIndexed or ValueDefault elements");
    if (!m_value.IsReference())
        State().intValue = m_value.intValue;
}

void IntegerNode::CollectLinks(std::vector<Link>& links) const {
    Node::CollectLinks(links);
    CollectNumberLinks(links, m_value, m_copies, m_index, m_indexed, m_default, m_min, m_max, m_inc);
}

}  // namespace Impl
}  // namespace GenApi
