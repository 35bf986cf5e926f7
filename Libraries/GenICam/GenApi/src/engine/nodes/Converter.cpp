#include "engine/nodes/Converter.h"

namespace GenApi {
namespace Impl {

double ConverterNode::InternalGetFloat(bool, bool ignoreCache) {
    return Evaluate(ignoreCache);
}

int64_t ConverterNode::InternalGetInt(bool verify, bool ignoreCache) {
    return FormulaIntegerOf(*this, InternalGetFloat(verify, ignoreCache));
}

void ConverterNode::InternalSetFloat(double value, bool verify) {
    Assign(value, verify);
}

double ConverterNode::InternalGetFloatMin() {
    double low, high;
    Bounds(low, high);
    return low;
}

double ConverterNode::InternalGetFloatMax() {
    double low, high;
    Bounds(low, high);
    return high;
}

}  // namespace Impl
}  // namespace GenApi
