#include "Heartbeat.h"

#include <algorithm>
#include <chrono>

namespace LxGevPortLib {

void Heartbeat::Start(int periodMilliseconds, std::function<void()> beat) {
    Stop();
    m_stop = false;
    const auto period = std::chrono::milliseconds(periodMilliseconds > 0 ? periodMilliseconds : 1);
    m_thread = std::thread([this, period, beat = std::move(beat)] {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto next = std::chrono::steady_clock::now() + period;
        while (!m_wake.wait_until(lock, next, [this] { return m_stop; })) {
            lock.unlock();
            beat();
            lock.lock();
            // A beat that took long (an unanswered device) is not followed by a burst of others.
            next = std::max(next + period, std::chrono::steady_clock::now());
        }
    });
}

void Heartbeat::Stop() {
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

}  // namespace LxGevPortLib
