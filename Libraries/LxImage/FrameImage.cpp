#include "FrameImage.h"

#include <cstring>

#include "LxPixelFormat.h"

namespace LxImageLib {

namespace {
namespace Pf = LxPixelFormat;

struct Rendering {
    uint32_t code;
    FrameImage::Kind kind;
    uint32_t bits;
    bool swapRedBlue;
};

// Bayer images are their raw grey values: demosaicing is the application's choice.
const Rendering kRenderings[] = {
    {Pf::Mono8, FrameImage::Kind::Grey8, 8, false},    {Pf::BayerGR8, FrameImage::Kind::Grey8, 8, false},
    {Pf::BayerRG8, FrameImage::Kind::Grey8, 8, false}, {Pf::BayerGB8, FrameImage::Kind::Grey8, 8, false},
    {Pf::BayerBG8, FrameImage::Kind::Grey8, 8, false}, {Pf::Mono10, FrameImage::Kind::Grey16, 10, false},
    {Pf::Mono12, FrameImage::Kind::Grey16, 12, false}, {Pf::Mono14, FrameImage::Kind::Grey16, 14, false},
    {Pf::Mono16, FrameImage::Kind::Grey16, 16, false}, {Pf::RGB8, FrameImage::Kind::Rgb8, 8, false},
    {Pf::BGR8, FrameImage::Kind::Rgb8, 8, true},
};
}  // namespace

bool FrameImage::Describe(const LxFrame& frame, FrameImage& image, std::string& why) {
    const Rendering* rendering = nullptr;
    for (const Rendering& candidate : kRenderings)
        if (candidate.code == frame.pixelFormat)
            rendering = &candidate;
    if (frame.width == 0 || frame.height == 0) {
        why = "the frame has no image description (width or height 0)";
        return false;
    }
    if (!rendering) {
        why = "image files here hold Mono8/10/12/14/16, the Bayer 8-bit formats, RGB8 and BGR8, not " +
              frame.PixelFormatName().str();
        return false;
    }
    if (frame.Size() < frame.ImageSize()) {
        why = "the payload (" + std::to_string(frame.Size()) + " bytes) is shorter than its image (" +
              std::to_string(frame.ImageSize()) + " bytes)";
        return false;
    }
    image.m_frame = &frame;
    image.m_kind = rendering->kind;
    image.m_bits = rendering->bits;
    image.m_swapRedBlue = rendering->swapRedBlue;
    return true;
}

void FrameImage::Row(uint32_t y, uint8_t* out, bool scaleTo16) const {
    const uint8_t* line = m_frame->Data() + static_cast<size_t>(y) * m_frame->LineStride();
    const uint32_t width = Width();
    switch (m_kind) {
        case Kind::Grey8:
            std::memcpy(out, line, width);
            break;
        case Kind::Grey16: {
            const uint32_t shift = scaleTo16 ? 16 - m_bits : 0;
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t value = static_cast<uint32_t>(line[2 * x] | line[2 * x + 1] << 8) << shift;
                out[2 * x] = static_cast<uint8_t>(value >> 8);
                out[2 * x + 1] = static_cast<uint8_t>(value);
            }
            break;
        }
        case Kind::Rgb8:
            if (!m_swapRedBlue) {
                std::memcpy(out, line, static_cast<size_t>(width) * 3);
                break;
            }
            for (uint32_t x = 0; x < width; ++x) {
                out[3 * x] = line[3 * x + 2];
                out[3 * x + 1] = line[3 * x + 1];
                out[3 * x + 2] = line[3 * x];
            }
            break;
    }
}

}  // namespace LxImageLib
