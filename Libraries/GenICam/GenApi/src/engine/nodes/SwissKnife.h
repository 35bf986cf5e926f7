#pragma once

#include <limits>

#include "engine/nodes/SwissKnifeBase.h"

namespace GenApi {
namespace Impl {

// SwissKnife: a floating point formula; its bounds are those of doubles.
class SwissKnifeNode : public SwissKnifeBase<double> {
public:
    using SwissKnifeBase<double>::SwissKnifeBase;
    double InternalGetFloat(bool verify, bool ignoreCache) override;
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    double InternalGetFloatMin() override { return -std::numeric_limits<double>::max(); }
    double InternalGetFloatMax() override { return std::numeric_limits<double>::max(); }
};

}  // namespace Impl
}  // namespace GenApi
