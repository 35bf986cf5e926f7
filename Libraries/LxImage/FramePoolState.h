#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "LxFrame.h"

namespace LxImageLib {

// What a pool and the frames it lent share: the frames at home. It lives as long as the pool or
// any lent frame, whichever goes last.
class FramePoolState : public std::enable_shared_from_this<FramePoolState> {
public:
    FramePoolState(size_t count, size_t capacity);

    std::shared_ptr<LxFrame> Acquire();
    size_t Count() const { return m_count; }
    size_t Capacity() const { return m_capacity; }
    size_t Available() const;

private:
    void Return(LxFrame* frame);

    const size_t m_count;
    const size_t m_capacity;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<LxFrame>> m_home;
};

}  // namespace LxImageLib
