#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DeliveryQueue.h"
#include "GenTLAbi.h"
#include "ModuleNodeMap.h"
#include "SoftBuffer.h"
#include "SoftEvent.h"
#include "SoftModule.h"
#include "SoftPort.h"
#include "TestPattern.h"

namespace LxSoftProducer {

class SoftDevice;

// The data stream of a software camera: buffers announced, queued, filled with the test pattern
// on a thread of its own while the acquisition runs and the camera acquires (AcquisitionStart),
// one frame per ExposureTime (at most one a millisecond), and handed out through the new-buffer
// event. Called with the producer's lock held; the thread takes it for each frame.
class SoftStream : public SoftModule {
public:
    explicit SoftStream(SoftDevice& device);
    ~SoftStream() override;
    bool Create(std::string& error);
    SoftPort* Port() override { return m_port.get(); }
    SoftDevice& Device() { return m_device; }

    GenTLAbi::GC_ERROR Announce(void* base, size_t size, void* user, GenTLAbi::BUFFER_HANDLE* handle);
    GenTLAbi::GC_ERROR Allocate(size_t size, void* user, GenTLAbi::BUFFER_HANDLE* handle);
    GenTLAbi::GC_ERROR Revoke(SoftBuffer* buffer, void** base, void** user);
    GenTLAbi::GC_ERROR Queue(SoftBuffer* buffer);
    GenTLAbi::GC_ERROR Flush(GenTLAbi::ACQ_QUEUE_TYPE operation);
    GenTLAbi::GC_ERROR Start(GenTLAbi::ACQ_START_FLAGS flags, uint64_t count);
    GenTLAbi::GC_ERROR Stop();
    GenTLAbi::GC_ERROR GetInfo(GenTLAbi::STREAM_INFO_CMD command, GenTLAbi::INFO_DATATYPE* type, void* buffer,
                               size_t* size);
    GenTLAbi::GC_ERROR GetBufferInfo(SoftBuffer* buffer, GenTLAbi::BUFFER_INFO_CMD command,
                                     GenTLAbi::INFO_DATATYPE* type, void* data, size_t* size) const;
    GenTLAbi::GC_ERROR BufferId(uint32_t index, GenTLAbi::BUFFER_HANDLE* handle) const;
    GenTLAbi::GC_ERROR RegisterEvent(GenTLAbi::EVENT_HANDLE* handle);
    GenTLAbi::GC_ERROR UnregisterEvent();
    // The stream's buffer of that handle, or null.
    SoftBuffer* FindBuffer(void* handle) const;

private:
    enum HandlingMode : int64_t { kOldestFirst = 0, kNewestOnly = 1 };

    void Run();
    // The camera's settings for the next frame; false when it does not acquire.
    bool ReadCamera(ImageFormat& format, double& exposureUs, bool& singleFrame);
    void Deliver(const ImageFormat& format);
    bool IsQueued(SoftBuffer* buffer) const;
    uint64_t PayloadSize();

    SoftDevice& m_device;
    ModuleNodeMap m_nodeMap;
    std::unique_ptr<SoftPort> m_port;
    std::vector<std::unique_ptr<SoftBuffer>> m_buffers;  // in the order announced
    std::deque<SoftBuffer*> m_input;
    std::shared_ptr<DeliveryQueue> m_output = std::make_shared<DeliveryQueue>();
    std::unique_ptr<SoftEvent> m_event;

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_pacing;
    std::condition_variable m_wake;
    bool m_started = false;
    uint64_t m_toAcquire = 0;
    uint64_t m_acquired = 0;
    bool m_deliveredThisActivation = false;
    uint64_t m_frameId = 0;
    std::atomic<uint64_t> m_delivered{0};
    std::atomic<uint64_t> m_underruns{0};
    std::atomic<int64_t> m_handlingMode{kOldestFirst};
};

}  // namespace LxSoftProducer
