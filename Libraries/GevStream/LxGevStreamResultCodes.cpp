#include "LxGevStreamResultCodes.h"

#include "LxGevResultCodes.h"

namespace LxGevStreamResultCode {

const char* Name(int32_t code) {
    if (code == ABORTED)
        return "ABORTED";
    return LxGevResultCode::Name(code);
}

}  // namespace LxGevStreamResultCode
