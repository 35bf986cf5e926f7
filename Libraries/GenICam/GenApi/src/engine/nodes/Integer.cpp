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

// Without an increment, every integer is a step.
int64_t IntegerNode::InternalGetIntInc() {
    if (m_inc.IsSet())
        return m_inc.GetInt();
    return 1;
}

}  // namespace Impl
}  // namespace GenApi
