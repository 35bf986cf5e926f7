#include "CLProtocol/CLPort.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "Bootstrap.h"
#include "Errors.h"
#include "GenApi/NodeMapFactory.h"
#include "GenCPClient.h"
#include "Identifiers.h"
#include "SerialLine.h"
#include "SerialPorts.h"

namespace CLProtocol {

namespace {

constexpr uint32_t kDefaultTimeoutMs = GenCP::Client::kDefaultAnswerTimeoutMs;
// A device's own response time counts up to the longest a pending acknowledge can ask for; a
// larger value is a register that reads wrong.
constexpr uint32_t kMaxDeviceResponseTimeMs = 0xFFFF;

struct Connection {
    std::unique_ptr<SerialLine> line;
    std::unique_ptr<GenCP::Client> client;
    GenCP::DeviceInfo info;
    std::string portId;
    std::string deviceId;

    void ApplyTimeout(uint32_t timeoutMs) {
        client->SetAnswerTimeout(
            std::max(timeoutMs, std::min(info.maxResponseTimeMs, kMaxDeviceResponseTimeMs)));
    }
};

std::unique_ptr<Connection> OpenConnection(const std::string& portId, const std::string& deviceIdTemplate,
                                           uint32_t timeoutMs, uint32_t requestTimeLimitMs) {
    PortId port = ParsePortId(portId);
    // A bad template fails before the line is touched.
    MatchesDeviceId(deviceIdTemplate, DeviceIdTemplate());
    std::unique_ptr<Connection> connection(new Connection);
    connection->portId = portId;
    connection->line.reset(new SerialLine(port.path, port.baudRate));
    connection->client.reset(new GenCP::Client(*connection->line, port.path));
    connection->client->SetAnswerTimeout(timeoutMs);
    connection->client->SetLineRate(port.baudRate);
    connection->client->SetRequestTimeLimit(requestTimeLimitMs);
    connection->info = GenCP::ReadDeviceInfo(*connection->client);
    connection->deviceId = FormatDeviceId(connection->info);
    if (!MatchesDeviceId(deviceIdTemplate, connection->deviceId))
        Throw<GenICam::RuntimeException>(Format("The device on '%s' is '%s', which is not '%s'",
                                                portId.c_str(), connection->deviceId.c_str(),
                                                deviceIdTemplate.c_str()));
    connection->ApplyTimeout(timeoutMs);
    connection->client->SetMaxTransfer(connection->info.maxCommandTransfer, connection->info.maxAckTransfer);
    connection->client->SetWrittenLengthReported(connection->info.capability &
                                                 GenCP::Bootstrap::kCapabilityWrittenLength);
    return connection;
}

bool IsZipImage(const std::string& bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "PK\x03\x04", 4) == 0;
}

}  // namespace

struct CCLPort::Impl {
    mutable std::mutex mutex;
    uint32_t timeoutMs = kDefaultTimeoutMs;
    uint32_t requestTimeLimitMs = GenCP::Client::kDefaultRequestTimeLimitMs;
    std::unique_ptr<Connection> connection;

    Connection& Connected(const char* operation) const {
        if (!connection)
            Throw<GenICam::AccessException>(
                Format("CCLPort.%s: the port is not connected to a device", operation));
        return *connection;
    }
};

CCLPort::CCLPort() : m_impl(new Impl) {}

CCLPort::~CCLPort() = default;

void CCLPort::Connect(const GenICam::gcstring& portId, const GenICam::gcstring& deviceId) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    std::unique_ptr<Connection> connection =
        OpenConnection(portId, deviceId, m_impl->timeoutMs, m_impl->requestTimeLimitMs);
    m_impl->connection = std::move(connection);
}

void CCLPort::Disconnect() {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->connection.reset();
}

bool CCLPort::IsConnected() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->connection != nullptr;
}

GenICam::gcstring CCLPort::GetPortID() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->connection ? m_impl->connection->portId : std::string();
}

GenICam::gcstring CCLPort::GetDeviceID() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->connection ? m_impl->connection->deviceId : std::string();
}

void CCLPort::GetXMLIDs(GenICam::gcstring_vector& xmlIds) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    Connection& connection = m_impl->Connected("GetXMLIDs");
    std::vector<ManifestEntry> entries = GenCP::ReadManifest(*connection.client);
    xmlIds.clear();
    for (const ManifestEntry& entry : entries)
        xmlIds.push_back(entry.Id());
}

GenICam::gcstring CCLPort::GetXML(GenICam::gcstring xmlId, bool unzip) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    Connection& connection = m_impl->Connected("GetXML");
    std::vector<ManifestEntry> entries = GenCP::ReadManifest(*connection.client);
    const ManifestEntry& entry = FindManifestEntry(entries, xmlId);
    const std::string id = entry.Id();
    if (entry.size == 0)
        Throw<GenICam::RuntimeException>(Format("The description %s is empty", id.c_str()));
    if (entry.size > GenApi::kMaxDescriptionSize || entry.address + entry.size < entry.address)
        Throw<GenICam::RuntimeException>(Format(
            "The description %s claims %llu bytes at 0x%llX; no more than %llu are read", id.c_str(),
            static_cast<unsigned long long>(entry.size), static_cast<unsigned long long>(entry.address),
            static_cast<unsigned long long>(GenApi::kMaxDescriptionSize)));
    std::string bytes(static_cast<size_t>(entry.size), '\0');
    connection.client->ReadMemory(entry.address, reinterpret_cast<uint8_t*>(&bytes[0]), bytes.size());
    // The bytes say what they are; a type field that disagrees with them is the manifest's mistake.
    if (unzip && IsZipImage(bytes))
        return GenApi::UnzipDescription(bytes.data(), bytes.size());
    return bytes;
}

void CCLPort::SetSerialTimeOut(uint32_t milliseconds) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->timeoutMs = milliseconds;
    if (m_impl->connection)
        m_impl->connection->ApplyTimeout(milliseconds);
}

uint32_t CCLPort::GetSerialTimeOut() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->timeoutMs;
}

void CCLPort::SetRequestTimeLimit(uint32_t milliseconds) {
    if (milliseconds == 0)
        Throw<GenICam::InvalidArgumentException>("CCLPort.SetRequestTimeLimit: a request needs some time");
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->requestTimeLimitMs = milliseconds;
    if (m_impl->connection)
        m_impl->connection->client->SetRequestTimeLimit(milliseconds);
}

uint32_t CCLPort::GetRequestTimeLimit() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->requestTimeLimitMs;
}

GenApi::EAccessMode CCLPort::GetAccessMode() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->connection ? GenApi::RW : GenApi::NA;
}

void CCLPort::Read(void* buffer, int64_t address, int64_t length) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    Connection& connection = m_impl->Connected("Read");
    if (address < 0 || length < 0 || (length > 0 && !buffer))
        Throw<GenICam::InvalidArgumentException>(Format("CCLPort.Read: cannot read %lld bytes at %lld",
                                                        static_cast<long long>(length),
                                                        static_cast<long long>(address)));
    connection.client->ReadMemory(static_cast<uint64_t>(address), static_cast<uint8_t*>(buffer),
                                  static_cast<size_t>(length));
}

void CCLPort::Write(const void* buffer, int64_t address, int64_t length) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    Connection& connection = m_impl->Connected("Write");
    if (address < 0 || length < 0 || (length > 0 && !buffer))
        Throw<GenICam::InvalidArgumentException>(Format("CCLPort.Write: cannot write %lld bytes at %lld",
                                                        static_cast<long long>(length),
                                                        static_cast<long long>(address)));
    connection.client->WriteMemory(static_cast<uint64_t>(address), static_cast<const uint8_t*>(buffer),
                                   static_cast<size_t>(length));
}

size_t CCLPort::GetMaxReadChunk() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->connection ? m_impl->connection->client->MaxReadChunk() : 0;
}

size_t CCLPort::GetMaxWriteChunk() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->connection ? m_impl->connection->client->MaxWriteChunk() : 0;
}

void CCLPort::GetPortIDs(GenICam::gcstring_vector& portIds) {
    portIds.clear();
    for (const std::string& path : ListSerialPorts())
        portIds.push_back(path);
}

void CCLPort::GetDeviceIDTemplates(GenICam::gcstring_vector& templates) {
    templates.clear();
    templates.push_back(DeviceIdTemplate());
}

GenICam::gcstring CCLPort::ProbeDevice(const GenICam::gcstring& portId,
                                       const GenICam::gcstring& deviceIdTemplate, uint32_t timeoutMs) {
    return OpenConnection(portId, deviceIdTemplate, timeoutMs, GenCP::Client::kDefaultRequestTimeLimitMs)
        ->deviceId;
}

}  // namespace CLProtocol
