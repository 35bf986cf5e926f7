#include "GevAcquisition.h"

#include "LxGevDevice.h"

namespace LxDevicesLib {

LxResult GevAcquisition::Open(LxGevDevice& device, const LxAcquisitionOptions& options) {
    LxGevStreamOptions stream = options.gev;
    stream.bufferCount = options.bufferCount;
    stream.bufferSize = options.bufferSize;
    return m_stream.Open(device, stream);
}

LxAcquisitionStatistics GevAcquisition::Statistics() const {
    const LxGevStreamStatistics counted = m_stream.GetStatistics();
    LxAcquisitionStatistics statistics;
    statistics.framesComplete = counted.framesComplete;
    statistics.framesIncomplete = counted.framesIncomplete;
    statistics.framesLost = counted.framesLost;
    statistics.framesDropped = counted.framesDropped;
    statistics.packetsReceived = counted.packetsReceived;
    statistics.packetsMissing = counted.packetsMissing;
    statistics.packetsResent = counted.packetsResent;
    statistics.resendRequests = counted.resendRequests;
    statistics.bytes = counted.bytes;
    statistics.framesPerSecond = counted.framesPerSecond;
    statistics.mibPerSecond = counted.mibPerSecond;
    return statistics;
}

}  // namespace LxDevicesLib
