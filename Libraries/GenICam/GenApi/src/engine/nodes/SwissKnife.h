#pragma once

#include <limits>

#include "engine/faces/FloatFeature.h"
#include "engine/nodes/FormulaContext.h"

namespace GenApi {
namespace Impl {

class SwissKnifeNode : public FloatFeature<ValueNode> {
public:
    using FloatFeature<ValueNode>::FloatFeature;
    double InternalGetFloat(bool verify, bool ignoreCache) override;
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    double InternalGetFloatMin() override { return -std::numeric_limits<double>::max(); }
    double InternalGetFloatMax() override { return std::numeric_limits<double>::max(); }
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
