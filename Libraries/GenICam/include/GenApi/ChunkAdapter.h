#pragma once

#include <cstdint>

#include "LxExport.h"

namespace GenApi {

struct LX_EXPORT AttachStatistics_t {
    int NumChunkPorts = 0;
    int NumChunks = 0;
    int NumAttachedChunks = 0;
};

// Connects the chunk ports of a node map to the chunk data of an image buffer.
class LX_EXPORT CChunkAdapter {
public:
    virtual ~CChunkAdapter() = default;
    virtual bool CheckBufferLayout(uint8_t* buffer, int64_t bufferLength) = 0;
    virtual void AttachBuffer(uint8_t* buffer, int64_t bufferLength,
                              AttachStatistics_t* attachStatistics = nullptr) = 0;
    virtual void DetachBuffer() = 0;
};

}  // namespace GenApi
