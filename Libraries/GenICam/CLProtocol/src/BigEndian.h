#pragma once

#include <cstddef>
#include <cstdint>

namespace CLProtocol {

// GenCP over a serial line sends its fields, and a device's bootstrap registers hold their
// values, most significant byte first.
inline uint64_t GetBigEndian(const uint8_t* bytes, size_t size) {
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

inline uint16_t GetBigEndian16(const uint8_t* bytes) {
    return static_cast<uint16_t>(GetBigEndian(bytes, 2));
}

inline void PutBigEndian(uint8_t* bytes, size_t size, uint64_t value) {
    for (size_t i = size; i-- > 0;) {
        bytes[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

}  // namespace CLProtocol
