#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Bootstrap.h"

namespace CLProtocol {

// Port identifiers: a serial device path, optionally followed by "@" and a baud rate
// ("/dev/ttyUSB0", "/dev/ttyS1@115200"); without one the line runs at 9600 baud, the rate every
// Camera Link camera starts with.
struct PortId {
    std::string path;
    unsigned baudRate = 9600;
};
// Raises InvalidArgumentException for an empty path or a baud rate the line cannot run at.
PortId ParsePortId(const std::string& text);

// Device identifiers: "GenCP#<manufacturer>#<family>#<model>#<device version>#<serial number>"
// from the bootstrap registers, each field with '%', '#', '*' and control bytes written as %XX.
// A device identifier template has the same six fields, any of them "*" for "whatever the device
// says"; the first is always "GenCP".
const char* const kDeviceIdProtocol = "GenCP";
const size_t kDeviceIdFields = 6;
std::string FormatDeviceId(const GenCP::DeviceInfo& info);
std::string DeviceIdTemplate();
// Whether the identifier fits the template (or the identifier itself); an empty template fits
// every device. Raises InvalidArgumentException for a template that is not of that form.
bool MatchesDeviceId(const std::string& deviceIdTemplate, const std::string& deviceId);

// One description a device lists in its manifest table.
struct ManifestEntry {
    uint32_t index = 0;
    uint32_t fileVersion = 0;  // major in bits 24-31, minor 16-23, subminor 0-15
    uint32_t fileFormat = 0;   // type in bits 0-5 (0 plain XML, 1 zip), schema major 24-31, minor 16-23
    uint64_t address = 0;
    uint64_t size = 0;

    bool IsZipType() const { return (fileFormat & 0x3F) == 1; }
    // "Manifest<index>#<XML|ZIP>#<major>.<minor>.<subminor>#<schema major>.<schema minor>", for
    // example "Manifest1#ZIP#1.2.0#1.1".
    std::string Id() const;
};

namespace GenCP {
// The manifest at the address its bootstrap register gives, read when it is asked for: an 8-byte
// entry count, then 64 bytes per entry.
constexpr size_t kManifestEntrySize = 64;
// More entries than this are no manifest but a register that reads wrong.
constexpr uint64_t kMaxManifestEntries = 256;
std::vector<ManifestEntry> ReadManifest(Client& client);
ManifestEntry DecodeManifestEntry(uint32_t index, const uint8_t* bytes);
}  // namespace GenCP

// The entry an XML identifier names: its full form as listed, or just its "Manifest<index>" field.
// Raises InvalidArgumentException naming what the device offers when none fits.
const ManifestEntry& FindManifestEntry(const std::vector<ManifestEntry>& entries, const std::string& xmlId);

}  // namespace CLProtocol
