#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LxExport.h"

namespace WdUtilsLib {
namespace Device {

// Reads and writes a register's bytes as a number or a text. Integers use the low eight bytes of
// longer registers and are zero-extended from shorter ones; floats need 4 or 8 bytes; texts end at
// the first zero byte and are zero-filled. Misuse (a float of 3 bytes, a text longer than the
// register) throws std::invalid_argument.
class LX_EXPORT RegisterValue {
public:
    static uint64_t GetInteger(const std::vector<uint8_t>& bytes, bool bigEndian);
    // The integer with the register's highest bit as its sign.
    static int64_t GetSignedInteger(const std::vector<uint8_t>& bytes, bool bigEndian);
    // Keeps the low bytes of the value that fit; longer registers get zeros above them.
    static void SetInteger(std::vector<uint8_t>& bytes, uint64_t value, bool bigEndian);
    static double GetFloat(const std::vector<uint8_t>& bytes, bool bigEndian);
    static void SetFloat(std::vector<uint8_t>& bytes, double value, bool bigEndian);
    static std::string GetString(const std::vector<uint8_t>& bytes);
    static void SetString(std::vector<uint8_t>& bytes, const std::string& text);
};

}  // namespace Device
}  // namespace WdUtilsLib
