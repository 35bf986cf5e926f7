#include "engine/nodes/SwissKnife.h"

namespace GenApi {
namespace Impl {

bool SwissKnifeNode::ReadElement(const pugi::xml_node& element, Linker& linker) {
    if (m_context.ReadElement(this, element, linker))
        return true;
    if (linker.Current() == El::Formula)
        return m_formulaText = element.child_value(), true;
    return FloatFeature<ValueNode>::ReadElement(element, linker);
}

void SwissKnifeNode::Prepare(Linker& linker) {
    FormulaSource source{"Formula", m_formulaText, false, false, &m_formula};
    m_context.Prepare(this, linker, FormulaMode::Float, &source, 1);
}

void SwissKnifeNode::CollectLinks(std::vector<Link>& links) const {
    Node::CollectLinks(links);
    m_context.CollectLinks(links);
}

double SwissKnifeNode::InternalGetFloat(bool, bool ignoreCache) {
    NodeState& state = State();
    if (!ignoreCache && m_cachable && state.valueValid)
        return state.floatValue;
    double value = m_context.EvaluateFloat(m_formula, ignoreCache);
    if (m_cachable) {
        state.floatValue = value;
        state.valueValid = true;
    }
    return value;
}

int64_t SwissKnifeNode::InternalGetInt(bool verify, bool ignoreCache) {
    double value = InternalGetFloat(verify, ignoreCache);
    if (!(value > -9.2233720368547758e18 && value < 9.2233720368547758e18))
        Fail<GenICam::OutOfRangeException>("GetValue", FormatText("Value %g does not fit an integer", value));
    return static_cast<int64_t>(value);
}

}  // namespace Impl
}  // namespace GenApi
