#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace LxTool {

// Hands the events of the server (the changes of features) to every open event stream. The hub
// keeps the last events only: a stream that falls further behind is told it overran and starts
// again from the newest, so that a stalled client never makes the server hold more.
class EventHub {
public:
    static constexpr size_t kDefaultCapacity = 1024;
    explicit EventHub(size_t capacity = kDefaultCapacity) : m_capacity(capacity) {}

    void Publish(std::string event);

    enum class Wait { Events, Timeout, Overrun, Closed };
    // The events after `next` (the number of the next event the stream wants; start with Next()),
    // waiting up to the time-out for one. Overrun when some were dropped before the stream took
    // them: next then moves to the newest. Closed once Close was called.
    Wait Take(uint64_t& next, std::vector<std::string>& events, std::chrono::milliseconds timeout);
    // The number the next event published will have.
    uint64_t Next() const;
    // Wakes every waiting stream for good.
    void Close();

private:
    const size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_published;
    std::deque<std::string> m_events;  // numbered m_first, m_first + 1, ...
    uint64_t m_first = 0;
    bool m_closed = false;
};

}  // namespace LxTool
