#include "engine/nodes/Float.h"

namespace GenApi {
namespace Impl {

double FloatNode::InternalGetFloat(bool, bool ignoreCache) {
    return Read(ignoreCache);
}

int64_t FloatNode::InternalGetInt(bool verify, bool ignoreCache) {
    return IntegerOf(InternalGetFloat(verify, ignoreCache), "GetValue");
}

void FloatNode::InternalSetFloat(double value, bool verify) {
    Write(value, verify);
}

void FloatNode::InternalSetInt(int64_t value, bool verify) {
    InternalSetFloat(static_cast<double>(value), verify);
}

double FloatNode::InternalGetFloatMin() {
    return Low();
}

double FloatNode::InternalGetFloatMax() {
    return High();
}

// Its own increment, else that of its value's node; without either, a float has none.
double FloatNode::FloatInc() {
    return Step();
}

}  // namespace Impl
}  // namespace GenApi
