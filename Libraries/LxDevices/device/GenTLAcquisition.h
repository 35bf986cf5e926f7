#pragma once

#include <chrono>
#include <mutex>

#include "AcquisitionBackend.h"
#include "LxGenTLStream.h"

class LxGenTLDevice;

namespace LxDevicesLib {

// A data stream of a GenTL producer's device as an acquisition.
class GenTLAcquisition : public AcquisitionBackend {
public:
    LxResult Open(LxGenTLDevice& device, const LxAcquisitionOptions& options);

    LxResult Start() override;
    LxResult Stop() override { return m_stream.Stop(); }
    bool IsStarted() const override { return m_stream.IsStarted(); }
    LxResult Grab(std::shared_ptr<LxFrame>& frame, uint32_t timeoutMs) override {
        return m_stream.Grab(frame, timeoutMs);
    }
    void Interrupt() override { m_stream.Interrupt(); }
    LxAcquisitionStatistics Statistics() const override;
    uint64_t TimestampFrequency() const override { return m_timestampFrequency; }
    LxResult Close() override { return m_stream.Close(); }

private:
    using Clock = std::chrono::steady_clock;

    LxGenTLStream m_stream;
    uint64_t m_timestampFrequency = 0;  // as the producer listed the device
    // The stream counts since its start; the rates over the last second are measured here.
    mutable std::mutex m_rateMutex;
    mutable Clock::time_point m_windowStart;
    mutable uint64_t m_windowFrames = 0;
    mutable uint64_t m_windowBytes = 0;
    mutable double m_framesPerSecond = 0;
    mutable double m_mibPerSecond = 0;
    mutable bool m_measured = false;
};

}  // namespace LxDevicesLib
