#include <cstring>

#include "engine/NodeKinds.h"

namespace GenApi {
namespace Impl {

// Reading the elements shared by Integer and Float: value, index table, bounds and copies.
template <class N>
static bool ReadNumberElement(N* node, const pugi::xml_node& element, Linker& linker, NumberRef& value,
                              std::vector<Node*>& copies, Node*& index,
                              std::vector<std::pair<int64_t, NumberRef>>& indexed, NumberRef& fallback,
                              NumberRef& low, NumberRef& high, NumberRef& inc, bool floatMode) {
    const El id = linker.Current();
    if (id == El::Value || id == El::pValue)
        return linker.ReadNumber(value, node, element, floatMode), true;
    if (id == El::Min || id == El::pMin)
        return linker.ReadNumber(low, node, element, floatMode), true;
    if (id == El::Max || id == El::pMax)
        return linker.ReadNumber(high, node, element, floatMode), true;
    if (id == El::Inc || id == El::pInc)
        return linker.ReadNumber(inc, node, element, floatMode), true;
    if (id == El::pValueCopy)
        return copies.push_back(linker.Resolve(node, element)), true;
    if (id == El::pIndex)
        return index = linker.Resolve(node, element), true;
    if (id == El::ValueIndexed || id == El::pValueIndexed) {
        int64_t at;
        if (!ParseInt64(element.attribute("Index").value(), at))
            linker.Fail(node, element.name(),
                        FormatText("Index '%s' is not an integer", element.attribute("Index").value()));
        NumberRef entry;
        linker.ReadNumber(entry, node, element, floatMode);
        indexed.emplace_back(at, entry);
        return true;
    }
    if (id == El::ValueDefault || id == El::pValueDefault)
        return linker.ReadNumber(fallback, node, element, floatMode), true;
    // Lists of valid values and increment modes are not used by this engine.
    if (id == El::IncMode || id == El::ValidValueSet || id == El::IsLinear || id == El::Slope)
        return true;
    return false;
}

static void CollectNumberLinks(std::vector<Node::Link>& links, const NumberRef& value,
                               const std::vector<Node*>& copies, Node* index,
                               const std::vector<std::pair<int64_t, NumberRef>>& indexed,
                               const NumberRef& fallback, const NumberRef& low, const NumberRef& high,
                               const NumberRef& inc) {
    const std::pair<const NumberRef*, const char*> numbers[] = {
        {&value, "pValue"}, {&fallback, "pValueDefault"}, {&low, "pMin"}, {&high, "pMax"}, {&inc, "pInc"}};
    for (const auto& number : numbers)
        if (number.first->IsReference())
            links.push_back({number.first->node, LinkRole::Value, number.second});
    (void)copies;  // copies receive writes; they are not read
    if (index)
        links.push_back({index, LinkRole::Value, "pIndex"});
    for (const auto& entry : indexed)
        if (entry.second.IsReference())
            links.push_back({entry.second.node, LinkRole::Value, "pValueIndexed"});
}

static const NumberRef& Choose(const Node* node, const NumberRef& value, Node* index,
                               const std::vector<std::pair<int64_t, NumberRef>>& indexed,
                               const NumberRef& fallback, bool ignoreCache) {
    if (!index)
        return value;
    int64_t at;
    {
        DepthGuard guard(node);
        at = index->InternalGetInt(false, ignoreCache);
    }
    for (const auto& entry : indexed)
        if (entry.first == at)
            return entry.second;
    if (!fallback.IsSet())
        node->Fail<GenICam::OutOfRangeException>(
            "GetValue",
            FormatText("Index %lld has no value and there is no default", static_cast<long long>(at)));
    return fallback;
}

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
