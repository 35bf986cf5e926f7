#include "GenCPStatus.h"

#include "Errors.h"

namespace CLProtocol {
namespace GenCP {

std::string StatusText(uint16_t status) {
    struct Known {
        uint16_t code;
        const char* name;
        const char* meaning;
    };
    static const Known known[] = {
        {kStatusSuccess, "GENCP_SUCCESS", "success"},
        {kStatusNotImplemented, "GENCP_NOT_IMPLEMENTED", "the command is not implemented"},
        {kStatusInvalidParameter, "GENCP_INVALID_PARAMETER", "a parameter of the command is not valid"},
        {kStatusInvalidAddress, "GENCP_INVALID_ADDRESS", "the address does not exist"},
        {kStatusWriteProtect, "GENCP_WRITE_PROTECT", "the address cannot be written"},
        {kStatusBadAlignment, "GENCP_BAD_ALIGNMENT",
         "the address or length is not aligned as the device needs"},
        {kStatusAccessDenied, "GENCP_ACCESS_DENIED", "the address cannot be accessed now"},
        {kStatusBusy, "GENCP_BUSY", "the device is busy"},
        {kStatusMessageTimeout, "GENCP_MSG_TIMEOUT", "the device timed out"},
        {kStatusInvalidHeader, "GENCP_INVALID_HEADER", "the device found the command header not valid"},
        {kStatusWrongConfig, "GENCP_WRONG_CONFIG", "the device configuration does not allow the command"},
        {kStatusError, "GENCP_ERROR", "generic error"},
    };
    for (const Known& entry : known)
        if (entry.code == status)
            return Format("%s (0x%04X): %s", entry.name, status, entry.meaning);
    static const char* const owners[] = {"GenCP", "transport-specific", "device-specific", "reserved"};
    return Format("%s %s 0x%04X", owners[(status >> 13) & 3], IsError(status) ? "error" : "status", status);
}

}  // namespace GenCP
}  // namespace CLProtocol
