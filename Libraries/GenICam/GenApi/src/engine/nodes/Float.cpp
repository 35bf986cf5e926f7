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

// Without an increment, a float has none.
double FloatNode::FloatInc() {
    return m_inc.IsSet() ? m_inc.GetFloat() : 0.0;
}

}  // namespace Impl
}  // namespace GenApi
