#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LxGevDeviceInfo;

namespace LxGevPortLib {

// Wire format of the GigE Vision control protocol: one UDP datagram per command and per
// acknowledge, an 8-byte header, every field big-endian.
namespace Gvcp {

constexpr uint16_t kDevicePort = 3956;
constexpr uint8_t kCommandKey = 0x42;
constexpr uint8_t kFlagAcknowledge = 0x01;
// Discovery only: a device whose address does not fit our subnet may answer by broadcast.
constexpr uint8_t kFlagAllowBroadcastAck = 0x10;
constexpr size_t kHeaderSize = 8;
// Datagrams stay within 576 bytes, which every IP host must take whole: 540 bytes of payload.
constexpr size_t kMaxPayload = 540;
constexpr size_t kMaxReadRegisters = kMaxPayload / 4;
constexpr size_t kMaxWriteRegisters = kMaxPayload / 8;
constexpr size_t kMaxMemoryBlock = kMaxPayload - 4;  // after the block's address
// The largest READMEM block a command can ask for: its acknowledge's 16-bit length field holds the
// block's address and bytes. A device may take more than kMaxMemoryBlock; none has to.
constexpr size_t kLargestMemoryBlock = (0xFFFF - 4) & ~size_t(3);
// What IPv4 and UDP put in front of a datagram's payload.
constexpr size_t kDatagramOverhead = 20 + 8;
constexpr size_t kDiscoveryAckSize = 248;

enum Message : uint16_t {
    DISCOVERY_CMD = 0x0002,
    DISCOVERY_ACK = 0x0003,
    READREG_CMD = 0x0080,
    READREG_ACK = 0x0081,
    WRITEREG_CMD = 0x0082,
    WRITEREG_ACK = 0x0083,
    READMEM_CMD = 0x0084,
    READMEM_ACK = 0x0085,
    WRITEMEM_CMD = 0x0086,
    WRITEMEM_ACK = 0x0087,
    PENDING_ACK = 0x0089,
};

enum Status : uint16_t {
    STATUS_SUCCESS = 0x0000,
    STATUS_NOT_IMPLEMENTED = 0x8001,
    STATUS_INVALID_PARAMETER = 0x8002,
    STATUS_INVALID_ADDRESS = 0x8003,
    STATUS_WRITE_PROTECT = 0x8004,
    STATUS_BAD_ALIGNMENT = 0x8005,
    STATUS_ACCESS_DENIED = 0x8006,
    STATUS_BUSY = 0x8007,
    STATUS_ERROR = 0x8FFF,
};

// Bootstrap registers every device has at fixed addresses.
namespace Register {
constexpr uint32_t kVersion = 0x0000;
constexpr uint32_t kDeviceMode = 0x0004;
constexpr uint32_t kMacHigh = 0x0008;
constexpr uint32_t kMacLow = 0x000C;
constexpr uint32_t kCurrentAddress = 0x0024;
constexpr uint32_t kManufacturerName = 0x0048;
constexpr uint32_t kModelName = 0x0068;
constexpr uint32_t kSerialNumber = 0x00D8;
constexpr uint32_t kUserDefinedName = 0x00E8;
constexpr uint32_t kFirstURL = 0x0200;
constexpr uint32_t kSecondURL = 0x0400;
constexpr uint32_t kURLSize = 512;
constexpr uint32_t kCapability = 0x0934;
constexpr uint32_t kHeartbeatTimeout = 0x0938;
constexpr uint32_t kConfiguration = 0x0954;
constexpr uint32_t kControlChannelPrivilege = 0x0A00;
}  // namespace Register

// Bits of the capability register (which optional commands the device knows).
namespace Capability {
constexpr uint32_t kConcatenation = 1u << 0;  // several registers in one READREG or WRITEREG
constexpr uint32_t kWriteMemory = 1u << 1;
constexpr uint32_t kPendingAck = 1u << 5;
}  // namespace Capability

// Bits of the configuration register.
namespace Configuration {
constexpr uint32_t kPendingAckEnable = 1u << 1;
}

// Values of the control channel privilege register.
namespace Privilege {
constexpr uint32_t kExclusive = 1u << 0;
constexpr uint32_t kControl = 1u << 1;
}  // namespace Privilege

inline uint16_t GetU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
inline uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}
inline void PutU16(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}
inline void PutU32(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}

// The command's name without its suffix ("READREG"), or "command 0x1234".
std::string MessageName(uint16_t message);
// "GEV_STATUS_INVALID_ADDRESS (0x8003)", or "status 0x8123" for a code without a name.
std::string DescribeStatus(uint16_t status);

// Commands, request id included (0 is not a valid id; the channel numbers them).
std::vector<uint8_t> ReadRegistersCommand(uint16_t requestId, const uint32_t* addresses, size_t count);
std::vector<uint8_t> WriteRegistersCommand(uint16_t requestId, const uint32_t* addresses,
                                           const uint32_t* values, size_t count);
std::vector<uint8_t> ReadMemoryCommand(uint16_t requestId, uint32_t address, uint16_t size);
std::vector<uint8_t> WriteMemoryCommand(uint16_t requestId, uint32_t address, const uint8_t* data,
                                        size_t size);
std::vector<uint8_t> DiscoveryCommand(uint16_t requestId, bool allowBroadcastAck);
// Renumbers a command built before.
void SetRequestId(std::vector<uint8_t>& command, uint16_t requestId);

// One acknowledge as received; payload points into the datagram.
struct Ack {
    uint16_t status = 0;
    uint16_t message = 0;
    uint16_t ackId = 0;
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0;
};

// Reads an acknowledge's header. False for a datagram shorter than the header or than the payload
// its header announces (bytes beyond the announced payload are padding and are ignored).
bool ParseAck(const uint8_t* data, size_t size, Ack& ack);

// What one datagram from the device means to the command in flight (requestId, answered by the
// acknowledge expectedAck, whose payload has at least successPayload bytes when its status is
// success): not an acknowledge at all, one of another command (stale), a pending acknowledge of
// this one, an acknowledge of this one that does not fit it, or its answer.
enum class Verdict { Unreadable, Stale, Pending, Unfit, Answer };
Verdict Classify(const uint8_t* data, size_t size, uint16_t requestId, uint16_t expectedAck,
                 size_t successPayload, Ack& ack);

// What a successful acknowledge of a command must carry; false when its payload is too short.
// READREG: one value per address; READMEM: the address, then the bytes.
bool ReadRegistersValues(const Ack& ack, size_t count, uint32_t* values);
bool ReadMemoryData(const Ack& ack, uint32_t address, size_t size, const uint8_t** data);
// The index field of a WRITEREG or WRITEMEM acknowledge: how many registers (or bytes) the
// device wrote before it stopped. None when the payload is missing.
bool WrittenCount(const Ack& ack, uint16_t& count);
// The device's estimate, in milliseconds, of when the answer to a pending command comes.
bool PendingMilliseconds(const Ack& ack, uint16_t& milliseconds);
// The device record of a DISCOVERY_ACK. Answers of older devices that stop early still give
// the fields they hold whole; false when not even the address is there.
bool ParseDiscoveryAck(const Ack& ack, LxGevDeviceInfo& info);

// "a.b.c.d" of an address in host order.
std::string AddressText(uint32_t address);

}  // namespace Gvcp
}  // namespace LxGevPortLib
