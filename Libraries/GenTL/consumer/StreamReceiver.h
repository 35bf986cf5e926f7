#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "LxFrame.h"
#include "LxFramePool.h"
#include "LxGenTLStream.h"
#include "LxResult.h"

namespace LxGenTLLib {

class ProducerSession;

// A buffer announced to the producer: its handle, and where its bytes are (ours, or the memory
// the producer allocated, as it said).
struct AnnouncedBuffer {
    void* handle = nullptr;
    uint8_t* memory = nullptr;
    size_t size = 0;
};

// The thread of a running stream: waits on the producer's new-buffer event, copies each filled
// buffer into a pooled frame, queues the buffer again at once and hands the frame to the queue
// Grab takes from, or to the callback. Shared with the thread, so that a thread that does not
// come back from the producer can be left behind without what it uses going away.
class StreamReceiver {
public:
    StreamReceiver(std::shared_ptr<ProducerSession> session, void* stream, void* event,
                   std::vector<AnnouncedBuffer> buffers, std::shared_ptr<LxFramePool> pool,
                   size_t queueCapacity);

    static void Start(const std::shared_ptr<StreamReceiver>& receiver);
    // Asks the thread to end (EventKill ends its wait) and waits up to timeoutMs for it; false
    // when it did not come back, in which case it is left running.
    bool Stop(uint32_t timeoutMs);

    enum class Wait { Frame, TimedOut, Interrupted };
    Wait Pop(std::shared_ptr<LxFrame>& frame, uint32_t timeoutMs, const std::atomic<bool>& interrupted);
    void SetCallback(LxGenTLStream::Callback callback);
    // The producer's failure seen since the last call, and forgets it.
    LxResult TakeFailure();
    LxGenTLStreamStatistics Statistics() const;
    size_t Queued() const;

private:
    void Run();
    void Receive(void* handle);
    void Fill(const AnnouncedBuffer& buffer, LxFrame& frame);
    void Requeue(void* handle);
    void Failed(const LxResult& failure);

    std::shared_ptr<ProducerSession> m_session;
    void* m_stream;
    void* m_event;
    std::vector<AnnouncedBuffer> m_buffers;
    std::shared_ptr<LxFramePool> m_pool;
    size_t m_capacity;

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_done = false;
    std::deque<std::shared_ptr<LxFrame>> m_frames;
    LxGenTLStream::Callback m_callback;
    LxResult m_failure;
    LxGenTLStreamStatistics m_statistics;
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
};

}  // namespace LxGenTLLib
