#pragma once

#include <cstdint>

#include "LxExport.h"

// Result codes of the GigE Vision stream beyond those of the port (LxGevResultCodes.h: TIMEOUT
// when no frame came in time, NETWORK_ERROR ...) and the library's (STATE_ERROR, NOT_SUPPORTED ...).
namespace LxGevStreamResultCode {
// Waiting for a frame was ended by LxGevStream::Interrupt.
constexpr int32_t ABORTED = 0x4A21;

// The constant's name for a code of this list or of the port's, or "UNKNOWN".
LX_EXPORT const char* Name(int32_t code);
}  // namespace LxGevStreamResultCode
