#include "DeliveryQueue.h"

#include <algorithm>
#include <chrono>

#include "LastError.h"
#include "SoftBuffer.h"

namespace LxSoftProducer {

using namespace GenTLAbi;

void DeliveryQueue::Push(SoftBuffer* buffer) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_buffers.push_back(buffer);
        ++m_fired;
    }
    m_changed.notify_one();
}

GC_ERROR DeliveryQueue::Wait(uint64_t timeoutMs, EVENT_NEW_BUFFER_DATA& data) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool endless = timeoutMs == GENTL_INFINITE;
    // A day stands for longer waits, which steady_clock arithmetic would overflow.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(std::min<uint64_t>(timeoutMs, 86400000ULL));
    for (;;) {
        if (m_closed)
            return Fail(GC_ERR_ABORT, "the event was unregistered or its stream closed");
        if (m_kills > 0) {
            --m_kills;
            return Fail(GC_ERR_ABORT, "the wait was ended by EventKill");
        }
        if (!m_buffers.empty()) {
            SoftBuffer* buffer = m_buffers.front();
            m_buffers.pop_front();
            data.BufferHandle = buffer->Handle();
            data.pUserPointer = buffer->User();
            return GC_ERR_SUCCESS;
        }
        if (endless)
            m_changed.wait(lock);
        else if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout && m_buffers.empty() &&
                 m_kills == 0 && !m_closed)
            return Fail(GC_ERR_TIMEOUT, "no buffer was filled within " + std::to_string(timeoutMs) + " ms");
    }
}

void DeliveryQueue::Kill() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_kills;
    }
    m_changed.notify_all();
}

void DeliveryQueue::Close() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
}

void DeliveryQueue::Reopen() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = false;
    m_kills = 0;
}

bool DeliveryQueue::Remove(SoftBuffer* buffer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = std::find(m_buffers.begin(), m_buffers.end(), buffer);
    if (found == m_buffers.end())
        return false;
    m_buffers.erase(found);
    return true;
}

bool DeliveryQueue::Contains(SoftBuffer* buffer) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::find(m_buffers.begin(), m_buffers.end(), buffer) != m_buffers.end();
}

std::vector<SoftBuffer*> DeliveryQueue::TakeAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<SoftBuffer*> taken(m_buffers.begin(), m_buffers.end());
    m_buffers.clear();
    return taken;
}

size_t DeliveryQueue::Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_buffers.size();
}

uint64_t DeliveryQueue::Fired() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fired;
}

}  // namespace LxSoftProducer
