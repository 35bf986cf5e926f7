#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include "LxFrame.h"

namespace LxGevStreamLib {

// The frames a stream finished and the application has not taken yet, oldest first. Bounded:
// pushing onto a full queue drops the oldest frame, so that a camera keeps streaming into the
// buffers of frames nobody fetched.
class FrameQueue {
public:
    explicit FrameQueue(size_t capacity) : m_capacity(capacity) {}
    void SetCapacity(size_t capacity);

    // How many frames the push dropped (0 or 1).
    size_t Push(std::shared_ptr<LxFrame> frame);
    // Drops the oldest frame, giving its buffer back; false when the queue is empty.
    bool DropOldest();

    enum class Wait { Frame, TimedOut, Interrupted, Closed };
    // The oldest frame; waits up to timeoutMilliseconds for one while the queue is open and not
    // interrupted.
    Wait Pop(std::shared_ptr<LxFrame>& frame, uint32_t timeoutMilliseconds);

    // Wakes every waiter; they and later Pops see Interrupted until Resume.
    void Interrupt();
    void Resume();
    // Wakes every waiter for good and drops the frames.
    void Close();
    void Reopen();
    size_t Size() const;

private:
    size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::shared_ptr<LxFrame>> m_frames;
    bool m_interrupted = false;
    bool m_closed = false;
};

}  // namespace LxGevStreamLib
