#pragma once

#include <cstddef>
#include <cstdint>

namespace LxGevStreamLib {

// Wire format of the GigE Vision streaming protocol: one UDP datagram per packet, a header of
// 8 bytes (16-bit block ids, 24-bit packet ids) or 20 bytes (extended ids: 64-bit block ids,
// 32-bit packet ids), big-endian fields. A block (frame) is a leader (packet 0), data packets
// (1 to n) and a trailer (n + 1).
namespace Gvsp {

constexpr size_t kHeaderSize = 8;
constexpr size_t kExtendedHeaderSize = 20;
// What the IP and UDP headers take of a stream channel's packet size.
constexpr size_t kIpUdpHeaders = 28;

enum Format : uint8_t { LEADER = 1, TRAILER = 2, PAYLOAD = 3, ALL_IN = 4 };

enum PayloadType : uint16_t {
    PAYLOAD_IMAGE = 0x0001,
    PAYLOAD_RAW_DATA = 0x0002,
    PAYLOAD_CHUNK_DATA = 0x0004,
    PAYLOAD_EXTENDED_CHUNK = 0x4000,  // bit: chunks follow the payload of the type
};

enum Status : uint16_t {
    STATUS_SUCCESS = 0x0000,
    STATUS_PACKET_RESEND = 0x0100,  // a resent packet, where extended ids have no flag for it
    STATUS_PACKET_UNAVAILABLE = 0x800C,
    STATUS_PACKET_NOT_YET_AVAILABLE = 0x8010,
    STATUS_PACKET_AND_PREV_REMOVED_FROM_MEMORY = 0x8011,
    STATUS_PACKET_REMOVED_FROM_MEMORY = 0x8012,
};

// Flags of an extended header.
constexpr uint16_t kFlagPacketResend = 0x0001;

// Fields as the headers on the wire have them: big-endian.
inline uint16_t GetU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
inline uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// One packet's header as received.
struct Header {
    uint16_t status = 0;
    uint64_t blockId = 0;
    uint32_t packetId = 0;
    uint8_t format = 0;
    bool extended = false;
    bool resent = false;  // the device marks it as sent again
    size_t size = 0;      // of the header
};

// False for a datagram too short for the header it announces, of a format this receiver does
// not take apart, or with block id 0 (never a valid block).
bool ParseHeader(const uint8_t* data, size_t size, Header& header);

// The leader of an image (payload type 1, with or without chunks).
struct ImageLeader {
    uint16_t payloadType = 0;
    uint64_t timestamp = 0;
    uint32_t pixelFormat = 0;
    uint32_t width = 0, height = 0, offsetX = 0, offsetY = 0;
    uint16_t paddingX = 0, paddingY = 0;
};
constexpr size_t kImageLeaderSize = 36;
// The payload type of any leader; false when it is too short for one. Image fields are filled
// for image payloads, the timestamp for every payload type that has one at the usual place.
bool ParseLeader(const uint8_t* payload, size_t size, ImageLeader& leader);
// Lines actually sent, from an image trailer (0 when the trailer does not tell).
uint32_t TrailerSizeY(const uint8_t* payload, size_t size);

// PACKETRESEND_CMD of the control protocol: asks for the packets first to last of a block again;
// the device does not acknowledge it. Returns the command's size (12 or 20 bytes of payload
// after the 8 of the header); buffer takes 28 bytes.
constexpr size_t kResendCommandCapacity = 28;
size_t ResendCommand(uint8_t* buffer, uint16_t requestId, uint16_t channel, uint64_t blockId, uint32_t first,
                     uint32_t last, bool extended);

// The next block id after this one: 16-bit ids go round from 65535 to 1.
uint64_t NextBlockId(uint64_t blockId, bool extended);
// How far id is after reference (negative before), for ids of the same kind; 16-bit ids are
// compared round their circle.
int64_t BlockDistance(uint64_t id, uint64_t reference, bool extended);

}  // namespace Gvsp

// Bootstrap registers of stream channel i (0x40 apart), and the device's registers around streaming.
namespace StreamRegister {
constexpr uint32_t kStreamChannelCount = 0x0904;
constexpr uint32_t kGvcpCapability = 0x0934;
constexpr uint32_t kTimestampFrequencyHigh = 0x093C;
constexpr uint32_t kTimestampFrequencyLow = 0x0940;
constexpr uint32_t kGvspConfiguration = 0x0960;
constexpr uint32_t Port(uint32_t channel) {
    return 0x0D00 + 0x40 * channel;
}
constexpr uint32_t PacketSize(uint32_t channel) {
    return 0x0D04 + 0x40 * channel;
}
constexpr uint32_t PacketDelay(uint32_t channel) {
    return 0x0D08 + 0x40 * channel;
}
constexpr uint32_t DestinationAddress(uint32_t channel) {
    return 0x0D18 + 0x40 * channel;
}
constexpr uint32_t SourcePort(uint32_t channel) {
    return 0x0D1C + 0x40 * channel;
}

constexpr uint32_t kCapabilityPacketResend = 1u << 2;
constexpr uint32_t kGvspExtendedIds = 1u << 30;  // of the GVSP configuration register
// Bits of the packet size register besides the size (the low 16 bits).
constexpr uint32_t kFireTestPacket = 1u << 31;
constexpr uint32_t kDoNotFragment = 1u << 30;
constexpr uint32_t kPacketSizeMask = 0xFFFF;
}  // namespace StreamRegister

}  // namespace LxGevStreamLib
