#pragma once

#include <cstdint>

#include "LxExport.h"

// Result codes of the GenTL consumer beyond the library's own (LxResultCodes.h: NOT_SUPPORTED for
// what a producer does not offer, STATE_ERROR, INVALID_PARAMETER, NOT_FOUND ...). A failure of a
// producer's function has the GC_ERROR it returned as the result's second code, and a description
// naming the function, the error's name and the producer's GCGetLastError text.
namespace LxGenTLResultCode {
// A GenTL function of the producer returned an error.
constexpr int32_t PRODUCER_ERROR = 0x4B01;
// The producer cannot be loaded: no such file, not a shared library, a mandatory function missing,
// or GCInitLib failed.
constexpr int32_t LOAD_ERROR = 0x4B02;
// The values the other transports use, so that callers tell these alike whatever the transport:
// GC_ERR_TIMEOUT and a frame that did not come in time; GC_ERR_ACCESS_DENIED; a producer that broke
// the rules of the interface (a length beyond the buffer given, a read shorter than asked, a null
// handle, an exception let out); a wait for a frame ended by Interrupt.
constexpr int32_t TIMEOUT = 0x4A01;
constexpr int32_t ACCESS_DENIED = 0x4A03;
constexpr int32_t PROTOCOL_ERROR = 0x4A04;
constexpr int32_t ABORTED = 0x4A21;

// The constant's name for a code of this list or of the library's, or "UNKNOWN".
LX_EXPORT const char* Name(int32_t code);
}  // namespace LxGenTLResultCode
