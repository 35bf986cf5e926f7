#include "ParameterInfo.h"

namespace LxGenICamLib {

const double FloatInfo::sDefaultMinimum = 0.0;
const double FloatInfo::sDefaultMaximum = 0.0;

}  // namespace LxGenICamLib
