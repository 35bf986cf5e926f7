#pragma once

#include "engine/nodes/ConverterBase.h"

namespace GenApi {
namespace Impl {

// Converter: floating point formulas over a device value read as a floating point number.
class ConverterNode : public ConverterBase<double> {
public:
    using ConverterBase<double>::ConverterBase;
    double InternalGetFloat(bool verify, bool ignoreCache) override;
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    void InternalSetFloat(double value, bool verify) override;
    void InternalSetInt(int64_t value, bool verify) override {
        InternalSetFloat(static_cast<double>(value), verify);
    }
    double InternalGetFloatMin() override;
    double InternalGetFloatMax() override;
};

}  // namespace Impl
}  // namespace GenApi
