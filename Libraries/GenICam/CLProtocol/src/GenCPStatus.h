#pragma once

#include <cstdint>
#include <string>

namespace CLProtocol {
namespace GenCP {

// Status words of acknowledges: bit 15 marks an error (a clear bit 15 is success or a warning);
// bits 13 and 14 name who defines the code (GenCP itself, the transport, the device maker).
constexpr uint16_t kStatusSuccess = 0x0000;
constexpr uint16_t kStatusNotImplemented = 0x8001;
constexpr uint16_t kStatusInvalidParameter = 0x8002;
constexpr uint16_t kStatusInvalidAddress = 0x8003;
constexpr uint16_t kStatusWriteProtect = 0x8004;
constexpr uint16_t kStatusBadAlignment = 0x8005;
constexpr uint16_t kStatusAccessDenied = 0x8006;
constexpr uint16_t kStatusBusy = 0x8007;
constexpr uint16_t kStatusMessageTimeout = 0x800B;
constexpr uint16_t kStatusInvalidHeader = 0x800E;
constexpr uint16_t kStatusWrongConfig = 0x800F;
constexpr uint16_t kStatusError = 0x8FFF;

inline bool IsError(uint16_t status) {
    return (status & 0x8000) != 0;
}

// "GENCP_INVALID_ADDRESS (0x8003): the address does not exist", or for codes GenCP does not
// define, who defines them ("device-specific error 0xC012").
std::string StatusText(uint16_t status);

}  // namespace GenCP
}  // namespace CLProtocol
