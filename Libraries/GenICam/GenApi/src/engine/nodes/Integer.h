#pragma once

#include "engine/nodes/NumberNode.h"

namespace GenApi {
namespace Impl {

// Integer: a value of its own, a reference, or one chosen by an index.
class IntegerNode : public NumberNode<int64_t> {
public:
    using NumberNode<int64_t>::NumberNode;
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    void InternalSetInt(int64_t value, bool verify) override;
    int64_t InternalGetIntMin() override;
    int64_t InternalGetIntMax() override;
    int64_t InternalGetIntInc() override;
};

}  // namespace Impl
}  // namespace GenApi
