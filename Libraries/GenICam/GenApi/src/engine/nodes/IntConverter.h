#pragma once

#include "engine/nodes/ConverterBase.h"

namespace GenApi {
namespace Impl {

// IntConverter: integer formulas over a device value read as an integer.
class IntConverterNode : public ConverterBase<int64_t> {
public:
    using ConverterBase<int64_t>::ConverterBase;
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    void InternalSetInt(int64_t value, bool verify) override;
    int64_t InternalGetIntMin() override;
    int64_t InternalGetIntMax() override;
};

}  // namespace Impl
}  // namespace GenApi
