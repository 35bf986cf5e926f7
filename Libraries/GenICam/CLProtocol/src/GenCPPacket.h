#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace CLProtocol {
namespace GenCP {

// A packet on the serial line: prefix (preamble, CCD checksum, SCD checksum, channel id), the
// common command data (flags or status, command id, SCD length, request id) and the specific
// command data. Every field is big-endian.
constexpr uint16_t kPreamble = 0x0100;
constexpr size_t kPrefixSize = 8;
constexpr size_t kHeaderSize = 16;  // prefix and common command data
constexpr size_t kMaxScdSize = 0xFFFF;
constexpr size_t kMaxPacketSize = kHeaderSize + kMaxScdSize;
constexpr uint16_t kControlChannel = 0;

constexpr uint16_t kFlagRequestAck = 0x4000;
constexpr uint16_t kFlagCommandResend = 0x8000;

constexpr uint16_t kReadMemCommand = 0x0800;
constexpr uint16_t kReadMemAck = 0x0801;
constexpr uint16_t kWriteMemCommand = 0x0802;
constexpr uint16_t kWriteMemAck = 0x0803;
constexpr uint16_t kPendingAck = 0x0805;
constexpr uint16_t kEventCommand = 0x0C00;
constexpr uint16_t kEventAck = 0x0C01;

// SCD sizes: READMEM_CMD address, reserved and length; WRITEMEM_CMD address before the data;
// PENDING_ACK reserved and time-out.
constexpr size_t kReadMemScdSize = 12;
constexpr size_t kWriteMemAddressSize = 8;
constexpr size_t kPendingAckScdSize = 4;

// The packet checksum: the one's complement of the one's complement sum of the bytes taken as
// big-endian 16-bit words (an odd last byte is the high half of a word). The CCD checksum covers
// the channel id and the common command data; the SCD checksum the channel id to the packet end.
uint16_t Checksum(const uint8_t* data, size_t size);

// A whole command packet with both checksums. The SCD must fit its 16-bit length.
std::vector<uint8_t> EncodeCommand(uint16_t commandId, uint16_t requestId, const uint8_t* scd, size_t scdSize,
                                   uint16_t flags = kFlagRequestAck);
// Gives a command packet other flags, its checksums made anew.
void SetCommandFlags(std::vector<uint8_t>& packet, uint16_t flags);
std::vector<uint8_t> EncodeReadMem(uint16_t requestId, uint64_t address, uint16_t length);
std::vector<uint8_t> EncodeWriteMem(uint16_t requestId, uint64_t address, const uint8_t* data, size_t size);

// An acknowledge (or any packet) taken from the line with valid checksums.
struct Acknowledge {
    uint16_t channelId = 0;
    uint16_t status = 0;
    uint16_t commandId = 0;
    uint16_t requestId = 0;
    std::vector<uint8_t> scd;
};

// Cuts packets out of the bytes received. Bytes that cannot begin a packet (no preamble, a
// header whose checksum fails, a length beyond the largest packet accepted) are dropped one run
// at a time, so a packet that follows garbage is still found. Between calls it holds less than
// one largest packet plus the bytes of the last Feed.
class AcknowledgeParser {
public:
    explicit AcknowledgeParser(size_t maxPacketSize = kMaxPacketSize);

    void Feed(const uint8_t* data, size_t size);
    // Takes the next packet with valid checksums; false when the bytes held are not one yet.
    bool Next(Acknowledge& packet);
    void Reset();

    // What the bytes held so far are: the start of a packet with this many bytes held, and the
    // packet's whole size once its header is known (else 0).
    size_t HeldBytes() const { return m_buffer.size() - m_start; }
    size_t ExpectedBytes() const;

    // What was dropped since the last Reset.
    size_t DroppedBytes() const { return m_droppedBytes; }
    size_t BadChecksums() const { return m_badChecksums; }
    size_t OversizedHeaders() const { return m_oversized; }

private:
    void Drop(size_t count);

    size_t m_maxPacketSize;
    std::vector<uint8_t> m_buffer;
    size_t m_start = 0;
    size_t m_droppedBytes = 0;
    size_t m_badChecksums = 0;
    size_t m_oversized = 0;
};

}  // namespace GenCP
}  // namespace CLProtocol
