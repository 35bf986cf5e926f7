#include "Heartbeat.h"

#include <algorithm>
#include <chrono>

namespace LxGevPortLib {

void Heartbeat::Start(int periodMilliseconds, std::function<void()> beat) {
    Stop();
    m_stop = false;
    m_period = periodMilliseconds > 0 ? periodMilliseconds : 1;
    m_thread = std::thread([this, beat = std::move(beat)] {
        using std::chrono::milliseconds;
        std::unique_lock<std::mutex> lock(m_mutex);
        auto last = std::chrono::steady_clock::now();  // when the last beat was due
        auto next = last + milliseconds(m_period);
        for (;;) {
            if (m_wake.wait_until(lock, next, [this] { return m_stop || m_periodChanged; })) {
                if (m_stop)
                    return;
                m_periodChanged = false;
                next = last + milliseconds(m_period);
                continue;
            }
            lock.unlock();
            beat();
            lock.lock();
            last = next;
            // A beat that took long (an unanswered device) is not followed by a burst of others.
            next = std::max(next + milliseconds(m_period), std::chrono::steady_clock::now());
        }
    });
}

void Heartbeat::SetPeriod(int periodMilliseconds) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_period = periodMilliseconds > 0 ? periodMilliseconds : 1;
        m_periodChanged = true;
    }
    m_wake.notify_all();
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
