#include "engine/nodes/Converter.h"

#include <algorithm>

#include "engine/NumberType.h"

namespace GenApi {
namespace Impl {

bool ConverterNode::ReadElement(const pugi::xml_node& element, Linker& linker) {
    return ReadConverterElement(this, element, linker) ||
           FloatFeature<ValueNode>::ReadElement(element, linker);
}

void ConverterNode::FinishLink(Linker&) {}

void ConverterNode::Prepare(Linker& linker) {
    PrepareConverter(this, linker, FormulaMode::Float);
}

void ConverterNode::CollectLinks(std::vector<Link>& links) const {
    Node::CollectLinks(links);
    CollectConverterLinks(links);
}

EAccessMode ConverterNode::BaseAccessMode() const {
    return m_value->InternalAccessMode();
}

double ConverterNode::InternalGetFloat(bool, bool ignoreCache) {
    return CachedValue<double>(State(), m_cachable, ignoreCache, [&] {
        FormulaContext::Operand from;
        {
            DepthGuard guard(this);
            from.floatValue = m_value->InternalGetFloat(false, ignoreCache);
        }
        // One read of the device: the integer form is taken from the same value.
        from.intValue = static_cast<int64_t>(std::max(-9.2e18, std::min(9.2e18, from.floatValue)));
        return m_context.EvaluateFloat(m_from, ignoreCache, from, from);
    });
}

int64_t ConverterNode::InternalGetInt(bool verify, bool ignoreCache) {
    return FormulaIntegerOf(*this, InternalGetFloat(verify, ignoreCache));
}

void ConverterNode::InternalSetFloat(double value, bool verify) {
    FormulaContext::Operand to;
    to.floatValue = value;
    to.intValue = static_cast<int64_t>(std::max(-9.2e18, std::min(9.2e18, value)));
    double raw = m_context.EvaluateFloat(m_to, false, to, to);
    DepthGuard guard(this);
    m_value->InternalSetFloat(raw, verify);
}

double ConverterNode::InternalGetFloatMin() {
    double low, high;
    Bounds(low, high, false);
    return low;
}

double ConverterNode::InternalGetFloatMax() {
    double low, high;
    Bounds(low, high, false);
    return high;
}

}  // namespace Impl
}  // namespace GenApi
