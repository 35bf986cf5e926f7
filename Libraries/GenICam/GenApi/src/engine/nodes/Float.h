#pragma once

#include "engine/nodes/NumberNode.h"

namespace GenApi {
namespace Impl {

// Float: a value of its own, a reference, or one chosen by an index.
class FloatNode : public NumberNode<double> {
public:
    using NumberNode<double>::NumberNode;
    double InternalGetFloat(bool verify, bool ignoreCache) override;
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    void InternalSetFloat(double value, bool verify) override;
    void InternalSetInt(int64_t value, bool verify) override;
    double InternalGetFloatMin() override;
    double InternalGetFloatMax() override;

protected:
    double FloatInc() override;
};

}  // namespace Impl
}  // namespace GenApi
