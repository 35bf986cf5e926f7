#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "AcquisitionBackend.h"
#include "LxAcquisition.h"

namespace LxDevicesLib {

class DeviceImpl;

// The state behind an LxAcquisition: the stream its device opened, the device it belongs to, and
// how long it has acquired.
class AcquisitionImpl {
public:
    ~AcquisitionImpl();
    // Whether the device can have an acquisition opened now, and why not, the device named.
    static LxResult Supports(const DeviceImpl& device);
    LxResult Open(DeviceImpl& device, const LxAcquisitionOptions& options);
    // Also when the device closes.
    LxResult Close();
    bool IsOpen() const;
    LxResult Start();
    LxResult Stop();
    bool IsStarted() const;
    LxResult Grab(std::shared_ptr<LxFrame>& frame, uint32_t timeoutMs);
    void Interrupt();
    LxAcquisitionStatistics Statistics() const;
    uint64_t TimestampFrequency() const;
    LxString Name() const;

private:
    using Clock = std::chrono::steady_clock;

    std::unique_ptr<AcquisitionBackend> m_backend;
    // Held shared by the threads that grab or read the statistics, and alone while the stream is
    // opened or closed, so that no thread uses a stream half gone.
    mutable std::shared_mutex m_streamMutex;
    // The stream for Interrupt, which cannot wait for a lock.
    std::atomic<AcquisitionBackend*> m_interruptible{nullptr};
    // Interrupts inside the backend now: Close waits for them before it destroys the backend.
    std::atomic<int> m_interrupting{0};
    DeviceImpl* m_device = nullptr;
    LxString m_name;
    // What the stream counted when it closed.
    LxAcquisitionStatistics m_final;

    mutable std::mutex m_timeMutex;
    Clock::time_point m_startedAt;
    Clock::duration m_acquired{};
    bool m_running = false;
};

}  // namespace LxDevicesLib
