#include "FramePoolState.h"

namespace LxImageLib {

FramePoolState::FramePoolState(size_t count, size_t capacity) : m_count(count), m_capacity(capacity) {
    m_home.reserve(count);
    for (size_t i = 0; i < count; ++i)
        m_home.emplace_back(new LxFrame(capacity));
}

std::shared_ptr<LxFrame> FramePoolState::Acquire() {
    std::unique_ptr<LxFrame> frame;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_home.empty())
            return nullptr;
        frame = std::move(m_home.back());
        m_home.pop_back();
    }
    frame->Reset();
    // The frame keeps the state alive until it is back home.
    std::shared_ptr<FramePoolState> self = shared_from_this();
    return std::shared_ptr<LxFrame>(frame.release(), [self](LxFrame* lent) { self->Return(lent); });
}

size_t FramePoolState::Available() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_home.size();
}

void FramePoolState::Return(LxFrame* frame) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_home.emplace_back(frame);
}

}  // namespace LxImageLib
