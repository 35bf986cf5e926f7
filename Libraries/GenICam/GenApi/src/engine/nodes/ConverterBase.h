#pragma once

#include <vector>

#include "engine/load/Linker.h"
#include "engine/nodes/FormulaContext.h"

namespace GenApi {
namespace Impl {

// Converter and IntConverter: FormulaFrom turns the device value (written TO) into the feature
// value, FormulaTo turns the feature value (written FROM) back into the device value.
class ConverterBase {
protected:
    bool ReadConverterElement(Node* owner, const pugi::xml_node& element, Linker& linker);
    void PrepareConverter(Node* owner, Linker& linker, FormulaMode mode);
    void CollectConverterLinks(std::vector<Node::Link>& links) const;
    void Bounds(double& low, double& high, bool integer);

    FormulaContext m_context;
    BoundFormula m_to, m_from;
    const char* m_toText = nullptr;
    const char* m_fromText = nullptr;
    Node* m_value = nullptr;
    ESlope m_slope = Automatic;
};

// Inline: called for every element of a converter while loading.
inline bool ConverterBase::ReadConverterElement(Node* owner, const pugi::xml_node& element, Linker& linker) {
    if (m_context.ReadElement(owner, element, linker))
        return true;
    const El id = linker.Current();
    if (id == El::FormulaTo)
        return m_toText = element.child_value(), true;
    if (id == El::FormulaFrom)
        return m_fromText = element.child_value(), true;
    if (id == El::pValue)
        return m_value = linker.Resolve(owner, element), true;
    if (id == El::Slope)
        return m_slope = linker.ParseSlope(owner, element, m_slope), true;
    if (id == El::IsLinear)
        return true;
    return false;
}

inline void ConverterBase::CollectConverterLinks(std::vector<Node::Link>& links) const {
    m_context.CollectLinks(links);
    if (m_value)
        links.push_back({m_value, LinkRole::Value, "pValue"});
}

}  // namespace Impl
}  // namespace GenApi
