#include "engine/nodes/SwissKnife.h"

namespace GenApi {
namespace Impl {

double SwissKnifeNode::InternalGetFloat(bool, bool ignoreCache) {
    return Evaluate(ignoreCache);
}

int64_t SwissKnifeNode::InternalGetInt(bool verify, bool ignoreCache) {
    return FormulaIntegerOf(*this, InternalGetFloat(verify, ignoreCache));
}

}  // namespace Impl
}  // namespace GenApi
