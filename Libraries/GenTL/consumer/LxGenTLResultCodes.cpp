#include "LxGenTLResultCodes.h"

#include "LxResultCodes.h"

namespace LxGenTLResultCode {

const char* Name(int32_t code) {
    switch (code) {
        case PRODUCER_ERROR:
            return "PRODUCER_ERROR";
        case LOAD_ERROR:
            return "LOAD_ERROR";
        case PROTOCOL_ERROR:
            return "PROTOCOL_ERROR";
        case TIMEOUT:
            return "TIMEOUT";
        case ACCESS_DENIED:
            return "ACCESS_DENIED";
        case ABORTED:
            return "ABORTED";
        default:
            return LxResultCode::Name(code);
    }
}

}  // namespace LxGenTLResultCode
