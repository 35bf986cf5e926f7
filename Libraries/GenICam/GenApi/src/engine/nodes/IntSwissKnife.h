#pragma once

#include "engine/nodes/SwissKnifeBase.h"

namespace GenApi {
namespace Impl {

// IntSwissKnife: an integer formula, evaluated in 64-bit integer arithmetic.
class IntSwissKnifeNode : public SwissKnifeBase<int64_t> {
public:
    using SwissKnifeBase<int64_t>::SwissKnifeBase;
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
};

}  // namespace Impl
}  // namespace GenApi
