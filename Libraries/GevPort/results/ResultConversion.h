#pragma once

#include "LxResult.h"
#include "QoUtilsLib/Result.h"

namespace LxGevPortLib {

// The public result of an internal one: success as it is, a failure with its codes and message.
inline LxResult ToLxResult(const QoUtilsLib::Result& result) {
    if (result.IsOK())
        return LxResult();
    return LxResult(result.GetCode(), result.GetSecondCode(),
                    LxString(result.GetMessage() ? result.GetMessage() : ""));
}

}  // namespace LxGevPortLib
