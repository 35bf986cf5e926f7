#include "Gvsp.h"

namespace LxGevStreamLib {
namespace Gvsp {

namespace {
uint64_t U64(const uint8_t* p) {
    return static_cast<uint64_t>(GetU32(p)) << 32 | GetU32(p + 4);
}
void Put16(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}
void Put32(uint8_t* p, uint32_t value) {
    Put16(p, static_cast<uint16_t>(value >> 16));
    Put16(p + 2, static_cast<uint16_t>(value));
}

constexpr uint8_t kExtendedIdBit = 0x80;
constexpr uint8_t kFormatMask = 0x0F;
constexpr uint64_t kStandardBlockIds = 65535;  // 1 to 65535; 0 is no block
}  // namespace

bool ParseHeader(const uint8_t* data, size_t size, Header& header) {
    if (size < kHeaderSize)
        return false;
    header.status = GetU16(data);
    header.extended = (data[4] & kExtendedIdBit) != 0;
    header.format = data[4] & kFormatMask;
    if (header.extended) {
        if (size < kExtendedHeaderSize)
            return false;
        header.blockId = U64(data + 8);
        header.packetId = GetU32(data + 16);
        header.resent = (GetU16(data + 2) & kFlagPacketResend) != 0;
        header.size = kExtendedHeaderSize;
    } else {
        header.blockId = GetU16(data + 2);
        header.packetId = GetU32(data + 4) & 0x00FFFFFF;
        header.resent = false;
        header.size = kHeaderSize;
    }
    header.resent = header.resent || header.status == STATUS_PACKET_RESEND;
    return header.blockId != 0 && header.format >= LEADER && header.format <= PAYLOAD;
}

bool ParseLeader(const uint8_t* payload, size_t size, ImageLeader& leader) {
    if (size < 4)
        return false;
    leader = ImageLeader();
    leader.payloadType = GetU16(payload + 2);
    if (size >= 12)
        leader.timestamp = U64(payload + 4);
    if ((leader.payloadType & ~PAYLOAD_EXTENDED_CHUNK) == PAYLOAD_IMAGE && size >= kImageLeaderSize) {
        leader.pixelFormat = GetU32(payload + 12);
        leader.width = GetU32(payload + 16);
        leader.height = GetU32(payload + 20);
        leader.offsetX = GetU32(payload + 24);
        leader.offsetY = GetU32(payload + 28);
        leader.paddingX = GetU16(payload + 32);
        leader.paddingY = GetU16(payload + 34);
    }
    return true;
}

uint32_t TrailerSizeY(const uint8_t* payload, size_t size) {
    if (size < 8 || (GetU16(payload + 2) & ~PAYLOAD_EXTENDED_CHUNK) != PAYLOAD_IMAGE)
        return 0;
    return GetU32(payload + 4);
}

size_t ResendCommand(uint8_t* buffer, uint16_t requestId, uint16_t channel, uint64_t blockId, uint32_t first,
                     uint32_t last, bool extended) {
    const uint16_t length = extended ? 20 : 12;
    buffer[0] = 0x42;
    buffer[1] = extended ? 0x10 : 0x00;  // no acknowledge; the flag for extended ids
    Put16(buffer + 2, 0x0040);
    Put16(buffer + 4, length);
    Put16(buffer + 6, requestId);
    uint8_t* payload = buffer + 8;
    Put16(payload, channel);
    if (extended) {
        Put16(payload + 2, 0);
        Put32(payload + 4, first);
        Put32(payload + 8, last);
        Put32(payload + 12, static_cast<uint32_t>(blockId >> 32));
        Put32(payload + 16, static_cast<uint32_t>(blockId));
    } else {
        Put16(payload + 2, static_cast<uint16_t>(blockId));
        Put32(payload + 4, first & 0x00FFFFFF);
        Put32(payload + 8, last & 0x00FFFFFF);
    }
    return 8 + length;
}

uint64_t NextBlockId(uint64_t blockId, bool extended) {
    if (extended)
        return blockId + 1 == 0 ? 1 : blockId + 1;
    return blockId >= kStandardBlockIds ? 1 : blockId + 1;
}

int64_t BlockDistance(uint64_t id, uint64_t reference, bool extended) {
    if (extended)
        return static_cast<int64_t>(id - reference);
    // Round the circle in unsigned arithmetic: a 64-bit id from a packet of the other kind
    // cannot overflow it.
    const int64_t ahead = static_cast<int64_t>(
        (id % kStandardBlockIds + kStandardBlockIds - reference % kStandardBlockIds) % kStandardBlockIds);
    return ahead > static_cast<int64_t>(kStandardBlockIds / 2)
               ? ahead - static_cast<int64_t>(kStandardBlockIds)
               : ahead;
}

}  // namespace Gvsp
}  // namespace LxGevStreamLib
