#include "TestPattern.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace LxSoftProducer {
namespace TestPattern {
namespace {

constexpr uint32_t kMono8 = 0x01080001;
constexpr uint32_t kMono10 = 0x01100003;
constexpr uint32_t kMono12 = 0x01100005;
constexpr uint32_t kMono16 = 0x01100007;
constexpr uint32_t kRGB8 = 0x02180014;

// Bytes a pixel takes and the bits of a channel the format keeps; 0 for a format not drawn.
uint32_t BytesPerPixel(uint32_t format) {
    switch (format) {
        case kMono8:
            return 1;
        case kMono10:
        case kMono12:
        case kMono16:
            return 2;
        case kRGB8:
            return 3;
        default:
            return 0;
    }
}

uint32_t SignificantBits(uint32_t format) {
    switch (format) {
        case kMono10:
            return 10;
        case kMono12:
            return 12;
        case kMono16:
            return 16;
        default:
            return 8;
    }
}

}  // namespace

size_t ImageSize(const ImageFormat& format) {
    return static_cast<size_t>(format.width) * format.height * BytesPerPixel(format.pixelFormat);
}

uint32_t Value(const ImageFormat& format, uint32_t x, uint32_t y, uint64_t frameId, uint32_t channel) {
    const uint32_t sensorX = format.offsetX + (format.reverseX ? format.width - 1 - x : x);
    const uint32_t sensorY = format.offsetY + (format.reverseY ? format.height - 1 - y : y);
    const uint32_t step = static_cast<uint32_t>(frameId);
    switch (channel) {
        case 1:
            return sensorY + step;
        case 2:
            return step * 7;
        default:
            return sensorX + 3 * sensorY + step;
    }
}

size_t Draw(const ImageFormat& format, uint64_t frameId, uint8_t* buffer, size_t capacity) {
    const uint32_t bytes = BytesPerPixel(format.pixelFormat);
    if (bytes == 0)
        return 0;
    const uint32_t mask =
        SignificantBits(format.pixelFormat) >= 32 ? ~0u : (1u << SignificantBits(format.pixelFormat)) - 1;
    const size_t stride = static_cast<size_t>(format.width) * bytes;
    std::vector<uint8_t> line(stride);
    size_t written = 0;
    for (uint32_t y = 0; y < format.height && written < capacity; ++y) {
        for (uint32_t x = 0; x < format.width; ++x) {
            uint8_t* pixel = line.data() + static_cast<size_t>(x) * bytes;
            if (bytes == 3) {
                for (uint32_t channel = 0; channel < 3; ++channel)
                    pixel[channel] = static_cast<uint8_t>(Value(format, x, y, frameId, channel));
            } else {
                const uint32_t value = Value(format, x, y, frameId, 0) & mask;
                pixel[0] = static_cast<uint8_t>(value);
                if (bytes == 2)
                    pixel[1] = static_cast<uint8_t>(value >> 8);
            }
        }
        const size_t count = std::min(stride, capacity - written);
        std::memcpy(buffer + written, line.data(), count);
        written += count;
    }
    return written;
}

}  // namespace TestPattern
}  // namespace LxSoftProducer
