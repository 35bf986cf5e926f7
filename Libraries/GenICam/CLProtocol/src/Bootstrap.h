#pragma once

#include <cstdint>
#include <string>

#include "GenCPClient.h"

namespace CLProtocol {
namespace GenCP {

// The bootstrap registers every GenCP device has from address 0 on. Integers are big-endian
// like the rest of the serial protocol; texts are 64 bytes, zero-terminated unless full.
namespace Bootstrap {
constexpr uint64_t kGenCPVersion = 0x0000;
constexpr uint64_t kManufacturerName = 0x0004;
constexpr uint64_t kModelName = 0x0044;
constexpr uint64_t kFamilyName = 0x0084;
constexpr uint64_t kDeviceVersion = 0x00C4;
constexpr uint64_t kManufacturerInfo = 0x0104;
constexpr uint64_t kSerialNumber = 0x0144;
constexpr uint64_t kUserDefinedName = 0x0184;
constexpr uint64_t kDeviceCapability = 0x01C4;       // 8 bytes
constexpr uint64_t kMaxDeviceResponseTime = 0x01CC;  // 4 bytes, milliseconds
constexpr uint64_t kManifestTableAddress = 0x01D0;   // 8 bytes
constexpr uint64_t kSbrmAddress = 0x01D8;            // 8 bytes
constexpr size_t kTextSize = 64;

// Device capability bits.
constexpr uint64_t kCapabilityUserDefinedName = 1u << 0;
constexpr uint64_t kCapabilityStringEncodingMask = 0xFu << 4;  // 0 ASCII, 1 UTF-8, 2 UTF-16
constexpr uint64_t kCapabilityFamilyName = 1u << 8;
constexpr uint64_t kCapabilitySbrm = 1u << 9;
constexpr uint64_t kCapabilityWrittenLength = 1u << 11;

// At the SBRM address a Camera Link device keeps its baud-rate registers (the rates it supports
// at 0, the current one at 4); some devices add the largest command and acknowledge packets they
// handle (prefix included) where other GenCP transports keep theirs. Those two are optional: many
// devices have nothing there, or registers of their own.
constexpr uint64_t kSbrmMaxCommandTransfer = 0x0014;  // 4 bytes
constexpr uint64_t kSbrmMaxAckTransfer = 0x0018;      // 4 bytes
}  // namespace Bootstrap

// What a connection needs to know of a device from its bootstrap registers.
struct DeviceInfo {
    std::string manufacturerName;
    std::string modelName;
    std::string familyName;  // empty when the device has none
    std::string deviceVersion;
    std::string serialNumber;
    uint64_t capability = 0;
    // 0 when the device does not say.
    uint32_t maxResponseTimeMs = 0;
    uint32_t maxCommandTransfer = 0;
    uint32_t maxAckTransfer = 0;
};

uint64_t ReadRegister(Client& client, uint64_t address, size_t size);
// The register's value, or 0 when the device answers that the address does not exist.
uint64_t ReadOptionalRegister(Client& client, uint64_t address, size_t size);
// Reads the capability, the identity, the response time and the transfer lengths: what a
// connection needs, and nothing else, so that a device with a sparse bootstrap block connects.
// Registers beyond the identity that the device does not have count as not said.
DeviceInfo ReadDeviceInfo(Client& client);
// A text register's bytes as UTF-8: up to the first zero, trailing blanks removed.
std::string DecodeText(const uint8_t* bytes, size_t size, uint64_t capability);

}  // namespace GenCP
}  // namespace CLProtocol
