#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Gvsp.h"
#include "LxFrame.h"

namespace LxGevStreamLib {

// One frame being put together from its packets: which packets came, which were asked for again
// and when, and where the payload ends. Packet k of the data (k from 1) sits at (k - 1) times the
// payload per packet in the frame's buffer. The vectors keep their memory from frame to frame.
class FrameAssembly {
public:
    using Clock = std::chrono::steady_clock;

    // packetPayload: payload bytes of every data packet but the last.
    void Begin(std::shared_ptr<LxFrame> frame, uint64_t blockId, bool extended, size_t packetPayload,
               Clock::time_point now);
    void End();
    bool IsActive() const { return m_frame != nullptr; }
    uint64_t BlockId() const { return m_blockId; }
    bool Extended() const { return m_extended; }
    LxFrame& Frame() { return *m_frame; }
    const std::shared_ptr<LxFrame>& FramePointer() const { return m_frame; }

    // Data packets the buffer holds: ids beyond are refused.
    uint32_t MaxDataPacket() const { return m_maxDataPacket; }
    bool Has(uint32_t packetId) const { return packetId < m_state.size() && (m_state[packetId] & kReceived); }
    // Records a packet that came (with its payload bytes when it is a data packet); false when the
    // id is outside the frame or came already.
    bool Accept(uint32_t packetId, bool data, size_t payloadBytes, Clock::time_point now);
    bool WasRequested(uint32_t packetId) const {
        return packetId < m_state.size() && (m_state[packetId] & kTries);
    }

    void SetLeader(const Gvsp::ImageLeader& leader);
    // The trailer's packet id closes the frame: data packets are 1 to id - 1.
    void SetTrailer(uint32_t packetId, uint32_t sizeY);
    bool HasLeader() const { return Has(0); }
    bool HasTrailer() const { return m_lastDataPacket != 0 && Has(m_lastDataPacket + 1); }

    // The last data packet: as the trailer says, else as the leader's image lets guess, else as
    // far as the buffer goes.
    uint32_t LastDataPacket() const;
    uint32_t HighestSeen() const { return m_highestSeen; }
    bool IsComplete() const;

    // Packets worth asking for now: missing ones up to limit (inclusive) that were asked for fewer
    // than maxTries times and not within the last resendTimeout. Calls send(first, last) per run
    // of them, within the budget of packets; returns how many it asked for.
    template <class Send>
    uint32_t Request(uint32_t limit, uint32_t maxTries, uint32_t budget, Clock::duration resendTimeout,
                     Clock::time_point now, Send send);
    // Whether any packet up to limit is missing and may still be asked for.
    bool CanRequest(uint32_t limit, uint32_t maxTries, uint32_t budget) const;
    uint32_t Requested() const { return m_requested; }

    Clock::time_point FirstPacket() const { return m_first; }
    Clock::time_point LastPacket() const { return m_last; }
    Clock::time_point LastRequest() const { return m_lastRequest; }
    uint32_t Received() const { return m_receivedCount; }

    // Fills in the frame's size, status and missing ranges, zeroing the missing bytes; returns
    // the missing packets.
    uint32_t Finish();

private:
    static constexpr uint8_t kReceived = 0x80;
    static constexpr uint8_t kTries = 0x7F;

    size_t PayloadSize() const;
    uint32_t MillisecondsSinceBegin(Clock::time_point now) const;

    std::shared_ptr<LxFrame> m_frame;
    uint64_t m_blockId = 0;
    bool m_extended = false;
    size_t m_packetPayload = 0;
    uint32_t m_maxDataPacket = 0;
    uint32_t m_lastDataPacket = 0;  // from the trailer, 0 while unknown
    uint32_t m_guessedLastDataPacket = 0;
    uint32_t m_highestSeen = 0;
    uint32_t m_completeBelow = 0;  // every packet below has come
    uint32_t m_receivedCount = 0;
    uint32_t m_requested = 0;
    uint32_t m_highestData = 0;  // data packet, and its bytes
    size_t m_highestDataBytes = 0;
    uint32_t m_trailerSizeY = 0;
    Clock::time_point m_first, m_last, m_lastRequest;
    std::vector<uint8_t> m_state;         // per packet id: received bit, times asked for
    std::vector<uint32_t> m_requestedAt;  // per packet id: ms after Begin of the last request
};

template <class Send>
uint32_t FrameAssembly::Request(uint32_t limit, uint32_t maxTries, uint32_t budget,
                                Clock::duration resendTimeout, Clock::time_point now, Send send) {
    limit = std::min<uint32_t>(limit, static_cast<uint32_t>(m_state.size()) - 1);
    const uint32_t nowMs = MillisecondsSinceBegin(now);
    const uint32_t waitMs =
        static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(resendTimeout).count());
    uint32_t asked = 0;
    uint32_t runStart = 0;
    bool inRun = false;
    auto close = [&](uint32_t end) {
        if (inRun)
            send(runStart, end);
        inRun = false;
    };
    for (uint32_t id = m_completeBelow; id <= limit; ++id) {
        const uint8_t state = m_state[id];
        const bool due = !(state & kReceived) && (state & kTries) < maxTries &&
                         ((state & kTries) == 0 || nowMs - m_requestedAt[id] >= waitMs);
        if (!due || m_requested >= budget) {
            close(id - 1);
            if (m_requested >= budget)
                break;
            continue;
        }
        if (!inRun) {
            runStart = id;
            inRun = true;
        }
        m_state[id] = static_cast<uint8_t>(state + 1);
        m_requestedAt[id] = nowMs;
        ++m_requested;
        ++asked;
    }
    close(limit);
    if (asked)
        m_lastRequest = now;
    return asked;
}

}  // namespace LxGevStreamLib
