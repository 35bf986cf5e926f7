#include "GenCPClient.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// The request id last sent on any line of this process. A device may take a command with the id
// of the one it got before as that command sent again, so a new connection goes on from here
// instead of starting at a fixed id; the first of a process starts anywhere.
std::atomic<uint16_t>& LastRequestId() {
    static std::atomic<uint16_t> last{
        static_cast<uint16_t>(Clock::now().time_since_epoch().count() ^ (uint64_t(::getpid()) << 4))};
    return last;
}

}  // namespace

Client::Piece Client::NextPiece(uint64_t address, size_t size, size_t maxChunk, bool aligned) {
    if (!aligned) {
        const size_t length = std::min(size, maxChunk);
        return {address, length, 0, length};
    }
    const uint64_t start = address & ~uint64_t(3);
    const uint64_t end = (address + size + 3) & ~uint64_t(3);
    const size_t length = static_cast<size_t>(std::min<uint64_t>(end - start, maxChunk));
    const size_t skip = static_cast<size_t>(address - start);
    return {start, length, skip, std::min(size, length - skip)};
}

Client::Client(ByteLine& line, std::string label)
    : m_line(line), m_label(std::move(label)), m_requestId(LastRequestId()) {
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
    LastRequestId() = m_requestId;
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
        const Piece piece = NextPiece(address, size, m_maxReadChunk, m_alignedAccess);
        uint16_t requestId = NextRequestId();
        Acknowledge ack =
            Transact("READMEM", piece.start, piece.length, kReadMemAck,
                     EncodeReadMem(requestId, piece.start, static_cast<uint16_t>(piece.length)), requestId);
        if (NeedsAlignment(ack.status))
            continue;
        if (mayBeAbsent && ack.status == kStatusInvalidAddress)
            return false;
        RaiseIfRefused("READMEM", piece.start, piece.length, requestId, ack.status);
        if (ack.scd.size() != piece.length)
            Throw<GenICam::RuntimeException>(Describe("READMEM", piece.start, piece.length, requestId) +
                                             Format(": the device answered %zu bytes", ack.scd.size()));
        const auto first = ack.scd.begin() + static_cast<std::ptrdiff_t>(piece.skip);
        std::copy(first, first + static_cast<std::ptrdiff_t>(piece.useful), buffer);
        buffer += piece.useful;
        address += piece.useful;
        size -= piece.useful;
    }
    return true;
}

void Client::WriteMemory(uint64_t address, const uint8_t* data, size_t size) {
    while (size > 0) {
        const Piece piece = NextPiece(address, size, m_maxWriteChunk, m_alignedAccess);
        bool written;
        if (piece.skip == 0 && piece.useful == piece.length) {
            written = WritePiece(piece.start, data, piece.length);
        } else {
            // The bytes of the words that the write covers only in part keep their values.
            std::vector<uint8_t> words(piece.length);
            if (piece.skip)
                ReadMemory(piece.start, words.data(), 4);
            if ((piece.skip + piece.useful) % 4 && !(piece.skip && piece.length == 4))
                ReadMemory(piece.start + piece.length - 4, &words[piece.length - 4], 4);
            std::copy(data, data + piece.useful, words.begin() + static_cast<std::ptrdiff_t>(piece.skip));
            written = WritePiece(piece.start, words.data(), piece.length);
        }
        if (!written)
            continue;
        data += piece.useful;
        address += piece.useful;
        size -= piece.useful;
    }
}

bool Client::WritePiece(uint64_t address, const uint8_t* data, size_t size) {
    uint16_t requestId = NextRequestId();
    Acknowledge ack = Transact("WRITEMEM", address, size, kWriteMemAck,
                               EncodeWriteMem(requestId, address, data, size), requestId);
    if (NeedsAlignment(ack.status))
        return false;
    RaiseIfRefused("WRITEMEM", address, size, requestId, ack.status);
    if (m_writtenLengthReported && ack.scd.size() >= 4) {
        size_t written = GetBigEndian16(ack.scd.data() + 2);
        if (written != size)
            Throw<GenICam::RuntimeException>(Describe("WRITEMEM", address, size, requestId) +
                                             Format(": the device wrote %zu bytes", written));
    }
    return true;
}

bool Client::NeedsAlignment(uint16_t status) {
    if (status != kStatusBadAlignment || m_alignedAccess)
        return false;
    m_alignedAccess = true;
    return true;
}

void Client::RaiseIfRefused(const char* what, uint64_t address, size_t size, uint16_t requestId,
                            uint16_t status) const {
    if (IsError(status))
        Throw<GenICam::RuntimeException>(Describe(what, address, size, requestId) + ": the device answered " +
                                         StatusText(status));
}

uint32_t Client::LineMs(size_t bytes) const {
    // A start bit, 8 data bits and a stop bit a byte.
    return m_baudRate ? static_cast<uint32_t>((uint64_t(bytes) * 10 * 1000 + m_baudRate - 1) / m_baudRate)
                      : 0;
}

std::string Client::Describe(const char* what, uint64_t address, size_t size, uint16_t requestId) const {
    std::string text =
        Format("GenCP %s of %zu bytes at 0x%llX", what, size, static_cast<unsigned long long>(address));
    if (!m_label.empty())
        text += " on '" + m_label + "'";
    return text + Format(" (request id %u)", requestId);
}

Acknowledge Client::Transact(const char* what, uint64_t address, size_t size, uint16_t expectedAck,
                             std::vector<uint8_t> command, uint16_t requestId) {
    auto describe = [&]() { return Describe(what, address, size, requestId); };
    // Whatever arrived before the command belongs to no command of ours.
    m_line.DiscardInput();
    m_parser.Reset();

    // The device answers once the command is in, and its answer takes its time on the line too.
    const size_t acknowledgeBytes = kHeaderSize + (expectedAck == kReadMemAck ? size : 4);
    uint32_t waitMs = 0;
    size_t lineBytes = 0;
    int pendingAcks = 0;
    size_t otherRequests = 0;
    uint16_t otherRequestId = 0;
    uint8_t chunk[4096];
    Acknowledge ack;
    // However long the device asks to wait, one request ends at the limit.
    const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(m_requestTimeLimitMs);
    // A command whose acknowledge does not come is sent once more, marked as sent again so that a
    // device that did carry it out answers as it did without doing it twice. An answer to either
    // is the answer: both carry the same request id.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1)
            SetCommandFlags(command, kFlagRequestAck | kFlagCommandResend);
        m_line.Send(command.data(), command.size());
        waitMs = m_answerTimeoutMs;
        lineBytes = command.size() + acknowledgeBytes;
        Clock::time_point deadline =
            Clock::now() + std::chrono::milliseconds(int64_t(waitMs) + LineMs(lineBytes));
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
                    ++pendingAcks;
                    uint32_t pendingMs =
                        ack.scd.size() >= kPendingAckScdSize ? GetBigEndian16(ack.scd.data() + 2) : 0;
                    waitMs = pendingMs ? pendingMs : m_answerTimeoutMs;
                    lineBytes = acknowledgeBytes;
                    deadline = Clock::now() + std::chrono::milliseconds(int64_t(waitMs) + LineMs(lineBytes));
                    continue;
                }
                if (ack.commandId != expectedAck && !IsError(ack.status))
                    Throw<GenICam::RuntimeException>(
                        describe() + Format(": the device answered with command id 0x%04X instead of 0x%04X",
                                            ack.commandId, expectedAck));
                return ack;
            }
            const Clock::time_point until = std::min(deadline, limit);
            const Clock::time_point now = Clock::now();
            if (now >= until)
                break;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
            size_t received =
                m_line.Receive(chunk, sizeof chunk, static_cast<int>(std::min<long long>(left, 60000)));
            if (received)
                m_parser.Feed(chunk, received);
        }
        if (Clock::now() >= limit)
            Throw<GenICam::TimeoutException>(
                describe() +
                Format(": no acknowledge when the request time limit of %u ms was up", m_requestTimeLimitMs) +
                (pendingAcks ? Format(" (after %d pending acknowledge(s))", pendingAcks) : std::string()));
    }

    std::string text = describe() + Format(": no acknowledge within %u ms", waitMs);
    if (m_baudRate)
        text += Format(" and %u ms for the %zu bytes on the line at %u baud", LineMs(lineBytes), lineBytes,
                       m_baudRate);
    text += ", sent twice";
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
