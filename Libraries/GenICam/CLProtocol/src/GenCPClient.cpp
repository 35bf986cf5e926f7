#include "GenCPClient.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "BigEndian.h"
#include "Errors.h"
#include "GenCPStatus.h"

namespace CLProtocol {
namespace GenCP {

namespace {

using Clock = std::chrono::steady_clock;

// Without word-sized chunks a device that needs aligned access would refuse the second chunk.
size_t WholeWords(size_t size) {
    return size >= 4 ? size & ~static_cast<size_t>(3) : size;
}

// The smallest packets that still carry a word of data.
constexpr size_t kMinCommandPacket = kHeaderSize + kWriteMemAddressSize + 4;
constexpr size_t kMinAckPacket = kHeaderSize + 4;

// A device's own figure only makes packets smaller: where a Camera Link device keeps it, others
// keep registers of their own, and a serial line carries packets of 1 KB at most.
size_t PacketLimit(size_t said, size_t least) {
    return said == 0 ? Client::kDefaultMaxPacket : std::max(std::min(said, Client::kDefaultMaxPacket), least);
}

}  // namespace

Client::Client(ByteLine& line, std::string label) : m_line(line), m_label(std::move(label)) {
    SetMaxTransfer(kDefaultMaxPacket, kDefaultMaxPacket);
}

void Client::SetMaxTransfer(size_t commandPacket, size_t acknowledgePacket) {
    commandPacket = PacketLimit(commandPacket, kMinCommandPacket);
    acknowledgePacket = PacketLimit(acknowledgePacket, kMinAckPacket);
    m_maxReadChunk = WholeWords(acknowledgePacket - kHeaderSize);
    m_maxWriteChunk = WholeWords(commandPacket - kHeaderSize - kWriteMemAddressSize);
    m_maxAckPacket = acknowledgePacket;
    m_parser = AcknowledgeParser(acknowledgePacket);
}

uint16_t Client::NextRequestId() {
    if (++m_requestId == 0)
        ++m_requestId;
    return m_requestId;
}

void Client::ReadMemory(uint64_t address, uint8_t* buffer, size_t size) {
    Read(address, buffer, size, false);
}

bool Client::ReadMemoryIfPresent(uint64_t address, uint8_t* buffer, size_t size) {
    return Read(address, buffer, size, true);
}

bool Client::Read(uint64_t address, uint8_t* buffer, size_t size, bool mayBeAbsent) {
    while (size > 0) {
        size_t chunk = std::min(size, m_maxReadChunk);
        uint16_t requestId = NextRequestId();
        Acknowledge ack =
            Transact("READMEM", address, chunk, kReadMemAck,
                     EncodeReadMem(requestId, address, static_cast<uint16_t>(chunk)), requestId);
        if (mayBeAbsent && ack.status == kStatusInvalidAddress)
            return false;
        RaiseIfRefused("READMEM", address, chunk, requestId, ack.status);
        if (ack.scd.size() != chunk)
            Throw<GenICam::RuntimeException>(Describe("READMEM", address, chunk, requestId) +
                                             Format(": the device answered %zu bytes", ack.scd.size()));
        std::copy(ack.scd.begin(), ack.scd.end(), buffer);
        buffer += chunk;
        address += chunk;
        size -= chunk;
    }
    return true;
}

void Client::WriteMemory(uint64_t address, const uint8_t* data, size_t size) {
    while (size > 0) {
        size_t chunk = std::min(size, m_maxWriteChunk);
        uint16_t requestId = NextRequestId();
        Acknowledge ack = Transact("WRITEMEM", address, chunk, kWriteMemAck,
                                   EncodeWriteMem(requestId, address, data, chunk), requestId);
        RaiseIfRefused("WRITEMEM", address, chunk, requestId, ack.status);
        if (m_writtenLengthReported && ack.scd.size() >= 4) {
            size_t written = GetBigEndian16(ack.scd.data() + 2);
            if (written != chunk)
                Throw<GenICam::RuntimeException>(Describe("WRITEMEM", address, chunk, requestId) +
                                                 Format(": the device wrote %zu bytes", written));
        }
        data += chunk;
        address += chunk;
        size -= chunk;
    }
}

void Client::RaiseIfRefused(const char* what, uint64_t address, size_t size, uint16_t requestId,
                            uint16_t status) const {
    if (IsError(status))
        Throw<GenICam::RuntimeException>(Describe(what, address, size, requestId) + ": the device answered " +
                                         StatusText(status));
}

std::string Client::Describe(const char* what, uint64_t address, size_t size, uint16_t requestId) const {
    std::string text =
        Format("GenCP %s of %zu bytes at 0x%llX", what, size, static_cast<unsigned long long>(address));
    if (!m_label.empty())
        text += " on '" + m_label + "'";
    return text + Format(" (request id %u)", requestId);
}

Acknowledge Client::Transact(const char* what, uint64_t address, size_t size, uint16_t expectedAck,
                             const std::vector<uint8_t>& command, uint16_t requestId) {
    auto describe = [&]() { return Describe(what, address, size, requestId); };
    // Whatever arrived before the command belongs to no command of ours.
    m_line.DiscardInput();
    m_parser.Reset();
    m_line.Send(command.data(), command.size());

    uint32_t waitMs = m_answerTimeoutMs;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    int pendingAcks = 0;
    size_t otherRequests = 0;
    uint16_t otherRequestId = 0;
    uint8_t chunk[4096];
    Acknowledge ack;
    for (;;) {
        while (m_parser.Next(ack)) {
            // Events and other channels are not answers; neither is a late answer to an earlier
            // command.
            if (ack.channelId != kControlChannel || (ack.commandId & 1) == 0)
                continue;
            if (ack.requestId != requestId) {
                ++otherRequests;
                otherRequestId = ack.requestId;
                continue;
            }
            if (ack.commandId == kPendingAck) {
                if (++pendingAcks > kMaxPendingAcks)
                    Throw<GenICam::TimeoutException>(
                        describe() +
                        Format(": the device sent more than %d pending acknowledges", kMaxPendingAcks));
                uint32_t pendingMs =
                    ack.scd.size() >= kPendingAckScdSize ? GetBigEndian16(ack.scd.data() + 2) : 0;
                waitMs = pendingMs ? pendingMs : m_answerTimeoutMs;
                deadline = Clock::now() + std::chrono::milliseconds(waitMs);
                continue;
            }
            if (ack.commandId != expectedAck && !IsError(ack.status))
                Throw<GenICam::RuntimeException>(
                    describe() + Format(": the device answered with command id 0x%04X instead of 0x%04X",
                                        ack.commandId, expectedAck));
            return ack;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        size_t received =
            m_line.Receive(chunk, sizeof chunk, static_cast<int>(std::min<long long>(left, 60000)));
        if (received)
            m_parser.Feed(chunk, received);
    }

    std::string text = describe() + Format(": no acknowledge within %u ms", waitMs);
    if (otherRequests)
        text +=
            Format("; %zu acknowledge(s) for another request id (last %u)", otherRequests, otherRequestId);
    if (m_parser.BadChecksums())
        text += Format("; %zu packet(s) with a wrong checksum", m_parser.BadChecksums());
    if (m_parser.OversizedHeaders())
        text += Format("; %zu header(s) announcing more than %zu bytes", m_parser.OversizedHeaders(),
                       m_maxAckPacket);
    if (m_parser.ExpectedBytes())
        text += Format("; an incomplete packet of %zu of %zu bytes", m_parser.HeldBytes(),
                       m_parser.ExpectedBytes());
    else if (m_parser.HeldBytes())
        text += Format("; an incomplete packet header of %zu bytes", m_parser.HeldBytes());
    if (m_parser.DroppedBytes())
        text += Format("; %zu byte(s) that were no valid packet", m_parser.DroppedBytes());
    Throw<GenICam::TimeoutException>(text);
}

}  // namespace GenCP
}  // namespace CLProtocol
