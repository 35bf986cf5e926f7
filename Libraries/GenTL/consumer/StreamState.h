#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "LxFramePool.h"
#include "LxGenTLStream.h"
#include "LxResult.h"
#include "PortNodeMap.h"
#include "StreamReceiver.h"

class LxGenParameterArray;

namespace LxGenTLLib {

class DeviceState;
class ProducerSession;

// What an open GenTL data stream holds: its handle and new-buffer event, the buffers announced
// (and our memory behind them), the frame pool, and the receiver while it runs.
class StreamState {
public:
    ~StreamState() { Close(); }

    LxResult Open(LxGenTLDevice& device, const LxGenTLStreamOptions& options);
    LxResult Open(DeviceState& device, LxGenParameterArray* parameters, const LxGenTLStreamOptions& options);
    LxResult Close();
    LxResult Start();
    LxResult Stop();
    LxResult Grab(std::shared_ptr<LxFrame>& frame, uint32_t timeoutMs);

    DeviceState* owner = nullptr;
    std::shared_ptr<ProducerSession> session;
    LxGenParameterArray* remote = nullptr;  // the device's parameters, to start and stop it
    std::string name;
    void* stream = nullptr;
    void* event = nullptr;
    std::unique_ptr<PortNodeMap> nodeMap;
    LxGenTLStreamOptions options;
    std::vector<AnnouncedBuffer> buffers;
    std::vector<std::unique_ptr<uint8_t[]>> memory;  // ours, behind buffers announced by DSAnnounceBuffer
    std::shared_ptr<LxFramePool> pool;
    // Replaced by Start and dropped by Close, while Grab and GetStatistics may run on other
    // threads: those take it with std::atomic_load and keep their copy alive while they use it.
    std::shared_ptr<StreamReceiver> receiver;
    LxGenTLStream::Callback callback;
    std::atomic<bool> started{false};
    // A call into the producer never came back: nothing more is asked of this stream, and its
    // memory stays, since the producer may still write to it.
    bool abandoned = false;
    std::atomic<bool> interrupted{false};

private:
    LxResult Announce(uint64_t payload);
    LxResult Failed(const LxResult& result, const char* doing) const;
    // The queues emptied and every buffer revoked.
    LxResult Release();
    // Ends the receiver; false when its thread stayed inside the producer.
    bool EndReceiver();
};

}  // namespace LxGenTLLib
