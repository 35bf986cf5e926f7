#include "LxGevResultCodes.h"

#include "LxResultCodes.h"

namespace LxGevResultCode {

const char* Name(int32_t code) {
    switch (code) {
        case TIMEOUT:
            return "TIMEOUT";
        case DEVICE_ERROR:
            return "DEVICE_ERROR";
        case ACCESS_DENIED:
            return "ACCESS_DENIED";
        case PROTOCOL_ERROR:
            return "PROTOCOL_ERROR";
        case NETWORK_ERROR:
            return "NETWORK_ERROR";
        case CONTROL_LOST:
            return "CONTROL_LOST";
        default:
            return LxResultCode::Name(code);
    }
}

}  // namespace LxGevResultCode
