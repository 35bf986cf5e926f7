#pragma once

#include <cstdint>

#include "LxExport.h"

namespace QoUtilsLib {

class LX_EXPORT Thread {
public:
    // Milliseconds on a monotonic clock.
    static int64_t GetTickCount();
};

}  // namespace QoUtilsLib
