#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "LxFrame.h"

namespace LxImageLib {

// A frame's image as image files hold it: grey of 8 or 16 bits, or 8-bit RGB, line by line. The
// frame's own layout (padding, pixel byte order, BGR) is undone here, once for every writer.
class FrameImage {
public:
    enum class Kind { Grey8, Grey16, Rgb8 };

    // False, with the reason, when the frame's image is none of these.
    static bool Describe(const LxFrame& frame, FrameImage& image, std::string& why);

    Kind GetKind() const { return m_kind; }
    uint32_t Width() const { return m_frame->width; }
    uint32_t Height() const { return m_frame->height; }
    // Bits of a sample that carry the value (10 for Mono10), and the bytes a sample takes.
    uint32_t SignificantBits() const { return m_bits; }
    uint32_t SampleBytes() const { return m_kind == Kind::Grey16 ? 2 : 1; }
    uint32_t Channels() const { return m_kind == Kind::Rgb8 ? 3 : 1; }
    size_t RowBytes() const { return static_cast<size_t>(Width()) * Channels() * SampleBytes(); }

    // Line y into out (RowBytes() bytes): samples most significant byte first; with scaleTo16,
    // samples of fewer bits are shifted to fill 16.
    void Row(uint32_t y, uint8_t* out, bool scaleTo16) const;

private:
    const LxFrame* m_frame = nullptr;
    Kind m_kind = Kind::Grey8;
    uint32_t m_bits = 8;
    bool m_swapRedBlue = false;
};

}  // namespace LxImageLib
