#include <limits>

#include "ParameterInfo.h"

namespace LxGenICamLib {

const int64_t IntegerInfo::sDefaultMinimum = std::numeric_limits<int64_t>::min();
const int64_t IntegerInfo::sDefaultMaximum = std::numeric_limits<int64_t>::max();

}  // namespace LxGenICamLib
