#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "GenTLAbi.h"

namespace LxSoftProducer {

class SoftBuffer;

// A stream's output queue: the buffers filled and not yet handed to the consumer, oldest first,
// which the stream's new-buffer event hands out. Waits happen here, outside the producer's lock;
// a buffer taken out is the consumer's until it queues it again.
class DeliveryQueue {
public:
    // Adds a filled buffer and wakes a waiter.
    void Push(SoftBuffer* buffer);
    // The oldest buffer, waiting up to timeoutMs (GENTL_INFINITE: no end) for one: GC_ERR_TIMEOUT,
    // or GC_ERR_ABORT after Kill (one wait each) or once the queue is closed.
    GenTLAbi::GC_ERROR Wait(uint64_t timeoutMs, GenTLAbi::EVENT_NEW_BUFFER_DATA& data);
    // Ends one wait, the one under way or the next.
    void Kill();
    // Ends every wait for good: the stream or its event is gone.
    void Close();
    void Reopen();

    bool Remove(SoftBuffer* buffer);
    bool Contains(SoftBuffer* buffer) const;
    std::vector<SoftBuffer*> TakeAll();
    size_t Size() const;
    uint64_t Fired() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<SoftBuffer*> m_buffers;
    uint64_t m_kills = 0;
    uint64_t m_fired = 0;
    bool m_closed = false;
};

}  // namespace LxSoftProducer
