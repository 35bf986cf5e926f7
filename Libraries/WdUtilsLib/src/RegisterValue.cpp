#include "WdUtilsLib/RegisterValue.h"

#include <cstring>
#include <stdexcept>

namespace WdUtilsLib {
namespace Device {

namespace {

// Position of the byte of significance i (0 the lowest) among the low eight bytes.
size_t BytePosition(size_t size, size_t i, bool bigEndian) {
    return bigEndian ? size - 1 - i : i;
}

}  // namespace

uint64_t RegisterValue::GetInteger(const std::vector<uint8_t>& bytes, bool bigEndian) {
    uint64_t value = 0;
    const size_t used = bytes.size() < 8 ? bytes.size() : 8;
    for (size_t i = 0; i < used; ++i)
        value |= uint64_t(bytes[BytePosition(bytes.size(), i, bigEndian)]) << (8 * i);
    return value;
}

int64_t RegisterValue::GetSignedInteger(const std::vector<uint8_t>& bytes, bool bigEndian) {
    const uint64_t value = GetInteger(bytes, bigEndian);
    const size_t used = bytes.size() < 8 ? bytes.size() : 8;
    if (used == 0 || used == 8)
        return static_cast<int64_t>(value);
    const uint64_t sign = uint64_t(1) << (8 * used - 1);
    return static_cast<int64_t>((value ^ sign) - sign);
}

void RegisterValue::SetInteger(std::vector<uint8_t>& bytes, uint64_t value, bool bigEndian) {
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[BytePosition(bytes.size(), i, bigEndian)] = i < 8 ? static_cast<uint8_t>(value >> (8 * i)) : 0;
}

double RegisterValue::GetFloat(const std::vector<uint8_t>& bytes, bool bigEndian) {
    const uint64_t bits = GetInteger(bytes, bigEndian);
    if (bytes.size() == 4) {
        const uint32_t low = static_cast<uint32_t>(bits);
        float value;
        std::memcpy(&value, &low, sizeof value);
        return value;
    }
    if (bytes.size() == 8) {
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    throw std::invalid_argument("A float register has 4 or 8 bytes, not " + std::to_string(bytes.size()));
}

void RegisterValue::SetFloat(std::vector<uint8_t>& bytes, double value, bool bigEndian) {
    if (bytes.size() == 4) {
        const float narrow = static_cast<float>(value);
        uint32_t bits;
        std::memcpy(&bits, &narrow, sizeof bits);
        SetInteger(bytes, bits, bigEndian);
    } else if (bytes.size() == 8) {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        SetInteger(bytes, bits, bigEndian);
    } else {
        throw std::invalid_argument("A float register has 4 or 8 bytes, not " + std::to_string(bytes.size()));
    }
}

std::string RegisterValue::GetString(const std::vector<uint8_t>& bytes) {
    if (bytes.empty())
        return std::string();
    const void* zero = std::memchr(bytes.data(), 0, bytes.size());
    const size_t length = zero ? static_cast<const uint8_t*>(zero) - bytes.data() : bytes.size();
    return std::string(reinterpret_cast<const char*>(bytes.data()), length);
}

void RegisterValue::SetString(std::vector<uint8_t>& bytes, const std::string& text) {
    if (text.size() > bytes.size())
        throw std::invalid_argument("A text of " + std::to_string(text.size()) + " bytes does not fit " +
                                    std::to_string(bytes.size()) + " bytes");
    if (bytes.empty())
        return;
    std::memcpy(bytes.data(), text.data(), text.size());
    std::memset(bytes.data() + text.size(), 0, bytes.size() - text.size());
}

}  // namespace Device
}  // namespace WdUtilsLib
