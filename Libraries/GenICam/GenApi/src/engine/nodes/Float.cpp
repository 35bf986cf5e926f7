#include "engine/nodes/Float.h"

#include <limits>

#include "engine/nodes/NumberNode.h"

namespace GenApi {
namespace Impl {

const NumberRef& FloatNode::Current(bool ignoreCache) const {
    return Choose(this, m_value, m_index, m_indexed, m_default, ignoreCache);
}

double FloatNode::InternalGetFloat(bool, bool ignoreCache) {
    NodeState& state = State();
    if (!m_index && !m_value.IsReference())
        return state.floatValue;
    if (!ignoreCache && m_cachable && state.valueValid)
        return state.floatValue;
    double value = Current(ignoreCache).GetFloat(ignoreCache);
    if (m_cachable) {
        state.floatValue = value;
        state.valueValid = true;
    }
    return value;
}

int64_t FloatNode::InternalGetInt(bool verify, bool ignoreCache) {
    return IntegerOf(InternalGetFloat(verify, ignoreCache), "GetValue");
}

void FloatNode::InternalSetFloat(double value, bool verify) {
    const NumberRef& target = Current(false);
    if (target.IsReference()) {
        DepthGuard guard(this);
        target.node->InternalSetFloat(value, verify);
    } else if (!m_index) {
        State().floatValue = value;
        m_map.NotifyChanged(this);
    } else {
        Fail<GenICam::AccessException>("SetValue", "The selected value is a constant");
    }
    for (Node* copy : m_copies) {
        DepthGuard guard(this);
        copy->InternalSetFloat(value, false);
    }
}

double FloatNode::InternalGetFloatMin() {
    if (m_min.IsSet())
        return m_min.GetFloat();
    const NumberRef& target = Current(false);
    if (target.IsReference())
        return target.node->InternalGetFloatMin();
    return -std::numeric_limits<double>::max();
}

double FloatNode::InternalGetFloatMax() {
    if (m_max.IsSet())
        return m_max.GetFloat();
    const NumberRef& target = Current(false);
    if (target.IsReference())
        return target.node->InternalGetFloatMax();
    return std::numeric_limits<double>::max();
}

EAccessMode FloatNode::BaseAccessMode() const {
    const NumberRef& target = Current(false);
    return target.IsReference() ? target.node->InternalAccessMode() : (m_index ? RO : RW);
}

bool FloatNode::ReadElement(const pugi::xml_node& element, Linker& linker) {
    return ReadNumberElement(this, element, linker, m_value, m_copies, m_index, m_indexed, m_default, m_min,
                             m_max, m_inc, true) ||
           FloatFeature<ValueNode>::ReadElement(element, linker);
}

void FloatNode::FinishLink(Linker& linker) {
    if (!m_value.IsSet() && !m_index)
        linker.Fail(this, "Value", "the node has neither Value nor pValue nor pIndex");
    if (m_index && m_indexed.empty() && !m_default.IsSet())
        linker.Fail(this, "pIndex", "an indexed node needs ValueIndexed or ValueDefault elements");
    if (!m_value.IsReference())
        State().floatValue = m_value.floatValue;
}

void FloatNode::CollectLinks(std::vector<Link>& links) const {
    Node::CollectLinks(links);
    CollectNumberLinks(links, m_value, m_copies, m_index, m_indexed, m_default, m_min, m_max, m_inc);
}

}  // namespace Impl
}  // namespace GenApi
