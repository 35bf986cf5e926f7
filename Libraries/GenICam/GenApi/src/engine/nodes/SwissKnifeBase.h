#pragma once

#include <vector>

#include "engine/NumberType.h"
#include "engine/faces/NumberFace.h"
#include "engine/load/Linker.h"
#include "engine/nodes/FormulaContext.h"

namespace GenApi {
namespace Impl {

// What SwissKnife and IntSwissKnife share: a formula over the node's variables, compiled in the
// number type's mode, read only, and readable as far as the values it reads are.
template <class T>
class SwissKnifeBase : public NumberFace<T, ValueNode> {
    using Face = NumberFace<T, ValueNode>;

public:
    using Face::Face;
    using Link = Node::Link;

    EAccessMode BaseAccessMode() const override { return m_context.InputAccess(m_formula); }

    bool ReadElement(const pugi::xml_node& element, Linker& linker) override {
        if (m_context.ReadElement(this, element, linker))
            return true;
        if (linker.Current() == El::Formula)
            return m_formulaText = element.child_value(), true;
        return Face::ReadElement(element, linker);
    }

    void Prepare(Linker& linker) override {
        FormulaSource source{"Formula", m_formulaText, false, false, &m_formula};
        m_context.Prepare(this, linker, NumberType<T>::kFloat ? FormulaMode::Float : FormulaMode::Integer,
                          &source, 1);
    }

    void CollectLinks(std::vector<Link>& links) const override {
        Node::CollectLinks(links);
        m_context.CollectLinks(links);
    }

protected:
    // The formula's value, kept while it is valid when the node may keep it.
    T Evaluate(bool ignoreCache) {
        return CachedValue<T>(this->State(), this->m_cachable, ignoreCache, [&] {
            if constexpr (NumberType<T>::kFloat)
                return m_context.EvaluateFloat(m_formula, ignoreCache);
            else
                return m_context.EvaluateInt(m_formula, ignoreCache);
        });
    }

private:
    FormulaContext m_context;
    BoundFormula m_formula;
    const char* m_formulaText = nullptr;
};

}  // namespace Impl
}  // namespace GenApi
