#pragma once

#include <cstddef>
#include <cstdint>

namespace LxSoftProducer {

// The image a software camera delivers, as its features set it.
struct ImageFormat {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t offsetX = 0;
    uint32_t offsetY = 0;
    bool reverseX = false;
    bool reverseY = false;
    uint32_t pixelFormat = 0;  // PFNC: Mono8, Mono10, Mono12, Mono16 or RGB8
};

// The test pattern: a ramp over the sensor that moves one step a frame, so that a consumer can
// check every pixel, its place and the frame it belongs to.
namespace TestPattern {
// Bytes of one image in the format; 0 for a pixel format the pattern does not draw.
size_t ImageSize(const ImageFormat& format);
// The value of a channel (0 for grey, 0 to 2 for red, green, blue) of the pixel at (x, y) of the
// image, before the pixel format's bits are kept.
uint32_t Value(const ImageFormat& format, uint32_t x, uint32_t y, uint64_t frameId, uint32_t channel);
// Draws the frame into the buffer, as much of it as fits; the bytes written.
size_t Draw(const ImageFormat& format, uint64_t frameId, uint8_t* buffer, size_t capacity);
}  // namespace TestPattern

}  // namespace LxSoftProducer
