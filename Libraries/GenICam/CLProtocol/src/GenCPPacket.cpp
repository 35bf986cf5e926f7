#include "GenCPPacket.h"

#include <algorithm>
#include <cstring>

#include "BigEndian.h"
#include "Errors.h"

namespace CLProtocol {
namespace GenCP {

uint16_t Checksum(const uint8_t* data, size_t size) {
    uint64_t sum = 0;
    size_t even = size & ~static_cast<size_t>(1);
    for (size_t i = 0; i < even; i += 2)
        sum += static_cast<uint32_t>(data[i]) << 8 | data[i + 1];
    if (size & 1)
        sum += static_cast<uint32_t>(data[even]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

std::vector<uint8_t> EncodeCommand(uint16_t commandId, uint16_t requestId, const uint8_t* scd, size_t scdSize,
                                   uint16_t flags) {
    if (scdSize > kMaxScdSize)
        Throw<GenICam::InvalidArgumentException>(
            Format("A GenCP command carries at most %zu bytes, not %zu", kMaxScdSize, scdSize));
    std::vector<uint8_t> packet(kHeaderSize + scdSize);
    uint8_t* bytes = packet.data();
    PutBigEndian(bytes, 2, kPreamble);
    PutBigEndian(bytes + 6, 2, kControlChannel);
    PutBigEndian(bytes + 10, 2, commandId);
    PutBigEndian(bytes + 12, 2, scdSize);
    PutBigEndian(bytes + 14, 2, requestId);
    if (scdSize)
        std::memcpy(bytes + kHeaderSize, scd, scdSize);
    SetCommandFlags(packet, flags);
    return packet;
}

void SetCommandFlags(std::vector<uint8_t>& packet, uint16_t flags) {
    uint8_t* bytes = packet.data();
    PutBigEndian(bytes + 8, 2, flags);
    PutBigEndian(bytes + 2, 2, Checksum(bytes + 6, kHeaderSize - 6));
    PutBigEndian(bytes + 4, 2, Checksum(bytes + 6, packet.size() - 6));
}

std::vector<uint8_t> EncodeReadMem(uint16_t requestId, uint64_t address, uint16_t length) {
    uint8_t scd[kReadMemScdSize] = {};
    PutBigEndian(scd, 8, address);
    PutBigEndian(scd + 10, 2, length);
    return EncodeCommand(kReadMemCommand, requestId, scd, sizeof scd);
}

std::vector<uint8_t> EncodeWriteMem(uint16_t requestId, uint64_t address, const uint8_t* data, size_t size) {
    if (size > kMaxScdSize - kWriteMemAddressSize)
        Throw<GenICam::InvalidArgumentException>(Format("A GenCP write carries at most %zu bytes, not %zu",
                                                        kMaxScdSize - kWriteMemAddressSize, size));
    std::vector<uint8_t> scd(kWriteMemAddressSize + size);
    PutBigEndian(scd.data(), 8, address);
    if (size)
        std::memcpy(scd.data() + kWriteMemAddressSize, data, size);
    return EncodeCommand(kWriteMemCommand, requestId, scd.data(), scd.size());
}

AcknowledgeParser::AcknowledgeParser(size_t maxPacketSize)
    : m_maxPacketSize(std::min(std::max(maxPacketSize, kHeaderSize), kMaxPacketSize)) {}

void AcknowledgeParser::Feed(const uint8_t* data, size_t size) {
    // Compact before growing, so the buffer stays near one packet however long the line talks.
    if (m_start > 0 && (m_start >= m_buffer.size() / 2 || m_buffer.size() + size > m_buffer.capacity())) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    m_buffer.insert(m_buffer.end(), data, data + size);
}

void AcknowledgeParser::Reset() {
    m_buffer.clear();
    m_start = 0;
    m_droppedBytes = 0;
    m_badChecksums = 0;
    m_oversized = 0;
}

void AcknowledgeParser::Drop(size_t count) {
    m_start += count;
    m_droppedBytes += count;
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
}

size_t AcknowledgeParser::ExpectedBytes() const {
    if (HeldBytes() < kHeaderSize)
        return 0;
    return kHeaderSize + GetBigEndian16(m_buffer.data() + m_start + 12);
}

bool AcknowledgeParser::Next(Acknowledge& packet) {
    for (;;) {
        size_t held = HeldBytes();
        if (held == 0)
            return false;
        const uint8_t* bytes = m_buffer.data() + m_start;
        // Skip to the first byte that may begin a preamble.
        const uint8_t* first = static_cast<const uint8_t*>(std::memchr(bytes, kPreamble >> 8, held));
        if (!first) {
            Drop(held);
            return false;
        }
        if (first != bytes) {
            Drop(static_cast<size_t>(first - bytes));
            continue;
        }
        if (held < 2)
            return false;
        if (bytes[1] != (kPreamble & 0xFF)) {
            Drop(1);
            continue;
        }
        if (held < kHeaderSize)
            return false;
        if (Checksum(bytes + 6, kHeaderSize - 6) != GetBigEndian16(bytes + 2)) {
            ++m_badChecksums;
            Drop(1);
            continue;
        }
        size_t size = kHeaderSize + GetBigEndian16(bytes + 12);
        if (size > m_maxPacketSize) {
            ++m_oversized;
            Drop(1);
            continue;
        }
        if (held < size)
            return false;
        if (Checksum(bytes + 6, size - 6) != GetBigEndian16(bytes + 4)) {
            ++m_badChecksums;
            Drop(1);
            continue;
        }
        packet.channelId = GetBigEndian16(bytes + 6);
        packet.status = GetBigEndian16(bytes + 8);
        packet.commandId = GetBigEndian16(bytes + 10);
        packet.requestId = GetBigEndian16(bytes + 14);
        packet.scd.assign(bytes + kHeaderSize, bytes + size);
        m_start += size;
        if (m_start == m_buffer.size()) {
            m_buffer.clear();
            m_start = 0;
        }
        return true;
    }
}

}  // namespace GenCP
}  // namespace CLProtocol
