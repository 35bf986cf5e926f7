#pragma once

#include "engine/faces/IntegerFeature.h"
#include "engine/nodes/FormulaContext.h"

namespace GenApi {
namespace Impl {

class IntSwissKnifeNode : public IntegerFeature<ValueNode> {
public:
    using IntegerFeature<ValueNode>::IntegerFeature;
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    EAccessMode BaseAccessMode() const override { return m_context.InputAccess(m_formula); }
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void Prepare(Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;

private:
    FormulaContext m_context;
    BoundFormula m_formula;
    const char* m_formulaText = nullptr;
};

}  // namespace Impl
}  // namespace GenApi
