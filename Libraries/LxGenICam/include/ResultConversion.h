#pragma once

#include "LxResult.h"
#include "QoUtilsLib/Result.h"

namespace LxGenICamLib {

// The public result of one the library's inner classes give (Persistence, the streams, the
// node map factory): the same codes and message.
inline LxResult ToLxResult(const QoUtilsLib::Result& result) {
    const char* message = result.GetMessage();
    if (message)
        return LxResult(result.GetCode(), result.GetSecondCode(), LxString(message));
    return LxResult(result.GetCode(), result.GetSecondCode());
}

}  // namespace LxGenICamLib
