#pragma once

#include <vector>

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

}  // namespace Impl
}  // namespace GenApi
