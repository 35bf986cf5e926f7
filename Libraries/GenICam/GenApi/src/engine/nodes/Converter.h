#pragma once

#include "engine/faces/FloatFeature.h"
#include "engine/nodes/ConverterBase.h"

namespace GenApi {
namespace Impl {

class ConverterNode : public FloatFeature<ValueNode>, public ConverterBase {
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
    void Prepare(Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;
};

}  // namespace Impl
}  // namespace GenApi
