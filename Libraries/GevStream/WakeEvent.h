#pragma once

namespace LxGevStreamLib {

// A descriptor that a poll can wait on and that any thread, or a signal handler, can make
// readable.
class WakeEvent {
public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    bool IsValid() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    // Async-signal-safe: one write.
    void Signal() const;
    void Clear() const;

private:
    int m_fd = -1;
};

}  // namespace LxGevStreamLib
