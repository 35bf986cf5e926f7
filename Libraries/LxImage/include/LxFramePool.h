#pragma once

#include <cstddef>
#include <memory>

#include "LxExport.h"
#include "LxFrame.h"

namespace LxImageLib {
class FramePoolState;
}

// A fixed number of frames with buffers of one capacity, allocated once and lent out again and
// again: a frame goes back to the pool when the last shared pointer to it is dropped, on whatever
// thread. Frames may outlive the pool; their buffers are freed when they come back. Acquire and
// the return of frames may happen on any thread.
class LX_EXPORT LxFramePool {
public:
    LxFramePool(size_t count, size_t capacity);
    virtual ~LxFramePool();
    LxFramePool(const LxFramePool&) = delete;
    LxFramePool& operator=(const LxFramePool&) = delete;

    // A reset frame, or null while every frame is lent out.
    std::shared_ptr<LxFrame> Acquire();

    size_t GetCount() const;
    size_t GetCapacity() const;
    // Frames in the pool now, not lent out.
    size_t GetAvailable() const;

private:
    std::shared_ptr<LxImageLib::FramePoolState> m_state;
};
