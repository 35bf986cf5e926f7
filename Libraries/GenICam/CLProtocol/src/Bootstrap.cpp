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

std::string ReadText(Client& client, uint64_t address, uint64_t capability) {
    uint8_t bytes[Bootstrap::kTextSize];
    client.ReadMemory(address, bytes, sizeof bytes);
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

DeviceInfo ReadDeviceInfo(Client& client) {
    namespace B = Bootstrap;
    DeviceInfo info;
    info.genCPVersion = static_cast<uint32_t>(ReadRegister(client, B::kGenCPVersion, 4));
    info.capability = ReadRegister(client, B::kDeviceCapability, 8);
    info.manufacturerName = ReadText(client, B::kManufacturerName, info.capability);
    info.modelName = ReadText(client, B::kModelName, info.capability);
    if (info.capability & B::kCapabilityFamilyName)
        info.familyName = ReadText(client, B::kFamilyName, info.capability);
    info.deviceVersion = ReadText(client, B::kDeviceVersion, info.capability);
    info.manufacturerInfo = ReadText(client, B::kManufacturerInfo, info.capability);
    info.serialNumber = ReadText(client, B::kSerialNumber, info.capability);
    if (info.capability & B::kCapabilityUserDefinedName)
        info.userDefinedName = ReadText(client, B::kUserDefinedName, info.capability);
    info.maxResponseTimeMs = static_cast<uint32_t>(ReadRegister(client, B::kMaxDeviceResponseTime, 4));
    info.manifestTableAddress = ReadRegister(client, B::kManifestTableAddress, 8);
    if (info.capability & B::kCapabilitySbrm) {
        info.sbrmAddress = ReadRegister(client, B::kSbrmAddress, 8);
        if (info.sbrmAddress) {
            info.maxCommandTransfer =
                static_cast<uint32_t>(ReadRegister(client, info.sbrmAddress + B::kSbrmMaxCommandTransfer, 4));
            info.maxAckTransfer =
                static_cast<uint32_t>(ReadRegister(client, info.sbrmAddress + B::kSbrmMaxAckTransfer, 4));
        }
    }
    return info;
}

}  // namespace GenCP
}  // namespace CLProtocol
