#pragma once

#include <cstdint>

#include "LxExport.h"

namespace QoUtilsLib {

// Settings a user gives through the environment.
class LX_EXPORT Environment {
public:
    // The variable's value as a whole decimal number from 1 to limit; fallback when the variable is
    // unset, empty or anything else.
    static int64_t PositiveNumber(const char* name, int64_t fallback, int64_t limit = INT32_MAX);
};

}  // namespace QoUtilsLib
