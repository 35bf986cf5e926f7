#include "engine/nodes/IntConverter.h"

namespace GenApi {
namespace Impl {

int64_t IntConverterNode::InternalGetInt(bool, bool ignoreCache) {
    return Evaluate(ignoreCache);
}

void IntConverterNode::InternalSetInt(int64_t value, bool verify) {
    Assign(value, verify);
}

int64_t IntConverterNode::InternalGetIntMin() {
    double low, high;
    Bounds(low, high);
    return SaturatedInt(low);
}

int64_t IntConverterNode::InternalGetIntMax() {
    double low, high;
    Bounds(low, high);
    return SaturatedInt(high);
}

}  // namespace Impl
}  // namespace GenApi
