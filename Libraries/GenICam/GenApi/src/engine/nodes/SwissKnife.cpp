#include "engine/nodes/SwissKnife.h"

#include "engine/NumberType.h"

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
    return CachedValue<double>(State(), m_cachable, ignoreCache,
                               [&] { return m_context.EvaluateFloat(m_formula, ignoreCache); });
}

int64_t SwissKnifeNode::InternalGetInt(bool verify, bool ignoreCache) {
    return FormulaIntegerOf(*this, InternalGetFloat(verify, ignoreCache));
}

}  // namespace Impl
}  // namespace GenApi
