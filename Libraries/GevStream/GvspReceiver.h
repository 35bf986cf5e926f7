#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FrameAssembly.h"
#include "FrameQueue.h"
#include "Gvsp.h"
#include "LxFramePool.h"
#include "PacketRing.h"
#include "RateMeter.h"
#include "StreamSocket.h"
#include "WakeEvent.h"

namespace LxGevStreamLib {

// How a receiver takes a camera's stream apart and when it asks for packets again.
struct ReceiverSettings {
    uint32_t cameraAddress = 0;
    uint16_t controlPort = 3956;  // where resend requests go
    uint16_t sourcePort = 0;      // the camera's stream port; 0: that of its first packet
    uint16_t channel = 0;
    uint32_t packetSize = 1500;  // the channel's packet size, IP and UDP headers included
    bool extendedIds = false;    // the header the camera is expected to use (packets tell)
    bool resend = true;
    double resendBudget = 0.25;  // packets asked for at most, as a share of the frame's
    uint32_t resendTimeoutMs = 10;
    uint32_t resendTries = 3;
    uint32_t frameTimeoutMs = 200;
    size_t bufferCount = 8;
    size_t bufferSize = 0;  // bytes per frame
    size_t framesInFlight = 4;
};

struct ReceiverCounters {
    uint64_t framesComplete = 0;
    uint64_t framesIncomplete = 0;
    uint64_t framesLost = 0;
    uint64_t framesDropped = 0;
    uint64_t packetsReceived = 0;
    uint64_t packetsMissing = 0;
    uint64_t packetsResent = 0;
    uint64_t packetsDuplicate = 0;
    uint64_t packetsLate = 0;
    uint64_t packetsIgnored = 0;
    uint64_t resendRequests = 0;
    uint64_t packetsRequested = 0;
    uint64_t bytesDelivered = 0;
};

// The thread that receives one stream channel: it reads batches of packets straight into the
// buffers of the frames they belong to (predicting where the next packets go; only packets that
// come other than predicted are copied once more), asks for missing packets, gives frames up after
// their time-out, and queues finished frames.
class GvspReceiver {
public:
    using Clock = std::chrono::steady_clock;

    GvspReceiver();
    ~GvspReceiver();
    GvspReceiver(const GvspReceiver&) = delete;
    GvspReceiver& operator=(const GvspReceiver&) = delete;

    // The socket, bound on the local address; it may be used alone until Start.
    bool Open(uint32_t localAddress, int receiveBufferBytes, std::string& error);
    StreamSocket& Socket() { return m_socket; }
    // From now on datagrams come through a packet socket's ring of about ringBytes (the socket
    // keeps its port and sends the resend requests, and discards what comes to it); before
    // Start. False with the reason when the ring cannot be had: the socket is then as before.
    bool OpenRing(uint32_t cameraAddress, uint16_t sourcePort, int ringBytes, std::string& error);
    bool UsesRing() const { return m_ring.IsOpen(); }
    // Prepare, then the thread that receives.
    bool Start(const ReceiverSettings& settings, std::string& error);
    // Sets the receiver up for a stream (buffers, the batch of messages) without a thread, for
    // the rounds below.
    bool Prepare(const ReceiverSettings& settings, std::string& error);
    // One round of the thread: receive(messages, count) puts up to count datagrams into the
    // messages' buffers as recvmmsg does and returns how many; they are taken apart into their
    // frames at now. True when the batch was full (more may wait).
    template <class Receive>
    bool TakeBatch(Receive receive, Clock::time_point now);
    // What is due at now: resend requests, frames given up, the counts published.
    void Tick(Clock::time_point now);
    // The camera begins a new acquisition: block ids may start anew.
    void Restart();
    void Stop();
    void Close();
    bool IsRunning() const { return m_thread.joinable(); }

    FrameQueue::Wait Pop(std::shared_ptr<LxFrame>& frame, uint32_t timeoutMilliseconds);
    // Async-signal-safe: ends the waiting of Pop until Resume.
    void Interrupt();
    void Resume();
    size_t Queued() const { return m_queue.Size(); }

    ReceiverCounters Counters(double& framesPerSecond, double& bytesPerSecond) const;
    uint32_t FramesInFlight() const { return m_inFlight.load(); }

private:
    struct Slot {
        uint8_t header[Gvsp::kExtendedHeaderSize];
        iovec parts[3];
        sockaddr_in source;
        // Where it was predicted to go: a frame's buffer, or the slot's scratch (frame null).
        LxFrame* frame = nullptr;
        uint64_t blockId = 0;
        uint32_t packetId = 0;
        // As classified.
        bool valid = false;
        bool inPlace = false;
        Gvsp::Header parsed;
        const uint8_t* payload = nullptr;
        size_t payloadSize = 0;
    };

    void Run();
    unsigned Predict();
    void Aim(unsigned index, LxFrame* frame, uint64_t blockId, uint32_t packetId);
    void Classify(unsigned index, size_t length);
    void Process(Slot& slot, Clock::time_point now);
    FrameAssembly* Find(uint64_t blockId);
    FrameAssembly* Newest();
    FrameAssembly* StartFrame(const Gvsp::Header& header, Clock::time_point now);
    void Deliver(FrameAssembly& assembly, Clock::time_point now);
    // The frames in progress, oldest first: frames handed out together go in their order.
    const std::vector<FrameAssembly*>& ByAge();
    void DeliverAll(Clock::time_point now);
    void Housekeeping(Clock::time_point now);
    void SendResend(const FrameAssembly& assembly, uint32_t first, uint32_t last);
    void ForgetSequence(Clock::time_point now);
    bool Finished(uint64_t blockId) const;
    void MarkFinished(uint64_t blockId);
    size_t PacketPayload(bool extended) const;
    void Publish(Clock::time_point now);

    StreamSocket m_socket;
    PacketRing m_ring;
    uint32_t m_localAddress = 0;
    WakeEvent m_wake;
    ReceiverSettings m_settings;
    std::unique_ptr<LxFramePool> m_pool;
    FrameQueue m_queue;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_interrupt{false};
    std::atomic<bool> m_restart{false};
    std::atomic<uint32_t> m_inFlight{0};

    // The thread's own state.
    std::vector<Slot> m_slots;
    std::vector<mmsghdr> m_messages;
    std::vector<uint8_t> m_scratch;
    size_t m_scratchStride = 0;
    std::vector<uint8_t> m_junk;  // catches the bytes of packets longer than predicted
    std::vector<FrameAssembly> m_assemblies;
    std::vector<FrameAssembly*> m_byAge;
    std::shared_ptr<LxFrame> m_standby;  // the next frame's buffer, for the packets predicted into it
    bool m_extended = false;
    bool m_restricted = false;
    uint16_t m_sourcePort = 0;
    bool m_haveNewest = false;
    uint64_t m_newestBlock = 0;
    Clock::time_point m_lastValid;
    std::array<uint64_t, 64> m_finished{};
    size_t m_finishedNext = 0;
    uint16_t m_requestId = 0;
    ReceiverCounters m_counters;

    mutable std::mutex m_publishedMutex;
    ReceiverCounters m_published;
    RateMeter m_rate;
};

template <class Receive>
bool GvspReceiver::TakeBatch(Receive receive, Clock::time_point now) {
    const unsigned count = Predict();
    const int received = receive(m_messages.data(), count);
    if (received <= 0)
        return false;
    for (int i = 0; i < received; ++i)
        Classify(static_cast<unsigned>(i), m_messages[static_cast<size_t>(i)].msg_len);
    for (int i = 0; i < received; ++i)
        if (m_slots[static_cast<size_t>(i)].valid)
            Process(m_slots[static_cast<size_t>(i)], now);
    return static_cast<unsigned>(received) == count;
}

}  // namespace LxGevStreamLib
