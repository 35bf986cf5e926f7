/*
 * Passes events from publishers to streams that each keep their own position. The deque holds the
 * latest events and m_first is the number of its front, so a position minus m_first is an index
 * into it.
 */
#include "EventHub.h"

namespace LxTool {

void EventHub::Publish(std::string event) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::move(event));
        if (m_events.size() > m_capacity) {
            m_events.pop_front();
            ++m_first;
        }
    }
    m_published.notify_all();
}

EventHub::Wait EventHub::Take(uint64_t& next, std::vector<std::string>& events,
                              std::chrono::milliseconds timeout) {
    events.clear();
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto newest = [this] { return m_first + m_events.size(); };
    if (!m_published.wait_for(lock, timeout, [&] { return m_closed || next < newest(); }))
        return Wait::Timeout;
    if (m_closed)
        return Wait::Closed;
    // With m_first 5 and three events held, next 4 is an overrun and moves to 8, while next 6
    // takes the last two.
    if (next < m_first) {
        next = newest();
        return Wait::Overrun;
    }
    events.assign(m_events.begin() + static_cast<std::ptrdiff_t>(next - m_first), m_events.end());
    next = newest();
    return Wait::Events;
}

uint64_t EventHub::Next() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_first + m_events.size();
}

void EventHub::Close() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    m_published.notify_all();
}

}  // namespace LxTool
