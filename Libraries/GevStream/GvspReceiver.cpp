#include "GvspReceiver.h"

#include <netinet/in.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace LxGevStreamLib {

namespace {
// Frames ahead of the newest one that a data packet may start (its leader lost); further ones
// are taken only from a leader after the stream was quiet, so that stray packets cannot throw
// the frames in progress out.
constexpr int64_t kFramesAhead = 64;
// Room for the packets of one batch, whatever the packet size.
constexpr size_t kScratchBytes = 1 << 20;
constexpr unsigned kMinBatch = 8, kMaxBatch = 64;
constexpr int kIdleWaitMs = 50;
constexpr size_t kJunkBytes = 65536;
}  // namespace

GvspReceiver::GvspReceiver() : m_queue(1), m_junk(kJunkBytes) {}

GvspReceiver::~GvspReceiver() {
    Close();
}

bool GvspReceiver::Open(uint32_t localAddress, int receiveBufferBytes, std::string& error) {
    if (!m_wake.IsValid()) {
        error = "Cannot create the stream's wake-up event";
        return false;
    }
    if (!m_socket.Open(localAddress, receiveBufferBytes)) {
        error = m_socket.Error();
        return false;
    }
    m_localAddress = localAddress;
    return true;
}

bool GvspReceiver::OpenRing(uint32_t cameraAddress, uint16_t sourcePort, int ringBytes, std::string& error) {
    if (!m_ring.Open(m_localAddress, m_socket.LocalPort(), cameraAddress, sourcePort, ringBytes, error))
        return false;
    if (!m_socket.DiscardAll()) {
        error = m_socket.Error();
        m_ring.Close();
        return false;
    }
    return true;
}

size_t GvspReceiver::PacketPayload(bool extended) const {
    const size_t header = extended ? Gvsp::kExtendedHeaderSize : Gvsp::kHeaderSize;
    const size_t packet = std::max<size_t>(m_settings.packetSize, Gvsp::kIpUdpHeaders + header + 4);
    return packet - Gvsp::kIpUdpHeaders - header;
}

bool GvspReceiver::Start(const ReceiverSettings& settings, std::string& error) {
    if (!Prepare(settings, error))
        return false;
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

bool GvspReceiver::Prepare(const ReceiverSettings& settings, std::string& error) {
    Stop();
    m_settings = settings;
    m_settings.bufferCount = std::max<size_t>(m_settings.bufferCount, 2);
    m_settings.framesInFlight =
        std::max<size_t>(1, std::min(m_settings.framesInFlight, m_settings.bufferCount - 1));
    m_extended = settings.extendedIds;
    // Every data packet's place must lie wholly inside a buffer, whatever kind of ids comes.
    const size_t payload = PacketPayload(false);
    const size_t capacity = std::max<size_t>((settings.bufferSize + payload - 1) / payload, 1) * payload;
    m_pool.reset(new LxFramePool(m_settings.bufferCount, capacity));
    if (m_pool->GetAvailable() != m_settings.bufferCount) {
        error = "Cannot allocate the stream's buffers";
        return false;
    }
    m_queue.SetCapacity(m_settings.bufferCount);
    m_assemblies.assign(m_settings.framesInFlight, FrameAssembly());
    m_byAge.reserve(m_assemblies.size());

    const unsigned batch = static_cast<unsigned>(std::min<size_t>(
        kMaxBatch, std::max<size_t>(kMinBatch, kScratchBytes / (payload + Gvsp::kHeaderSize))));
    m_scratchStride = payload + Gvsp::kExtendedHeaderSize;
    m_scratch.assign(batch * m_scratchStride, 0);
    m_slots.assign(batch, Slot());
    m_messages.assign(batch, mmsghdr());
    for (unsigned i = 0; i < batch; ++i) {
        msghdr& message = m_messages[i].msg_hdr;
        message.msg_name = &m_slots[i].source;
        message.msg_namelen = sizeof m_slots[i].source;
        message.msg_iov = m_slots[i].parts;
        message.msg_iovlen = 3;
    }
    m_sourcePort = settings.sourcePort;
    m_restricted = false;
    if (m_sourcePort && m_socket.RestrictTo(settings.cameraAddress, m_sourcePort))
        m_restricted = true;
    m_counters = ReceiverCounters();
    {
        std::lock_guard<std::mutex> lock(m_publishedMutex);
        m_published = ReceiverCounters();
        m_rate.Reset();
    }
    ForgetSequence(Clock::now());
    return true;
}

void GvspReceiver::Restart() {
    m_restart = true;
    m_wake.Signal();
}

void GvspReceiver::Stop() {
    if (!m_thread.joinable())
        return;
    m_stop = true;
    m_wake.Signal();
    m_thread.join();
    for (FrameAssembly& assembly : m_assemblies)
        assembly.End();
    m_standby.reset();
    m_inFlight = 0;
}

void GvspReceiver::Close() {
    Stop();
    m_queue.Close();
    m_ring.Close();
    m_socket.Close();
}

FrameQueue::Wait GvspReceiver::Pop(std::shared_ptr<LxFrame>& frame, uint32_t timeoutMilliseconds) {
    return m_queue.Pop(frame, timeoutMilliseconds);
}

void GvspReceiver::Interrupt() {
    m_interrupt.store(true);
    m_wake.Signal();
}

void GvspReceiver::Resume() {
    m_interrupt.store(false);
    m_queue.Resume();
}

ReceiverCounters GvspReceiver::Counters(double& framesPerSecond, double& bytesPerSecond) const {
    std::lock_guard<std::mutex> lock(m_publishedMutex);
    m_rate.Rates(Clock::now(), framesPerSecond, bytesPerSecond);
    return m_published;
}

void GvspReceiver::Publish(Clock::time_point) {
    std::lock_guard<std::mutex> lock(m_publishedMutex);
    m_published = m_counters;
}

void GvspReceiver::ForgetSequence(Clock::time_point now) {
    m_haveNewest = false;
    m_newestBlock = 0;
    m_finished.fill(0);
    m_finishedNext = 0;
    m_lastValid = now;
}

bool GvspReceiver::Finished(uint64_t blockId) const {
    return std::find(m_finished.begin(), m_finished.end(), blockId) != m_finished.end();
}

void GvspReceiver::MarkFinished(uint64_t blockId) {
    m_finished[m_finishedNext] = blockId;
    m_finishedNext = (m_finishedNext + 1) % m_finished.size();
}

void GvspReceiver::Run() {
    ::pthread_setname_np(::pthread_self(), "lx-gvsp");
    bool more = false;
    while (!m_stop.load(std::memory_order_relaxed)) {
        StreamSocket::Wait wait = StreamSocket::Wait::Readable;
        if (!more) {
            const int timeout = m_inFlight.load(std::memory_order_relaxed)
                                    ? static_cast<int>(std::max<uint32_t>(1, m_settings.resendTimeoutMs / 2))
                                    : kIdleWaitMs;
            wait = m_ring.IsOpen() ? m_ring.WaitReadable(timeout, m_wake.Descriptor())
                                   : m_socket.WaitReadable(timeout, m_wake.Descriptor());
            if (wait == StreamSocket::Wait::Woken)
                m_wake.Clear();
        }
        if (m_interrupt.exchange(false))
            m_queue.Interrupt();
        if (m_restart.exchange(false)) {
            const Clock::time_point now = Clock::now();
            DeliverAll(now);
            ForgetSequence(now);
        }
        if (wait != StreamSocket::Wait::Readable)
            more = false;
        else if (m_ring.IsOpen())
            more = TakeBatch(
                [this](mmsghdr* messages, unsigned count) { return m_ring.ReceiveBatch(messages, count); },
                Clock::now());
        else
            more = TakeBatch(
                [this](mmsghdr* messages, unsigned count) { return m_socket.ReceiveBatch(messages, count); },
                Clock::now());
        Tick(Clock::now());
    }
}

void GvspReceiver::Tick(Clock::time_point now) {
    Housekeeping(now);
    Publish(now);
}

FrameAssembly* GvspReceiver::Find(uint64_t blockId) {
    for (FrameAssembly& assembly : m_assemblies)
        if (assembly.IsActive() && assembly.BlockId() == blockId)
            return &assembly;
    return nullptr;
}

FrameAssembly* GvspReceiver::Newest() {
    return m_haveNewest ? Find(m_newestBlock) : nullptr;
}

void GvspReceiver::Aim(unsigned index, LxFrame* frame, uint64_t blockId, uint32_t packetId) {
    Slot& slot = m_slots[index];
    const size_t header = m_extended ? Gvsp::kExtendedHeaderSize : Gvsp::kHeaderSize;
    const size_t payload = PacketPayload(m_extended);
    uint8_t* scratch = &m_scratch[index * m_scratchStride];
    slot.frame = frame;
    slot.blockId = blockId;
    slot.packetId = packetId;
    if (frame) {
        slot.parts[0] = {slot.header, header};
        slot.parts[1] = {frame->Data() + static_cast<size_t>(packetId - 1) * payload, payload};
    } else {
        // Unpredicted packets arrive whole in the scratch.
        slot.parts[0] = {scratch, header};
        slot.parts[1] = {scratch + header, payload};
    }
    slot.parts[2] = {m_junk.data(), m_junk.size()};
    m_messages[index].msg_hdr.msg_namelen = sizeof slot.source;
    m_messages[index].msg_hdr.msg_flags = 0;
}

unsigned GvspReceiver::Predict() {
    const unsigned batch = static_cast<unsigned>(m_slots.size());
    unsigned index = 0;
    FrameAssembly* current = Newest();
    if (current) {
        LxFrame* frame = &current->Frame();
        const uint32_t last = current->LastDataPacket();
        for (uint32_t id = std::max<uint32_t>(current->HighestSeen() + 1, 1); index < batch && id <= last;
             ++id)
            Aim(index++, frame, current->BlockId(), id);
        if (index < batch && !current->HasTrailer())
            Aim(index++, nullptr, 0, 0);
    }
    // The next frame's leader, then its data into the standby buffer.
    if (index < batch)
        Aim(index++, nullptr, 0, 0);
    if (m_standby && m_haveNewest) {
        const uint64_t next = Gvsp::NextBlockId(m_newestBlock, m_extended);
        const size_t payload = PacketPayload(m_extended);
        const uint32_t last = static_cast<uint32_t>(m_standby->Capacity() / payload);
        const uint32_t guess = current ? std::min(current->LastDataPacket(), last) : last;
        for (uint32_t id = 1; index < batch && id <= guess; ++id)
            Aim(index++, m_standby.get(), next, id);
    }
    while (index < batch)
        Aim(index++, nullptr, 0, 0);
    return batch;
}

void GvspReceiver::Classify(unsigned index, size_t length) {
    Slot& slot = m_slots[index];
    slot.valid = false;
    const size_t expectedHeader = m_extended ? Gvsp::kExtendedHeaderSize : Gvsp::kHeaderSize;
    const size_t payloadRoom = PacketPayload(m_extended);
    uint8_t* scratch = &m_scratch[index * m_scratchStride];
    const uint8_t* head = slot.frame ? slot.header : scratch;
    if (length < Gvsp::kHeaderSize || length > expectedHeader + payloadRoom ||
        (m_messages[index].msg_hdr.msg_flags & MSG_TRUNC)) {
        ++m_counters.packetsIgnored;
        return;
    }
    const uint32_t address = ntohl(slot.source.sin_addr.s_addr);
    const uint16_t port = ntohs(slot.source.sin_port);
    if (address != m_settings.cameraAddress || (m_sourcePort && port != m_sourcePort)) {
        ++m_counters.packetsIgnored;
        return;
    }
    const bool extended = (head[4] & 0x80) != 0;
    const size_t headerSize = extended ? Gvsp::kExtendedHeaderSize : Gvsp::kHeaderSize;
    if (length < headerSize) {
        // Cut within its own header: what else the header's part holds is of an earlier datagram.
        ++m_counters.packetsReceived;
        ++m_counters.packetsIgnored;
        return;
    }
    const uint8_t* whole = slot.frame ? nullptr : scratch;
    if (slot.frame && headerSize != expectedHeader) {
        // The other kind of header: put the datagram together in the scratch. A short one ends
        // within the header's part.
        std::memmove(scratch, slot.header, std::min(length, expectedHeader));
        if (length > expectedHeader)
            std::memcpy(scratch + expectedHeader, slot.parts[1].iov_base, length - expectedHeader);
        whole = scratch;
    }
    Gvsp::Header& header = slot.parsed;
    const bool parsed =
        whole ? Gvsp::ParseHeader(whole, length, header) : Gvsp::ParseHeader(head, expectedHeader, header);
    ++m_counters.packetsReceived;
    if (!parsed) {
        ++m_counters.packetsIgnored;
        return;
    }
    if (!m_sourcePort) {
        // The camera does not tell its stream port: its first packet does, and the system keeps
        // every other source out from then on.
        m_sourcePort = port;
        m_restricted = m_socket.RestrictTo(address, port);
        if (m_ring.IsOpen())
            m_ring.RestrictTo(address, port);
    }
    slot.valid = true;
    slot.payloadSize = length - header.size;
    slot.payload = whole ? whole + header.size : static_cast<const uint8_t*>(slot.parts[1].iov_base);
    slot.inPlace = !whole && header.format == Gvsp::PAYLOAD && header.blockId == slot.blockId &&
                   header.packetId == slot.packetId;
    if (!whole && !slot.inPlace) {
        // Copied out before any packet of the batch is put in place over where this one landed.
        std::memcpy(scratch, slot.payload, slot.payloadSize);
        slot.payload = scratch;
    }
}

FrameAssembly* GvspReceiver::StartFrame(const Gvsp::Header& header, Clock::time_point now) {
    if (Finished(header.blockId)) {
        ++m_counters.packetsLate;
        return nullptr;
    }
    const bool quiet = now - m_lastValid > std::chrono::milliseconds(m_settings.frameTimeoutMs);
    int64_t ahead = 1;
    if (m_haveNewest && !quiet) {
        ahead = Gvsp::BlockDistance(header.blockId, m_newestBlock, header.extended);
        if (ahead <= 0) {
            ++m_counters.packetsLate;
            return nullptr;
        }
        if (ahead > kFramesAhead) {
            ++m_counters.packetsIgnored;
            return nullptr;
        }
        m_counters.framesLost += static_cast<uint64_t>(ahead - 1);
    } else if (m_haveNewest) {
        // A camera that was quiet for a while may have begun counting anew.
        DeliverAll(now);
        ForgetSequence(now);
    }
    FrameAssembly* free = nullptr;
    for (FrameAssembly& assembly : m_assemblies)
        if (!assembly.IsActive())
            free = &assembly;
    if (!free) {
        // The frame with the fewest packets makes room, the one quiet longest among equals.
        FrameAssembly* victim = &m_assemblies.front();
        for (FrameAssembly& assembly : m_assemblies)
            if (assembly.Received() < victim->Received() ||
                (assembly.Received() == victim->Received() && assembly.LastPacket() < victim->LastPacket()))
                victim = &assembly;
        Deliver(*victim, now);
        free = victim;
    }
    std::shared_ptr<LxFrame> frame = std::move(m_standby);
    if (!frame)
        frame = m_pool->Acquire();
    if (!frame && m_queue.DropOldest()) {
        ++m_counters.framesDropped;
        frame = m_pool->Acquire();
    }
    m_haveNewest = true;
    m_newestBlock = header.blockId;
    m_extended = header.extended;
    if (!frame) {
        // Every buffer is with the application.
        ++m_counters.framesLost;
        MarkFinished(header.blockId);
        return nullptr;
    }
    free->Begin(std::move(frame), header.blockId, header.extended, PacketPayload(header.extended), now);
    m_inFlight.fetch_add(1, std::memory_order_relaxed);
    m_standby = m_pool->Acquire();
    return free;
}

void GvspReceiver::Process(Slot& slot, Clock::time_point now) {
    const Gvsp::Header& header = slot.parsed;
    m_lastValid = now;
    FrameAssembly* assembly = Find(header.blockId);
    if (header.status & 0x8000) {
        // The camera cannot send what was asked for (it no longer has it): nothing to wait for.
        ++m_counters.packetsIgnored;
        return;
    }
    if (!assembly)
        assembly = StartFrame(header, now);
    if (!assembly)
        return;
    if (assembly->Extended() != header.extended) {
        ++m_counters.packetsIgnored;
        return;
    }
    const uint32_t id = header.packetId;
    const bool requested = assembly->WasRequested(id);
    bool accepted = false;
    switch (header.format) {
        case Gvsp::LEADER: {
            Gvsp::ImageLeader leader;
            if (id != 0 || !Gvsp::ParseLeader(slot.payload, slot.payloadSize, leader)) {
                ++m_counters.packetsIgnored;
                return;
            }
            accepted = assembly->Accept(0, false, 0, now);
            if (accepted)
                assembly->SetLeader(leader);
            break;
        }
        case Gvsp::TRAILER:
            if (id == 0 || id > assembly->MaxDataPacket() + 1 ||
                (assembly->HasTrailer() && id != assembly->LastDataPacket() + 1)) {
                ++m_counters.packetsIgnored;
                return;
            }
            accepted = assembly->Accept(id, false, 0, now);
            if (accepted)
                assembly->SetTrailer(id, Gvsp::TrailerSizeY(slot.payload, slot.payloadSize));
            break;
        case Gvsp::PAYLOAD: {
            const size_t payload = PacketPayload(header.extended);
            if (id == 0 || id > assembly->MaxDataPacket() || slot.payloadSize > payload ||
                (assembly->HasTrailer() && id > assembly->LastDataPacket())) {
                ++m_counters.packetsIgnored;
                return;
            }
            if (assembly->Has(id)) {
                ++m_counters.packetsDuplicate;
                return;
            }
            uint8_t* place = assembly->Frame().Data() + static_cast<size_t>(id - 1) * payload;
            if (!(slot.inPlace && slot.frame == &assembly->Frame()))
                std::memcpy(place, slot.payload, slot.payloadSize);
            accepted = assembly->Accept(id, true, slot.payloadSize, now);
            break;
        }
        default:
            return;
    }
    if (!accepted) {
        ++m_counters.packetsDuplicate;
        return;
    }
    if (header.resent || requested)
        ++m_counters.packetsResent;
    if (assembly->IsComplete())
        Deliver(*assembly, now);
}

void GvspReceiver::Deliver(FrameAssembly& assembly, Clock::time_point now) {
    const uint32_t missing = assembly.Finish();
    if (missing) {
        ++m_counters.framesIncomplete;
        m_counters.packetsMissing += missing;
    } else {
        ++m_counters.framesComplete;
    }
    const size_t bytes = assembly.Frame().Size();
    m_counters.bytesDelivered += bytes;
    {
        // Published before the frame is handed out, so that whoever takes it sees it counted.
        std::lock_guard<std::mutex> lock(m_publishedMutex);
        m_rate.Add(now, bytes);
        m_published = m_counters;
    }
    MarkFinished(assembly.BlockId());
    m_counters.framesDropped += m_queue.Push(assembly.FramePointer());
    assembly.End();
    m_inFlight.fetch_sub(1, std::memory_order_relaxed);
}

void GvspReceiver::SendResend(const FrameAssembly& assembly, uint32_t first, uint32_t last) {
    uint8_t command[Gvsp::kResendCommandCapacity];
    if (++m_requestId == 0)
        m_requestId = 1;
    const size_t size = Gvsp::ResendCommand(command, m_requestId, m_settings.channel, assembly.BlockId(),
                                            first, last, assembly.Extended());
    if (m_socket.SendTo(m_settings.cameraAddress, m_settings.controlPort, command, size)) {
        ++m_counters.resendRequests;
        m_counters.packetsRequested += last - first + 1;
    }
}

const std::vector<FrameAssembly*>& GvspReceiver::ByAge() {
    m_byAge.clear();
    for (FrameAssembly& assembly : m_assemblies)
        if (assembly.IsActive())
            m_byAge.push_back(&assembly);
    std::sort(m_byAge.begin(), m_byAge.end(), [this](const FrameAssembly* a, const FrameAssembly* b) {
        return Gvsp::BlockDistance(a->BlockId(), m_newestBlock, a->Extended()) <
               Gvsp::BlockDistance(b->BlockId(), m_newestBlock, b->Extended());
    });
    return m_byAge;
}

void GvspReceiver::DeliverAll(Clock::time_point now) {
    for (FrameAssembly* assembly : ByAge())
        Deliver(*assembly, now);
}

void GvspReceiver::Housekeeping(Clock::time_point now) {
    const auto resendTimeout = std::chrono::milliseconds(m_settings.resendTimeoutMs);
    const auto frameTimeout = std::chrono::milliseconds(m_settings.frameTimeoutMs);
    for (FrameAssembly* oldest : ByAge()) {
        FrameAssembly& assembly = *oldest;
        const bool newer =
            m_haveNewest && Gvsp::BlockDistance(m_newestBlock, assembly.BlockId(), assembly.Extended()) > 0;
        const auto quietFor = now - assembly.LastPacket();
        const uint32_t end = assembly.LastDataPacket() + 1;  // the trailer
        const uint32_t budget = static_cast<uint32_t>(
            std::max(1.0, std::ceil(m_settings.resendBudget * static_cast<double>(end + 1))));
        if (m_settings.resend) {
            // Gaps at once; the tail once the frame has gone quiet or the next one has begun.
            const uint32_t limit =
                assembly.HasTrailer() || newer || quietFor >= resendTimeout ? end : assembly.HighestSeen();
            assembly.Request(limit, m_settings.resendTries, budget, resendTimeout, now,
                             [&](uint32_t first, uint32_t last) { SendResend(assembly, first, last); });
        }
        if (quietFor >= frameTimeout) {
            Deliver(assembly, now);
            continue;
        }
        const bool hopeless = !m_settings.resend || !assembly.CanRequest(end, m_settings.resendTries, budget);
        const auto lastActivity = std::max(assembly.LastPacket(), assembly.LastRequest());
        if (hopeless && (newer || assembly.HasTrailer()) && now - lastActivity >= resendTimeout)
            Deliver(assembly, now);
    }
}

}  // namespace LxGevStreamLib
