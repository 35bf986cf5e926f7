#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "LxExport.h"
#include "LxString.h"

enum class LxFrameStatus {
    Complete,    // every byte the source sent arrived
    Incomplete,  // some never did: the frame's missing ranges say which; those bytes read 0
};

// A part of a frame's payload that never arrived. Sources that send packets (GigE Vision) also
// name the packets; a packet without payload bytes (the leader or trailer) has a size of 0.
struct LX_EXPORT LxMissingRange {
    uint64_t offset = 0;  // from the start of the payload
    uint64_t size = 0;    // bytes
    uint32_t firstPacket = 0;
    uint32_t lastPacket = 0;  // inclusive
};

// One frame as a source of images gives it: what the camera said of it and the payload bytes, in
// a buffer of fixed capacity that a pool (LxFramePool) lends and takes back. The description is
// plain public fields; the source fills them, the application reads them.
//
// An image's lines follow each other LineStride() bytes apart (the pixels, then paddingX bytes);
// multi-byte pixels are little-endian, as GigE Vision sends them.
class LX_EXPORT LxFrame {
public:
    // A frame with a buffer of that many bytes (not cleared) and a size of 0.
    explicit LxFrame(size_t capacity = 0);
    virtual ~LxFrame();
    LxFrame(const LxFrame&) = delete;
    LxFrame& operator=(const LxFrame&) = delete;

    uint64_t frameId = 0;      // the camera's block id, counting frames
    uint64_t timestamp = 0;    // the camera's clock when the frame was taken, in its ticks
    uint32_t pixelFormat = 0;  // PFNC code (LxPixelFormat)
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t offsetX = 0;  // of the image within the sensor
    uint32_t offsetY = 0;
    uint32_t paddingX = 0;     // bytes after each line
    uint32_t paddingY = 0;     // bytes after the image, before what follows it (chunks)
    uint32_t payloadType = 0;  // as the source names the kind of payload (GigE Vision: 1 image)
    LxFrameStatus status = LxFrameStatus::Complete;
    std::vector<LxMissingRange> missing;  // in order of offset; empty when complete

    uint8_t* Data() { return m_data.get(); }
    const uint8_t* Data() const { return m_data.get(); }
    // Bytes of the payload.
    size_t Size() const { return m_size; }
    size_t Capacity() const { return m_capacity; }
    // False, leaving the size as it is, beyond the capacity.
    bool SetSize(size_t size);

    bool IsComplete() const { return status == LxFrameStatus::Complete; }
    LxString PixelFormatName() const;
    uint32_t BitsPerPixel() const;
    // Bytes from one line to the next: the line's pixels (whole bytes) and paddingX.
    size_t LineStride() const;
    // Bytes of the image: height lines (the last one with its padding).
    size_t ImageSize() const;

    // Forgets the description and the size; the buffer stays. Pools call it before lending.
    void Reset();

private:
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_capacity = 0;
    size_t m_size = 0;
};
