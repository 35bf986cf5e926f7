#include "FrameAssembly.h"

#include <algorithm>
#include <cstring>

namespace LxGevStreamLib {

void FrameAssembly::Begin(std::shared_ptr<LxFrame> frame, uint64_t blockId, bool extended,
                          size_t packetPayload, Clock::time_point now) {
    m_frame = std::move(frame);
    m_blockId = blockId;
    m_extended = extended;
    m_packetPayload = packetPayload;
    m_maxDataPacket = static_cast<uint32_t>(m_frame->Capacity() / packetPayload);
    m_lastDataPacket = 0;
    m_guessedLastDataPacket = 0;
    m_highestSeen = 0;
    m_completeBelow = 0;
    m_receivedCount = 0;
    m_requested = 0;
    m_highestData = 0;
    m_highestDataBytes = 0;
    m_trailerSizeY = 0;
    m_first = m_last = m_lastRequest = now;
    // The leader, every data packet the buffer takes, the trailer.
    m_state.assign(m_maxDataPacket + 2, 0);
    m_requestedAt.resize(m_state.size());
    m_frame->frameId = blockId;
}

void FrameAssembly::End() {
    m_frame.reset();
}

uint32_t FrameAssembly::MillisecondsSinceBegin(Clock::time_point now) const {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now - m_first).count());
}

bool FrameAssembly::Accept(uint32_t packetId, bool data, size_t payloadBytes, Clock::time_point now) {
    if (packetId >= m_state.size() || (m_state[packetId] & kReceived))
        return false;
    m_state[packetId] |= kReceived;
    ++m_receivedCount;
    m_last = now;
    if (data && packetId > m_highestData) {
        m_highestData = packetId;
        m_highestDataBytes = payloadBytes;
    }
    m_highestSeen = std::max(m_highestSeen, packetId);
    while (m_completeBelow < m_state.size() && (m_state[m_completeBelow] & kReceived))
        ++m_completeBelow;
    return true;
}

void FrameAssembly::SetLeader(const Gvsp::ImageLeader& leader) {
    LxFrame& frame = *m_frame;
    frame.payloadType = leader.payloadType;
    frame.timestamp = leader.timestamp;
    frame.pixelFormat = leader.pixelFormat;
    frame.width = leader.width;
    frame.height = leader.height;
    frame.offsetX = leader.offsetX;
    frame.offsetY = leader.offsetY;
    frame.paddingX = leader.paddingX;
    frame.paddingY = leader.paddingY;
    // Chunks after an image make the payload longer than the image: only a plain image is guessed.
    if (leader.payloadType == Gvsp::PAYLOAD_IMAGE && frame.width && frame.height) {
        const size_t image = frame.ImageSize() + frame.paddingY;
        m_guessedLastDataPacket = static_cast<uint32_t>(
            std::min<size_t>((image + m_packetPayload - 1) / m_packetPayload, m_maxDataPacket));
    }
}

void FrameAssembly::SetTrailer(uint32_t packetId, uint32_t sizeY) {
    if (packetId >= 1)
        m_lastDataPacket = std::min(packetId - 1, m_maxDataPacket);
    m_trailerSizeY = sizeY;
}

uint32_t FrameAssembly::LastDataPacket() const {
    if (m_lastDataPacket)
        return m_lastDataPacket;
    if (m_guessedLastDataPacket)
        return std::max(m_guessedLastDataPacket, std::min(m_highestSeen, m_maxDataPacket));
    return m_maxDataPacket;
}

bool FrameAssembly::IsComplete() const {
    return m_lastDataPacket != 0 && m_completeBelow >= m_lastDataPacket + 2;
}

size_t FrameAssembly::PayloadSize() const {
    const uint32_t last = LastDataPacket();
    if (last == 0)
        return 0;
    const size_t before = static_cast<size_t>(last - 1) * m_packetPayload;
    if (m_highestData == last)
        return before + m_highestDataBytes;
    // The last packet never came: the image tells its size when it ends within that packet.
    const LxFrame& frame = *m_frame;
    const size_t image = frame.ImageSize() + frame.paddingY;
    if (frame.payloadType == Gvsp::PAYLOAD_IMAGE && image > before && image <= before + m_packetPayload)
        return image;
    return before + m_packetPayload;
}

uint32_t FrameAssembly::Finish() {
    LxFrame& frame = *m_frame;
    const uint32_t last = LastDataPacket();
    const size_t size = std::min(PayloadSize(), frame.Capacity());
    frame.SetSize(size);
    // Fewer lines than announced: the trailer says how many came.
    if (m_trailerSizeY && m_trailerSizeY < frame.height)
        frame.height = m_trailerSizeY;
    frame.missing.clear();
    uint32_t missing = 0;
    for (uint32_t id = 0; id <= last + 1; ++id) {
        if (Has(id))
            continue;
        ++missing;
        uint64_t offset = 0, bytes = 0;
        if (id >= 1 && id <= last) {
            offset = static_cast<uint64_t>(id - 1) * m_packetPayload;
            bytes = std::min<uint64_t>(m_packetPayload, size > offset ? size - offset : 0);
        } else if (id == last + 1) {
            offset = size;
        }
        if (bytes)
            std::memset(frame.Data() + offset, 0, bytes);
        if (!frame.missing.empty() && frame.missing.back().lastPacket + 1 == id) {
            frame.missing.back().lastPacket = id;
            frame.missing.back().size += bytes;
            continue;
        }
        LxMissingRange range;
        range.offset = offset;
        range.size = bytes;
        range.firstPacket = range.lastPacket = id;
        frame.missing.push_back(range);
    }
    frame.status = missing ? LxFrameStatus::Incomplete : LxFrameStatus::Complete;
    return missing;
}

bool FrameAssembly::CanRequest(uint32_t limit, uint32_t maxTries, uint32_t budget) const {
    if (m_requested >= budget)
        return false;
    limit = std::min<uint32_t>(limit, static_cast<uint32_t>(m_state.size()) - 1);
    for (uint32_t id = m_completeBelow; id <= limit; ++id)
        if (!(m_state[id] & kReceived) && (m_state[id] & kTries) < maxTries)
            return true;
    return false;
}

}  // namespace LxGevStreamLib
