#include "GenTLAcquisition.h"

#include "LxGenTLDevice.h"

namespace LxDevicesLib {

namespace {
constexpr double kBytesPerMib = 1024.0 * 1024.0;
}

LxResult GenTLAcquisition::Open(LxGenTLDevice& device, const LxAcquisitionOptions& options) {
    LxGenTLStreamOptions stream = options.gentl;
    stream.bufferCount = options.bufferCount;
    stream.bufferSize = options.bufferSize;
    m_timestampFrequency = device.GetInfo().timestampFrequency;
    return m_stream.Open(device, stream);
}

LxResult GenTLAcquisition::Start() {
    const LxResult result = m_stream.Start();
    std::lock_guard<std::mutex> lock(m_rateMutex);
    m_windowStart = Clock::now();
    m_windowFrames = 0;
    m_windowBytes = 0;
    m_framesPerSecond = 0;
    m_mibPerSecond = 0;
    m_measured = false;
    return result;
}

LxAcquisitionStatistics GenTLAcquisition::Statistics() const {
    const LxGenTLStreamStatistics counted = m_stream.GetStatistics();
    LxAcquisitionStatistics statistics;
    statistics.framesComplete = counted.framesComplete;
    statistics.framesIncomplete = counted.framesIncomplete;
    // Frames the producer had no buffer for are as lost as those we had no frame for.
    statistics.framesLost = counted.framesLost + counted.underruns;
    statistics.framesDropped = counted.framesDropped;
    statistics.bytes = counted.bytes;

    const uint64_t frames = counted.framesComplete + counted.framesIncomplete;
    std::lock_guard<std::mutex> lock(m_rateMutex);
    const Clock::time_point now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - m_windowStart).count();
    if (m_stream.IsStarted() && elapsed >= 1.0) {
        m_framesPerSecond = static_cast<double>(frames - m_windowFrames) / elapsed;
        m_mibPerSecond = static_cast<double>(counted.bytes - m_windowBytes) / kBytesPerMib / elapsed;
        m_windowStart = now;
        m_windowFrames = frames;
        m_windowBytes = counted.bytes;
        m_measured = true;
    }
    if (m_measured) {
        statistics.framesPerSecond = m_framesPerSecond;
        statistics.mibPerSecond = m_mibPerSecond;
    } else if (elapsed > 0) {
        // Within the first second, the rate so far.
        statistics.framesPerSecond = counted.framesPerSecond;
        statistics.mibPerSecond = static_cast<double>(counted.bytes) / kBytesPerMib / elapsed;
    }
    return statistics;
}

}  // namespace LxDevicesLib
