#include "engine/nodes/IntSwissKnife.h"

#include "engine/NumberType.h"

namespace GenApi {
namespace Impl {

bool IntSwissKnifeNode::ReadElement(const pugi::xml_node& element, Linker& linker) {
    if (m_context.ReadElement(this, element, linker))
        return true;
    if (linker.Current() == El::Formula)
        return m_formulaText = element.child_value(), true;
    return IntegerFeature<ValueNode>::ReadElement(element, linker);
}

void IntSwissKnifeNode::Prepare(Linker& linker) {
    FormulaSource source{"Formula", m_formulaText, false, false, &m_formula};
    m_context.Prepare(this, linker, FormulaMode::Integer, &source, 1);
}

void IntSwissKnifeNode::CollectLinks(std::vector<Link>& links) const {
    Node::CollectLinks(links);
    m_context.CollectLinks(links);
}

int64_t IntSwissKnifeNode::InternalGetInt(bool, bool ignoreCache) {
    return CachedValue<int64_t>(State(), m_cachable, ignoreCache,
                                [&] { return m_context.EvaluateInt(m_formula, ignoreCache); });
}

}  // namespace Impl
}  // namespace GenApi
