#pragma once

#include "engine/faces/FloatFeature.h"
#include "engine/nodes/RegisterBase.h"

namespace GenApi {
namespace Impl {

class FloatRegNode : public FloatFeature<RegisterBase> {
public:
    using FloatFeature<RegisterBase>::FloatFeature;
    double InternalGetFloat(bool verify, bool ignoreCache) override;
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    void InternalSetFloat(double value, bool verify) override;
    void InternalSetInt(int64_t value, bool verify) override {
        InternalSetFloat(static_cast<double>(value), verify);
    }
    double InternalGetFloatMin() override;
    double InternalGetFloatMax() override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIFloat; }
    void FinishLink(Linker& linker) override;
};

}  // namespace Impl
}  // namespace GenApi
