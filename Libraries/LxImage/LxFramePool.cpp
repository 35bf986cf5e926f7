#include "LxFramePool.h"

#include "FramePoolState.h"

LxFramePool::LxFramePool(size_t count, size_t capacity)
    : m_state(std::make_shared<LxImageLib::FramePoolState>(count, capacity)) {}

LxFramePool::~LxFramePool() = default;

std::shared_ptr<LxFrame> LxFramePool::Acquire() {
    return m_state->Acquire();
}

size_t LxFramePool::GetCount() const {
    return m_state->Count();
}

size_t LxFramePool::GetCapacity() const {
    return m_state->Capacity();
}

size_t LxFramePool::GetAvailable() const {
    return m_state->Available();
}
