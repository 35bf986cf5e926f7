#pragma once

#include <utility>
#include <vector>

#include "engine/faces/FloatFeature.h"

namespace GenApi {
namespace Impl {

class FloatNode : public FloatFeature<ValueNode> {
public:
    using FloatFeature<ValueNode>::FloatFeature;
    double InternalGetFloat(bool verify, bool ignoreCache) override;
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    void InternalSetFloat(double value, bool verify) override;
    void InternalSetInt(int64_t value, bool verify) override {
        InternalSetFloat(static_cast<double>(value), verify);
    }
    double InternalGetFloatMin() override;
    double InternalGetFloatMax() override;
    EAccessMode BaseAccessMode() const override;
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void FinishLink(Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;

protected:
    double FloatInc() override { return m_inc.IsSet() ? m_inc.GetFloat() : 0.0; }

private:
    const NumberRef& Current(bool ignoreCache) const;
    NumberRef m_value;
    std::vector<Node*> m_copies;
    Node* m_index = nullptr;
    std::vector<std::pair<int64_t, NumberRef>> m_indexed;
    NumberRef m_default;
    NumberRef m_min, m_max, m_inc;
};

}  // namespace Impl
}  // namespace GenApi
