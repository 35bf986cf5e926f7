#pragma once

#include <cstdint>

#include "LxExport.h"

// Result codes of the public operations.
namespace LxResultCode {
constexpr int32_t OK = 0;
constexpr int32_t CANNOT_OPEN_FILE = 6;
constexpr int32_t GENERIC_ERROR = 16;
constexpr int32_t NOT_FOUND = 25;
constexpr int32_t NOT_SUPPORTED = 26;
constexpr int32_t WRITE_INCOMPLETE = 27;
constexpr int32_t STATE_ERROR = 28;
constexpr int32_t GENICAM_XML_ERROR = 0x605;
constexpr int32_t XML_RETRIEVAL_ERROR = 0x904;
constexpr int32_t GENAPI_EXCEPTION = 0x4000;
constexpr int32_t INVALID_PARAMETER = 0x4001;

// The constant's name for a code, or "UNKNOWN".
LX_EXPORT const char* Name(int32_t code);
}  // namespace LxResultCode
