#include "Bootstrap.h"

#include <vector>

#include "BigEndian.h"

namespace CLProtocol {
namespace GenCP {

namespace {

void AppendUtf8(std::string& text, uint32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string ReadText(Client& client, uint64_t address, uint64_t capability, bool optional = false) {
    uint8_t bytes[Bootstrap::kTextSize];
    if (!optional)
        client.ReadMemory(address, bytes, sizeof bytes);
    else if (!client.ReadMemoryIfPresent(address, bytes, sizeof bytes))
        return std::string();
    return DecodeText(bytes, sizeof bytes, capability);
}

}  // namespace

std::string DecodeText(const uint8_t* bytes, size_t size, uint64_t capability) {
    std::string text;
    if (((capability & Bootstrap::kCapabilityStringEncodingMask) >> 4) == 2) {
        // UTF-16 code units, big-endian like every other register; surrogates are not kept.
        for (size_t i = 0; i + 1 < size; i += 2) {
            uint32_t unit = GetBigEndian16(bytes + i);
            if (unit == 0)
                break;
            AppendUtf8(text, unit >= 0xD800 && unit < 0xE000 ? '?' : unit);
        }
    } else {
        size_t length = 0;
        while (length < size && bytes[length])
            ++length;
        text.assign(reinterpret_cast<const char*>(bytes), length);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

uint64_t ReadRegister(Client& client, uint64_t address, size_t size) {
    uint8_t bytes[8];
    client.ReadMemory(address, bytes, size);
    return GetBigEndian(bytes, size);
}

uint64_t ReadOptionalRegister(Client& client, uint64_t address, size_t size) {
    uint8_t bytes[8];
    return client.ReadMemoryIfPresent(address, bytes, size) ? GetBigEndian(bytes, size) : 0;
}

DeviceInfo ReadDeviceInfo(Client& client) {
    namespace B = Bootstrap;
    DeviceInfo info;
    info.capability = ReadRegister(client, B::kDeviceCapability, 8);
    info.manufacturerName = ReadText(client, B::kManufacturerName, info.capability);
    info.modelName = ReadText(client, B::kModelName, info.capability);
    // A device that claims a family name and has none has an empty one.
    if (info.capability & B::kCapabilityFamilyName)
        info.familyName = ReadText(client, B::kFamilyName, info.capability, true);
    info.deviceVersion = ReadText(client, B::kDeviceVersion, info.capability);
    info.serialNumber = ReadText(client, B::kSerialNumber, info.capability);
    info.maxResponseTimeMs =
        static_cast<uint32_t>(ReadOptionalRegister(client, B::kMaxDeviceResponseTime, 4));
    if (info.capability & B::kCapabilitySbrm) {
        const uint64_t sbrm = ReadOptionalRegister(client, B::kSbrmAddress, 8);
        if (sbrm) {
            info.maxCommandTransfer =
                static_cast<uint32_t>(ReadOptionalRegister(client, sbrm + B::kSbrmMaxCommandTransfer, 4));
            info.maxAckTransfer =
                static_cast<uint32_t>(ReadOptionalRegister(client, sbrm + B::kSbrmMaxAckTransfer, 4));
        }
    }
    return info;
}

}  // namespace GenCP
}  // namespace CLProtocol
