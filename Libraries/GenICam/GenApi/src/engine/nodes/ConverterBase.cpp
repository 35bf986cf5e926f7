#include "engine/nodes/ConverterBase.h"

#include <algorithm>

#include "engine/load/Linker.h"

namespace GenApi {
namespace Impl {

void ConverterBase::PrepareConverter(Node* owner, Linker& linker, FormulaMode mode) {
    if (!m_value)
        linker.Fail(owner, "pValue", "the converter has no pValue");
    // Each formula has one input: FormulaTo converts the feature value, written FROM, and
    // FormulaFrom the device value, written TO. Descriptions also use the other name for it.
    FormulaSource sources[] = {{"FormulaTo", m_toText, true, true, &m_to},
                               {"FormulaFrom", m_fromText, true, true, &m_from}};
    m_context.Prepare(owner, linker, mode, sources, 2);
}

void ConverterBase::Bounds(double& low, double& high, bool integer) {
    FormulaContext::Operand a, b;
    if (integer) {
        a.intValue = m_value->InternalGetIntMin();
        b.intValue = m_value->InternalGetIntMax();
        a.floatValue = static_cast<double>(a.intValue);
        b.floatValue = static_cast<double>(b.intValue);
    } else {
        a.floatValue = m_value->InternalGetFloatMin();
        b.floatValue = m_value->InternalGetFloatMax();
        a.intValue = static_cast<int64_t>(std::max(-9.2e18, std::min(9.2e18, a.floatValue)));
        b.intValue = static_cast<int64_t>(std::max(-9.2e18, std::min(9.2e18, b.floatValue)));
    }
    double first = m_context.EvaluateFloat(m_from, false, a, a);
    double second = m_context.EvaluateFloat(m_from, false, b, b);
    if (m_slope == Increasing) {
        low = first;
        high = second;
    } else if (m_slope == Decreasing) {
        low = second;
        high = first;
    } else {
        low = std::min(first, second);
        high = std::max(first, second);
    }
}

}  // namespace Impl
}  // namespace GenApi
