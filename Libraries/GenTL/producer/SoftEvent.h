#pragma once

#include <memory>

#include "DeliveryQueue.h"
#include "SoftModule.h"

namespace LxSoftProducer {

// The handle of a stream's registered new-buffer event, which waits on the stream's output
// queue. Unregistering destroys it, ending the waits under way.
class SoftEvent : public SoftModule {
public:
    explicit SoftEvent(std::shared_ptr<DeliveryQueue> queue)
        : SoftModule(Kind::Event), m_queue(std::move(queue)) {
        m_queue->Reopen();
    }
    ~SoftEvent() override { m_queue->Close(); }
    const std::shared_ptr<DeliveryQueue>& Queue() const { return m_queue; }

private:
    std::shared_ptr<DeliveryQueue> m_queue;
};

}  // namespace LxSoftProducer
