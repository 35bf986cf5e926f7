#pragma once

#include <cstdint>

#include "LxExport.h"

namespace LxGenICamLib {

// Byte buffer that carries a GenICam XML image between retrieval and node map creation.
// All counts are signed 32-bit, so an image and its buffer stay below 2 GiB.
struct LX_EXPORT RawData {
    unsigned char* data = nullptr;  // owned; freed by Release, Allocate and the destructor
    int32_t size = 0;               // bytes that make up the XML image
    int32_t remaining = 0;          // bytes still free for appending
    int32_t used = 0;               // bytes appended so far
    int32_t capacity = 0;           // bytes allocated by the last allocation

    RawData() = default;
    RawData(const RawData&) = delete;
    RawData& operator=(const RawData&) = delete;
    ~RawData();

    // Replaces the buffer with count zero bytes: size, remaining and capacity become count, used 0.
    // Returns false (and leaves no buffer, all counts 0) when count is negative or memory runs out.
    bool Allocate(int32_t count);
    // Frees the buffer; size, remaining and used become 0, capacity stays.
    void Release();
};

}  // namespace LxGenICamLib
