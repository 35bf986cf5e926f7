#pragma once

#include <cstdint>

#include "LxExport.h"

// Result codes of the GigE Vision port beyond the library's own (LxResultCodes.h), which it also
// uses: INVALID_PARAMETER for bad arguments, STATE_ERROR for a port that is not open,
// GENICAM_XML_ERROR and XML_RETRIEVAL_ERROR for a description that does not load.
namespace LxGevResultCode {
// The device did not answer in time, after every retry.
constexpr int32_t TIMEOUT = 0x4A01;
// The device answered with an error status; the result's second code is that status.
constexpr int32_t DEVICE_ERROR = 0x4A02;
// Another application controls the device.
constexpr int32_t ACCESS_DENIED = 0x4A03;
// The device answered, but not with an acknowledge that fits the command.
constexpr int32_t PROTOCOL_ERROR = 0x4A04;
// The local network stack refused: no socket, an unknown interface, no route.
constexpr int32_t NETWORK_ERROR = 0x4A05;
// The port held control of the device and lost it (the device restarted, was taken by another
// application, or heard nothing of the port for longer than its heartbeat time-out).
constexpr int32_t CONTROL_LOST = 0x4A06;

// The constant's name for a code of this list or of the library's, or "UNKNOWN".
LX_EXPORT const char* Name(int32_t code);
}  // namespace LxGevResultCode
