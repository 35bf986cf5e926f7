#pragma once

#include "AcquisitionBackend.h"
#include "LxGevStream.h"

class LxGevDevice;

namespace LxDevicesLib {

// A GigE Vision camera's stream channel as an acquisition.
class GevAcquisition : public AcquisitionBackend {
public:
    LxResult Open(LxGevDevice& device, const LxAcquisitionOptions& options);

    LxResult Start() override { return m_stream.Start(); }
    LxResult Stop() override { return m_stream.Stop(); }
    bool IsStarted() const override { return m_stream.IsStarted(); }
    LxResult Grab(std::shared_ptr<LxFrame>& frame, uint32_t timeoutMs) override {
        return m_stream.Grab(frame, timeoutMs);
    }
    void Interrupt() override { m_stream.Interrupt(); }
    LxAcquisitionStatistics Statistics() const override;
    uint64_t TimestampFrequency() const override { return m_stream.GetTimestampFrequency(); }
    LxResult Close() override { return m_stream.Close(); }

private:
    LxGevStream m_stream;
};

}  // namespace LxDevicesLib
