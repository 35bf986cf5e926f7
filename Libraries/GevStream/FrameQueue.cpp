#include "FrameQueue.h"

#include <chrono>

namespace LxGevStreamLib {

void FrameQueue::SetCapacity(size_t capacity) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_capacity = capacity;
}

size_t FrameQueue::Push(std::shared_ptr<LxFrame> frame) {
    std::shared_ptr<LxFrame> dropped;  // given back outside the lock
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return 1;
        if (m_frames.size() >= m_capacity) {
            dropped = std::move(m_frames.front());
            m_frames.pop_front();
        }
        m_frames.push_back(std::move(frame));
    }
    m_ready.notify_one();
    return dropped ? 1 : 0;
}

bool FrameQueue::DropOldest() {
    std::shared_ptr<LxFrame> dropped;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_frames.empty())
        return false;
    dropped = std::move(m_frames.front());
    m_frames.pop_front();
    return true;
}

FrameQueue::Wait FrameQueue::Pop(std::shared_ptr<LxFrame>& frame, uint32_t timeoutMilliseconds) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;) {
        if (m_closed)
            return Wait::Closed;
        if (m_interrupted)
            return Wait::Interrupted;
        if (!m_frames.empty()) {
            frame = std::move(m_frames.front());
            m_frames.pop_front();
            return Wait::Frame;
        }
        if (m_ready.wait_until(lock, deadline) == std::cv_status::timeout && m_frames.empty() &&
            !m_interrupted && !m_closed)
            return Wait::TimedOut;
    }
}

void FrameQueue::Interrupt() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_interrupted = true;
    }
    m_ready.notify_all();
}

void FrameQueue::Resume() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_interrupted = false;
}

void FrameQueue::Close() {
    std::deque<std::shared_ptr<LxFrame>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        dropped.swap(m_frames);
    }
    m_ready.notify_all();
}

void FrameQueue::Reopen() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = false;
    m_interrupted = false;
}

size_t FrameQueue::Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames.size();
}

}  // namespace LxGevStreamLib
