#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace LxGevPortLib {

// A thread that calls a function at a fixed period until stopped.
class Heartbeat {
public:
    Heartbeat() = default;
    ~Heartbeat() { Stop(); }
    Heartbeat(const Heartbeat&) = delete;
    Heartbeat& operator=(const Heartbeat&) = delete;

    // Starts beating (the first beat one period from now); a running heartbeat is stopped first.
    void Start(int periodMilliseconds, std::function<void()> beat);
    // A new period, counted from the last beat; may be called from any thread, the beat's included.
    void SetPeriod(int periodMilliseconds);
    // Returns once the thread has ended; a beat under way is finished first.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }

private:
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    int m_period = 1;  // milliseconds
    bool m_periodChanged = false;
};

}  // namespace LxGevPortLib
