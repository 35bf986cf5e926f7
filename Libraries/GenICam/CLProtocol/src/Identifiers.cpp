#include "Identifiers.h"

#include <cstdlib>

#include "BigEndian.h"
#include "Errors.h"
#include "SerialLine.h"

namespace CLProtocol {

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return fields;
        start = end + 1;
    }
}

std::string EscapeField(const std::string& value) {
    std::string text;
    for (unsigned char c : value) {
        if (c == '%' || c == '#' || c == '*' || c < 0x20 || c == 0x7F)
            text += Format("%%%02X", c);
        else
            text += static_cast<char>(c);
    }
    return text;
}

}  // namespace

PortId ParsePortId(const std::string& text) {
    PortId id;
    id.path = text;
    size_t at = text.rfind('@');
    if (at != std::string::npos && at + 1 < text.size() && text.find('/', at) == std::string::npos) {
        const std::string rate = text.substr(at + 1);
        char* end = nullptr;
        unsigned long value = std::strtoul(rate.c_str(), &end, 10);
        if (rate.find_first_not_of("0123456789") != std::string::npos || value > 0xFFFFFFFFul ||
            !SerialLine::IsSupportedBaudRate(static_cast<unsigned>(value)))
            Throw<GenICam::InvalidArgumentException>(Format(
                "Port identifier '%s': '%s' is not a supported baud rate", text.c_str(), rate.c_str()));
        id.path = text.substr(0, at);
        id.baudRate = static_cast<unsigned>(value);
    }
    if (id.path.empty())
        Throw<GenICam::InvalidArgumentException>(
            Format("Port identifier '%s' names no serial device", text.c_str()));
    return id;
}

std::string FormatDeviceId(const GenCP::DeviceInfo& info) {
    const std::string* fields[] = {&info.manufacturerName, &info.familyName, &info.modelName,
                                   &info.deviceVersion, &info.serialNumber};
    std::string id = kDeviceIdProtocol;
    for (const std::string* field : fields)
        id += "#" + EscapeField(*field);
    return id;
}

std::string DeviceIdTemplate() {
    std::string text = kDeviceIdProtocol;
    for (size_t i = 1; i < kDeviceIdFields; ++i)
        text += "#*";
    return text;
}

bool MatchesDeviceId(const std::string& deviceIdTemplate, const std::string& deviceId) {
    if (deviceIdTemplate.empty())
        return true;
    std::vector<std::string> wanted = Split(deviceIdTemplate, '#');
    if (wanted.size() != kDeviceIdFields || wanted[0] != kDeviceIdProtocol)
        Throw<GenICam::InvalidArgumentException>(Format("Device identifier '%s' is not of the form %s",
                                                        deviceIdTemplate.c_str(),
                                                        DeviceIdTemplate().c_str()));
    std::vector<std::string> actual = Split(deviceId, '#');
    if (actual.size() != kDeviceIdFields)
        return false;
    for (size_t i = 0; i < kDeviceIdFields; ++i)
        if (wanted[i] != "*" && wanted[i] != actual[i])
            return false;
    return true;
}

std::string ManifestEntry::Id() const {
    std::string type = (fileFormat & 0x3F) == 0 ? "XML"
                       : IsZipType()            ? "ZIP"
                                                : Format("TYPE%u", fileFormat & 0x3F);
    return Format("Manifest%u#%s#%u.%u.%u#%u.%u", index, type.c_str(), fileVersion >> 24,
                  (fileVersion >> 16) & 0xFF, fileVersion & 0xFFFF, fileFormat >> 24,
                  (fileFormat >> 16) & 0xFF);
}

namespace GenCP {

ManifestEntry DecodeManifestEntry(uint32_t index, const uint8_t* bytes) {
    ManifestEntry entry;
    entry.index = index;
    entry.fileVersion = static_cast<uint32_t>(GetBigEndian(bytes, 4));
    entry.fileFormat = static_cast<uint32_t>(GetBigEndian(bytes + 4, 4));
    entry.address = GetBigEndian(bytes + 8, 8);
    entry.size = GetBigEndian(bytes + 16, 8);
    return entry;
}

std::vector<ManifestEntry> ReadManifest(Client& client) {
    const uint64_t tableAddress = ReadRegister(client, Bootstrap::kManifestTableAddress, 8);
    if (tableAddress == 0)
        Throw<GenICam::RuntimeException>("The device has no manifest table (its address reads 0)");
    uint64_t count = ReadRegister(client, tableAddress, 8);
    if (count > kMaxManifestEntries)
        Throw<GenICam::RuntimeException>(Format(
            "The device's manifest table at 0x%llX claims %llu entries; no more than %llu are accepted",
            static_cast<unsigned long long>(tableAddress), static_cast<unsigned long long>(count),
            static_cast<unsigned long long>(kMaxManifestEntries)));
    std::vector<ManifestEntry> entries;
    uint8_t bytes[kManifestEntrySize];
    for (uint32_t i = 0; i < count; ++i) {
        client.ReadMemory(tableAddress + 8 + uint64_t(i) * kManifestEntrySize, bytes, sizeof bytes);
        entries.push_back(DecodeManifestEntry(i, bytes));
    }
    return entries;
}

}  // namespace GenCP

const ManifestEntry& FindManifestEntry(const std::vector<ManifestEntry>& entries, const std::string& xmlId) {
    for (const ManifestEntry& entry : entries) {
        const std::string id = entry.Id();
        if (xmlId == id || xmlId == id.substr(0, id.find('#')))
            return entry;
    }
    std::string offered;
    for (const ManifestEntry& entry : entries)
        offered += (offered.empty() ? "" : ", ") + entry.Id();
    Throw<GenICam::InvalidArgumentException>(Format("Unknown XML identifier '%s'; the device offers %s",
                                                    xmlId.c_str(),
                                                    offered.empty() ? "no description" : offered.c_str()));
}

}  // namespace CLProtocol
