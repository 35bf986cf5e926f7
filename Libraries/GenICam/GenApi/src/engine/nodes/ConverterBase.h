#pragma once

#include <algorithm>
#include <vector>

#include "engine/NumberType.h"
#include "engine/faces/NumberFace.h"
#include "engine/load/Linker.h"
#include "engine/nodes/FormulaContext.h"

namespace GenApi {
namespace Impl {

// A value as a converter's TO or FROM, in both number kinds; a floating point value's integer
// form is held at the ends of the integers.
inline FormulaOperand ConverterOperand(int64_t value) {
    return {value, static_cast<double>(value)};
}
inline FormulaOperand ConverterOperand(double value) {
    return {static_cast<int64_t>(std::max(-9.2e18, std::min(9.2e18, value))), value};
}

// What Converter and IntConverter share: FormulaFrom turns the device value (written TO) into the
// feature value, FormulaTo turns the feature value (written FROM) back into the device value,
// both in the number type's mode; the device value is read and written in that type too.
template <class T>
class ConverterBase : public NumberFace<T, ValueNode> {
    using Face = NumberFace<T, ValueNode>;
    using Number = NumberType<T>;

public:
    using Face::Face;
    using Link = Node::Link;

    EAccessMode BaseAccessMode() const override { return m_value->InternalAccessMode(); }

    // Inline: called for every element of a converter while loading.
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override {
        if (m_context.ReadElement(this, element, linker))
            return true;
        const El id = linker.Current();
        if (id == El::FormulaTo)
            return m_toText = element.child_value(), true;
        if (id == El::FormulaFrom)
            return m_fromText = element.child_value(), true;
        if (id == El::pValue)
            return m_value = linker.Resolve(this, element), true;
        if (id == El::Slope)
            return m_slope = linker.ParseSlope(this, element, m_slope), true;
        if (id == El::IsLinear)
            return true;
        return Face::ReadElement(element, linker);
    }

    void Prepare(Linker& linker) override {
        if (!m_value)
            linker.Fail(this, "pValue", "the converter has no pValue");
        // Each formula has one input: FormulaTo converts the feature value, written FROM, and
        // FormulaFrom the device value, written TO. Descriptions also use the other name for it.
        FormulaSource sources[] = {{"FormulaTo", m_toText, true, true, &m_to},
                                   {"FormulaFrom", m_fromText, true, true, &m_from}};
        m_context.Prepare(this, linker, Number::kFloat ? FormulaMode::Float : FormulaMode::Integer, sources,
                          2);
    }

    void CollectLinks(std::vector<Link>& links) const override {
        Node::CollectLinks(links);
        m_context.CollectLinks(links);
        if (m_value)
            links.push_back({m_value, LinkRole::Value, "pValue"});
    }

protected:
    // The feature value from one read of the device value, kept while it is valid when the node
    // may keep it.
    T Evaluate(bool ignoreCache) {
        return CachedValue<T>(this->State(), this->m_cachable, ignoreCache, [&] {
            FormulaOperand from;
            {
                DepthGuard guard(this);
                from = ConverterOperand(Number::Get(*m_value, false, ignoreCache));
            }
            return Run(m_from, ignoreCache, from);
        });
    }

    void Assign(T value, bool verify) {
        const T raw = Run(m_to, false, ConverterOperand(value));
        DepthGuard guard(this);
        Number::Set(*m_value, raw, verify);
    }

    // The feature values at the device value's bounds, in the order the slope gives.
    void Bounds(double& low, double& high) {
        const FormulaOperand a = ConverterOperand(Number::Min(*m_value));
        const FormulaOperand b = ConverterOperand(Number::Max(*m_value));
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

private:
    T Run(const BoundFormula& formula, bool ignoreCache, FormulaOperand operand) const {
        if constexpr (Number::kFloat)
            return m_context.EvaluateFloat(formula, ignoreCache, operand, operand);
        else
            return m_context.EvaluateInt(formula, ignoreCache, operand, operand);
    }

    FormulaContext m_context;
    BoundFormula m_to, m_from;
    const char* m_toText = nullptr;
    const char* m_fromText = nullptr;
    Node* m_value = nullptr;
    ESlope m_slope = Automatic;
};

}  // namespace Impl
}  // namespace GenApi
