#include "engine/nodes/IntConverter.h"

#include "engine/NumberType.h"

namespace GenApi {
namespace Impl {

bool IntConverterNode::ReadElement(const pugi::xml_node& element, Linker& linker) {
    return ReadConverterElement(this, element, linker) ||
           IntegerFeature<ValueNode>::ReadElement(element, linker);
}

void IntConverterNode::FinishLink(Linker&) {}

void IntConverterNode::Prepare(Linker& linker) {
    PrepareConverter(this, linker, FormulaMode::Integer);
}

void IntConverterNode::CollectLinks(std::vector<Link>& links) const {
    Node::CollectLinks(links);
    CollectConverterLinks(links);
}

EAccessMode IntConverterNode::BaseAccessMode() const {
    return m_value->InternalAccessMode();
}

int64_t IntConverterNode::InternalGetInt(bool, bool ignoreCache) {
    return CachedValue<int64_t>(State(), m_cachable, ignoreCache, [&] {
        FormulaContext::Operand from;
        {
            DepthGuard guard(this);
            from.intValue = m_value->InternalGetInt(false, ignoreCache);
            from.floatValue = static_cast<double>(from.intValue);
        }
        return m_context.EvaluateInt(m_from, ignoreCache, from, from);
    });
}

void IntConverterNode::InternalSetInt(int64_t value, bool verify) {
    FormulaContext::Operand to;
    to.intValue = value;
    to.floatValue = static_cast<double>(value);
    int64_t raw = m_context.EvaluateInt(m_to, false, to, to);
    DepthGuard guard(this);
    m_value->InternalSetInt(raw, verify);
}

int64_t IntConverterNode::InternalGetIntMin() {
    double low, high;
    Bounds(low, high, true);
    return SaturatedInt(low);
}

int64_t IntConverterNode::InternalGetIntMax() {
    double low, high;
    Bounds(low, high, true);
    return SaturatedInt(high);
}

}  // namespace Impl
}  // namespace GenApi
