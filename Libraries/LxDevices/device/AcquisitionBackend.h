#pragma once

#include <cstdint>
#include <memory>

#include "LxAcquisition.h"
#include "LxFrame.h"
#include "LxResult.h"

namespace LxDevicesLib {

// One kind of stream, as an LxAcquisition drives it: a device backend opens it (a GigE Vision
// stream channel; a GenTL data stream gives the same frames). Destroying it stops the
// acquisition and closes the stream, as Close does.
class AcquisitionBackend {
public:
    virtual ~AcquisitionBackend() = default;
    virtual LxResult Start() = 0;
    virtual LxResult Stop() = 0;
    virtual bool IsStarted() const = 0;
    // Any thread.
    virtual LxResult Grab(std::shared_ptr<LxFrame>& frame, uint32_t timeoutMs) = 0;
    // Async-signal-safe.
    virtual void Interrupt() = 0;
    // Any thread. The counts and rates; the acquisition measures the time itself.
    virtual LxAcquisitionStatistics Statistics() const = 0;
    virtual uint64_t TimestampFrequency() const { return 0; }
    virtual LxResult Close() = 0;
};

}  // namespace LxDevicesLib
