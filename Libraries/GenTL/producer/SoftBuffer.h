#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "SoftModule.h"

namespace LxSoftProducer {

// A buffer announced to a stream: the consumer's memory, or memory the producer allocated, and
// what the last frame put in it.
class SoftBuffer : public SoftModule {
public:
    // Memory of the consumer's.
    SoftBuffer(void* base, size_t size, void* user);
    // Memory of the producer's, of that size.
    SoftBuffer(size_t size, void* user);

    uint8_t* Base() const { return m_base; }
    size_t Size() const { return m_size; }
    void* User() const { return m_user; }
    bool IsOwned() const { return m_memory != nullptr; }

    // What the last frame gave; filled 0 until one came.
    size_t filled = 0;
    size_t width = 0, height = 0, offsetX = 0, offsetY = 0;
    uint64_t pixelFormat = 0;
    uint64_t frameId = 0;
    uint64_t timestamp = 0;
    bool incomplete = false;
    bool newData = false;

private:
    std::unique_ptr<uint8_t[]> m_memory;
    uint8_t* m_base;
    size_t m_size;
    void* m_user;
};

}  // namespace LxSoftProducer
