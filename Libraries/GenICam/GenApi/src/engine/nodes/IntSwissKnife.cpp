#include "engine/nodes/IntSwissKnife.h"

namespace GenApi {
namespace Impl {

int64_t IntSwissKnifeNode::InternalGetInt(bool, bool ignoreCache) {
    return Evaluate(ignoreCache);
}

}  // namespace Impl
}  // namespace GenApi
