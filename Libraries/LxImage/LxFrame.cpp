#include "LxFrame.h"

#include "LxPixelFormat.h"

LxFrame::LxFrame(size_t capacity)
    : m_data(capacity ? new uint8_t[capacity] : nullptr), m_capacity(capacity) {}

LxFrame::~LxFrame() = default;

bool LxFrame::SetSize(size_t size) {
    if (size > m_capacity)
        return false;
    m_size = size;
    return true;
}

LxString LxFrame::PixelFormatName() const {
    return LxPixelFormat::Name(pixelFormat);
}

uint32_t LxFrame::BitsPerPixel() const {
    return LxPixelFormat::BitsPerPixel(pixelFormat);
}

size_t LxFrame::LineStride() const {
    return (static_cast<size_t>(width) * BitsPerPixel() + 7) / 8 + paddingX;
}

size_t LxFrame::ImageSize() const {
    return LineStride() * height;
}

void LxFrame::Reset() {
    frameId = 0;
    timestamp = 0;
    pixelFormat = 0;
    width = height = offsetX = offsetY = paddingX = paddingY = payloadType = 0;
    status = LxFrameStatus::Complete;
    missing.clear();
    m_size = 0;
}
