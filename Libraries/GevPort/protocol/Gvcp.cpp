#include "Gvcp.h"

#include <cstdio>
#include <cstring>

#include "LxGevDeviceInfo.h"

namespace LxGevPortLib {
namespace Gvcp {

namespace {

std::vector<uint8_t> Header(uint16_t message, uint16_t requestId, uint8_t flags, size_t payloadSize) {
    std::vector<uint8_t> packet(kHeaderSize + payloadSize);
    packet[0] = kCommandKey;
    packet[1] = flags;
    PutU16(&packet[2], message);
    PutU16(&packet[4], static_cast<uint16_t>(payloadSize));
    PutU16(&packet[6], requestId);
    return packet;
}

// A fixed-size text field: up to its first zero byte, or whole when it has none.
LxString Field(const Ack& ack, size_t offset, size_t size) {
    if (offset + size > ack.payloadSize)
        return LxString();
    const char* text = reinterpret_cast<const char*>(ack.payload + offset);
    return LxString(std::string(text, strnlen(text, size)));
}

bool Has(const Ack& ack, size_t offset, size_t size) {
    return offset + size <= ack.payloadSize;
}

}  // namespace

std::string MessageName(uint16_t message) {
    switch (message) {
        case DISCOVERY_CMD:
        case DISCOVERY_ACK:
            return "DISCOVERY";
        case READREG_CMD:
        case READREG_ACK:
            return "READREG";
        case WRITEREG_CMD:
        case WRITEREG_ACK:
            return "WRITEREG";
        case READMEM_CMD:
        case READMEM_ACK:
            return "READMEM";
        case WRITEMEM_CMD:
        case WRITEMEM_ACK:
            return "WRITEMEM";
        case PENDING_ACK:
            return "PENDING";
        default: {
            char text[24];
            std::snprintf(text, sizeof text, "command 0x%04X", message);
            return text;
        }
    }
}

std::string DescribeStatus(uint16_t status) {
    static const struct {
        uint16_t code;
        const char* name;
    } kNames[] = {
        {0x0000, "GEV_STATUS_SUCCESS"},
        {0x0100, "GEV_STATUS_PACKET_RESEND"},
        {0x8001, "GEV_STATUS_NOT_IMPLEMENTED"},
        {0x8002, "GEV_STATUS_INVALID_PARAMETER"},
        {0x8003, "GEV_STATUS_INVALID_ADDRESS"},
        {0x8004, "GEV_STATUS_WRITE_PROTECT"},
        {0x8005, "GEV_STATUS_BAD_ALIGNMENT"},
        {0x8006, "GEV_STATUS_ACCESS_DENIED"},
        {0x8007, "GEV_STATUS_BUSY"},
        {0x8008, "GEV_STATUS_LOCAL_PROBLEM"},
        {0x8009, "GEV_STATUS_MSG_MISMATCH"},
        {0x800A, "GEV_STATUS_INVALID_PROTOCOL"},
        {0x800B, "GEV_STATUS_NO_MSG"},
        {0x800C, "GEV_STATUS_PACKET_UNAVAILABLE"},
        {0x800D, "GEV_STATUS_DATA_OVERRUN"},
        {0x800E, "GEV_STATUS_INVALID_HEADER"},
        {0x800F, "GEV_STATUS_WRONG_CONFIG"},
        {0x8010, "GEV_STATUS_PACKET_NOT_YET_AVAILABLE"},
        {0x8011, "GEV_STATUS_PACKET_AND_PREV_REMOVED_FROM_MEMORY"},
        {0x8012, "GEV_STATUS_PACKET_REMOVED_FROM_MEMORY"},
        {0x8013, "GEV_STATUS_NO_REF_TIME"},
        {0x8014, "GEV_STATUS_PACKET_TEMPORARILY_UNAVAILABLE"},
        {0x8015, "GEV_STATUS_OVERFLOW"},
        {0x8016, "GEV_STATUS_ACTION_LATE"},
        {0x8017, "GEV_STATUS_LEADER_TRAILER_OVERFLOW"},
        {0x8FFF, "GEV_STATUS_ERROR"},
    };
    char text[64];
    for (const auto& entry : kNames)
        if (entry.code == status) {
            std::snprintf(text, sizeof text, "%s (0x%04X)", entry.name, status);
            return text;
        }
    std::snprintf(text, sizeof text, "status 0x%04X", status);
    return text;
}

std::vector<uint8_t> ReadRegistersCommand(uint16_t requestId, const uint32_t* addresses, size_t count) {
    std::vector<uint8_t> packet = Header(READREG_CMD, requestId, kFlagAcknowledge, 4 * count);
    for (size_t i = 0; i < count; ++i)
        PutU32(&packet[kHeaderSize + 4 * i], addresses[i]);
    return packet;
}

std::vector<uint8_t> WriteRegistersCommand(uint16_t requestId, const uint32_t* addresses,
                                           const uint32_t* values, size_t count) {
    std::vector<uint8_t> packet = Header(WRITEREG_CMD, requestId, kFlagAcknowledge, 8 * count);
    for (size_t i = 0; i < count; ++i) {
        PutU32(&packet[kHeaderSize + 8 * i], addresses[i]);
        PutU32(&packet[kHeaderSize + 8 * i + 4], values[i]);
    }
    return packet;
}

std::vector<uint8_t> ReadMemoryCommand(uint16_t requestId, uint32_t address, uint16_t size) {
    std::vector<uint8_t> packet = Header(READMEM_CMD, requestId, kFlagAcknowledge, 8);
    PutU32(&packet[kHeaderSize], address);
    PutU16(&packet[kHeaderSize + 6], size);
    return packet;
}

std::vector<uint8_t> WriteMemoryCommand(uint16_t requestId, uint32_t address, const uint8_t* data,
                                        size_t size) {
    std::vector<uint8_t> packet = Header(WRITEMEM_CMD, requestId, kFlagAcknowledge, 4 + size);
    PutU32(&packet[kHeaderSize], address);
    if (size)
        std::memcpy(&packet[kHeaderSize + 4], data, size);
    return packet;
}

std::vector<uint8_t> DiscoveryCommand(uint16_t requestId, bool allowBroadcastAck) {
    const uint8_t flags = kFlagAcknowledge | (allowBroadcastAck ? kFlagAllowBroadcastAck : 0);
    return Header(DISCOVERY_CMD, requestId, flags, 0);
}

void SetRequestId(std::vector<uint8_t>& command, uint16_t requestId) {
    if (command.size() >= kHeaderSize)
        PutU16(&command[6], requestId);
}

bool ParseAck(const uint8_t* data, size_t size, Ack& ack) {
    if (!data || size < kHeaderSize)
        return false;
    const size_t announced = GetU16(data + 4);
    if (kHeaderSize + announced > size)
        return false;
    ack.status = GetU16(data);
    ack.message = GetU16(data + 2);
    ack.ackId = GetU16(data + 6);
    ack.payload = data + kHeaderSize;
    ack.payloadSize = announced;
    return true;
}

Verdict Classify(const uint8_t* data, size_t size, uint16_t requestId, uint16_t expectedAck,
                 size_t successPayload, Ack& ack) {
    if (!ParseAck(data, size, ack))
        return Verdict::Unreadable;
    if (ack.ackId != requestId)
        return Verdict::Stale;
    if (ack.message == PENDING_ACK)
        return Verdict::Pending;
    if (ack.message != expectedAck || (ack.status == STATUS_SUCCESS && ack.payloadSize < successPayload))
        return Verdict::Unfit;
    return Verdict::Answer;
}

bool ReadRegistersValues(const Ack& ack, size_t count, uint32_t* values) {
    if (ack.payloadSize < 4 * count)
        return false;
    for (size_t i = 0; i < count; ++i)
        values[i] = GetU32(ack.payload + 4 * i);
    return true;
}

bool ReadMemoryData(const Ack& ack, uint32_t address, size_t size, const uint8_t** data) {
    if (ack.payloadSize < 4 + size || GetU32(ack.payload) != address)
        return false;
    *data = ack.payload + 4;
    return true;
}

bool WrittenCount(const Ack& ack, uint16_t& count) {
    if (ack.payloadSize < 4)
        return false;
    count = GetU16(ack.payload + 2);
    return true;
}

bool PendingMilliseconds(const Ack& ack, uint16_t& milliseconds) {
    if (ack.payloadSize < 4)
        return false;
    milliseconds = GetU16(ack.payload + 2);
    return true;
}

bool ParseDiscoveryAck(const Ack& ack, LxGevDeviceInfo& info) {
    if (!Has(ack, 36, 4))
        return false;
    info = LxGevDeviceInfo();
    const uint8_t* p = ack.payload;
    info.versionMajor = GetU16(p);
    info.versionMinor = GetU16(p + 2);
    info.deviceMode = GetU32(p + 4);
    char mac[18];
    std::snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", p[10], p[11], p[12], p[13], p[14], p[15]);
    info.macAddress = mac;
    info.address = AddressText(GetU32(p + 36));
    if (Has(ack, 52, 4))
        info.subnetMask = AddressText(GetU32(p + 52));
    if (Has(ack, 68, 4))
        info.defaultGateway = AddressText(GetU32(p + 68));
    info.vendorName = Field(ack, 72, 32);
    info.modelName = Field(ack, 104, 32);
    info.deviceVersion = Field(ack, 136, 32);
    info.manufacturerInfo = Field(ack, 168, 48);
    info.serialNumber = Field(ack, 216, 16);
    info.userDefinedName = Field(ack, 232, 16);
    return true;
}

std::string AddressText(uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF,
                  (address >> 8) & 0xFF, address & 0xFF);
    return text;
}

}  // namespace Gvcp
}  // namespace LxGevPortLib
