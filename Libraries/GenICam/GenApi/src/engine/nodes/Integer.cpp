#include "engine/nodes/Integer.h"

namespace GenApi {
namespace Impl {

int64_t IntegerNode::InternalGetInt(bool, bool ignoreCache) {
    return Read(ignoreCache);
}

void IntegerNode::InternalSetInt(int64_t value, bool verify) {
    Write(value, verify);
}

int64_t IntegerNode::InternalGetIntMin() {
    return Low();
}

int64_t IntegerNode::InternalGetIntMax() {
    return High();
}

// Without an increment of its own or of its value's node, every integer is a step.
int64_t IntegerNode::InternalGetIntInc() {
    const int64_t step = Step();
    return step > 0 ? step : 1;
}

}  // namespace Impl
}  // namespace GenApi
