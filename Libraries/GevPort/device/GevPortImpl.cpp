#include "GevPortImpl.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "LxResultCodes.h"
#include "NetworkInterfaces.h"
#include "QoUtilsLib/Logger.h"

namespace LxGevPortLib {

namespace {
using QoUtilsLib::Result;

// Devices that report no heartbeat time-out get the usual default.
constexpr uint32_t kDefaultHeartbeatMilliseconds = 3000;
// Three beats per time-out: a lost beat or a slow answer does not yet cost the privilege.
constexpr uint32_t kBeatsPerTimeout = 3;
constexpr uint64_t kAddressSpace = uint64_t(1) << 32;

const char* const kSource = "Libraries/GevPort/GevPortImpl";

// The refusal of a transfer ("Read", "Write") that leaves the 32-bit address space or has no
// buffer for its bytes; OK otherwise.
Result CheckTransfer(const char* transfer, int64_t address, const void* buffer, int64_t length) {
    if (address >= 0 && length >= 0 &&
        static_cast<uint64_t>(address) + static_cast<uint64_t>(length) <= kAddressSpace &&
        (buffer || length == 0))
        return Result();
    return Result(LxResultCode::INVALID_PARAMETER,
                  "%s of %lld bytes at 0x%llX is outside the device's 32-bit address space", transfer,
                  static_cast<long long>(length), static_cast<unsigned long long>(address));
}
}  // namespace

GevPortImpl::GevPortImpl() {
    m_logger = QoUtilsLib::Logger::Create("LxGevPort", nullptr, 0);
}

GevPortImpl::~GevPortImpl() {
    Close();
    QoUtilsLib::Logger::Free(m_logger);
}

void GevPortImpl::Log(int level, int line, const char* function, const std::string& message) const {
    if (m_logger->IsPriorityEnabled(level))
        m_logger->Log(level, kSource, line, function, "%s", message.c_str());
}

LxGevAccess GevPortImpl::Access() const {
    switch (m_mode.load()) {
        case kExclusive:
            return LxGevAccess::Exclusive;
        case kControl:
            return LxGevAccess::Control;
        default:
            return LxGevAccess::Monitor;
    }
}

std::string GevPortImpl::Address() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_address;
}

GenApi::EAccessMode GevPortImpl::AccessMode() const {
    switch (m_mode.load()) {
        case kClosed:
            return GenApi::NA;
        case kMonitor:
            return GenApi::RO;
        default:
            return GenApi::RW;
    }
}

Result GevPortImpl::Open(const std::string& address, LxGevAccess access, const LxGevPortOptions& options) {
    std::lock_guard<std::mutex> lifecycle(m_lifecycle);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_mode.load() != kClosed)
        return Result(LxResultCode::STATE_ERROR, "The port is already open to %s", m_address.c_str());
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1)
        return Result(LxResultCode::INVALID_PARAMETER, "'%s' is no IPv4 address", address.c_str());
    const uint32_t device = ntohl(parsed.s_addr);
    // A control channel talks to one device; a group address would send every command to many.
    if (device == 0 || IsBroadcastOrMulticast(device))
        return Result(LxResultCode::INVALID_PARAMETER, "%s is no address of a single device",
                      address.c_str());
    Result result = m_channel.Open(device, options.devicePort);
    if (!result.IsOK())
        return result;
    GvcpTiming timing;
    timing.answerMilliseconds = static_cast<int>(std::min<uint32_t>(options.answerTimeoutMs, 3600000));
    timing.attempts = static_cast<int>(std::min<uint32_t>(options.attempts, 1000));
    timing.pendingLimitMilliseconds = static_cast<int>(std::min<uint32_t>(options.pendingLimitMs, 3600000));
    m_channel.SetTiming(timing);
    m_address = m_channel.DeviceText();

    // The first exchange tells whether a device answers at all.
    uint32_t capability = 0;
    const uint32_t capabilityAddress = Gvcp::Register::kCapability;
    result = ReadRegistersLocked(&capabilityAddress, &capability, 1);
    if (result.GetCode() == LxGevResultCode::DEVICE_ERROR) {
        Log(QoUtilsLib::LOG_DEBUG, __LINE__, "LxGevPortLib::GevPortImpl::Open",
            "No capability register, using no optional command: " + std::string(result.GetMessage()));
        capability = 0;
    } else if (!result.IsOK()) {
        m_channel.Close();
        return result;
    }
    m_capability = capability;
    m_mode = kMonitor;
    if (access != LxGevAccess::Monitor) {
        const uint32_t privilege =
            access == LxGevAccess::Exclusive ? Gvcp::Privilege::kExclusive : Gvcp::Privilege::kControl;
        result = TakeControlLocked(privilege, options);
        if (!result.IsOK()) {
            m_channel.Close();
            m_mode = kClosed;
            m_capability = 0;
            return result;
        }
        const uint32_t period = std::max<uint32_t>(m_heartbeatTimeout.load() / kBeatsPerTimeout, 10);
        m_heartbeat.Start(static_cast<int>(period), [this] { Beat(); });
    }
    return Result();
}

Result GevPortImpl::TakeControlLocked(uint32_t privilege, const LxGevPortOptions& options) {
    const uint32_t ccp = Gvcp::Register::kControlChannelPrivilege;
    Result result = WriteRegistersLocked(&ccp, &privilege, 1);
    if (result.GetCode() == LxGevResultCode::DEVICE_ERROR &&
        result.GetSecondCode() == Gvcp::STATUS_ACCESS_DENIED)
        return Result(LxGevResultCode::ACCESS_DENIED, "%s is controlled by another application",
                      m_address.c_str());
    if (result.GetCode() == LxGevResultCode::TIMEOUT) {
        // Some devices ignore the commands of other applications instead of refusing them.
        uint32_t current = 0;
        if (ReadRegistersLocked(&ccp, &current, 1).IsOK() &&
            (current & (Gvcp::Privilege::kControl | Gvcp::Privilege::kExclusive)))
            return Result(LxGevResultCode::ACCESS_DENIED,
                          "%s is controlled by another application (it ignored the request for control)",
                          m_address.c_str());
    }
    if (!result.IsOK())
        return result;
    m_mode = privilege == Gvcp::Privilege::kExclusive ? kExclusive : kControl;

    const uint32_t heartbeatAddress = Gvcp::Register::kHeartbeatTimeout;
    if (options.heartbeatTimeoutMs != 0) {
        Result written = WriteRegistersLocked(&heartbeatAddress, &options.heartbeatTimeoutMs, 1);
        if (!written.IsOK())
            Log(QoUtilsLib::LOG_WARNING, __LINE__, "LxGevPortLib::GevPortImpl::TakeControl",
                "Cannot set the heartbeat time-out: " + std::string(written.GetMessage()));
    }
    uint32_t timeout = 0;
    if (!ReadRegistersLocked(&heartbeatAddress, &timeout, 1).IsOK() || timeout == 0)
        timeout = kDefaultHeartbeatMilliseconds;
    m_heartbeatTimeout = timeout;

    // Slow commands then say so instead of looking lost.
    if (m_capability.load() & Gvcp::Capability::kPendingAck) {
        const uint32_t configurationAddress = Gvcp::Register::kConfiguration;
        uint32_t configuration = 0;
        Result enabled = ReadRegistersLocked(&configurationAddress, &configuration, 1);
        if (enabled.IsOK() && !(configuration & Gvcp::Configuration::kPendingAckEnable)) {
            configuration |= Gvcp::Configuration::kPendingAckEnable;
            enabled = WriteRegistersLocked(&configurationAddress, &configuration, 1);
        }
        if (!enabled.IsOK())
            Log(QoUtilsLib::LOG_DEBUG, __LINE__, "LxGevPortLib::GevPortImpl::TakeControl",
                "Pending acknowledges stay off: " + std::string(enabled.GetMessage()));
    }
    return Result();
}

void GevPortImpl::ReleaseControlLocked(Result& result) {
    // A device that is gone should not hold up the close for every retry.
    const GvcpTiming timing = m_channel.Timing();
    GvcpTiming once = timing;
    once.attempts = 1;
    m_channel.SetTiming(once);
    const uint32_t ccp = Gvcp::Register::kControlChannelPrivilege;
    const uint32_t none = 0;
    Result released = WriteRegistersLocked(&ccp, &none, 1);
    m_channel.SetTiming(timing);
    if (!released.IsOK()) {
        result = Result(released.GetCode(), "Releasing the control of %s failed: %s", m_address.c_str(),
                        released.GetMessage());
        result.SetSecondCode(released.GetSecondCode());
        Log(QoUtilsLib::LOG_WARNING, __LINE__, "LxGevPortLib::GevPortImpl::Close", result.GetMessage());
    }
    m_mode = kMonitor;
}

Result GevPortImpl::Close() {
    std::lock_guard<std::mutex> lifecycle(m_lifecycle);
    // The beat takes the exchange lock: stop it before taking that lock here.
    m_heartbeat.Stop();
    std::lock_guard<std::mutex> lock(m_mutex);
    Result result;
    if (m_mode.load() == kClosed)
        return result;
    if (m_mode.load() >= kControl)
        ReleaseControlLocked(result);
    m_channel.Close();
    m_mode = kClosed;
    m_capability = 0;
    m_heartbeatTimeout = 0;
    return result;
}

void GevPortImpl::Beat() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_mode.load() < kControl)
        return;
    const uint32_t ccp = Gvcp::Register::kControlChannelPrivilege;
    uint32_t value = 0;
    const Result result = ReadRegistersLocked(&ccp, &value, 1);
    if (!result.IsOK())
        Log(QoUtilsLib::LOG_WARNING, __LINE__, "LxGevPortLib::GevPortImpl::Beat",
            "Heartbeat failed, the control of the device may be lost: " + std::string(result.GetMessage()));
}

Result GevPortImpl::DeviceError(const GvcpOperation& operation, uint32_t failedAddress,
                                uint16_t status) const {
    const bool named = failedAddress == operation.address &&
                       (operation.count == 1 || operation.command == Gvcp::READMEM_CMD ||
                        operation.command == Gvcp::WRITEMEM_CMD);
    Result result;
    if (named)
        result.Set(LxGevResultCode::DEVICE_ERROR, "%s on %s failed: %s", Describe(operation).c_str(),
                   m_address.c_str(), Gvcp::DescribeStatus(status).c_str());
    else
        result.Set(LxGevResultCode::DEVICE_ERROR, "%s on %s failed at 0x%08X: %s",
                   Describe(operation).c_str(), m_address.c_str(), failedAddress,
                   Gvcp::DescribeStatus(status).c_str());
    result.SetSecondCode(status);
    return result;
}

Result GevPortImpl::ReadRegistersLocked(const uint32_t* addresses, uint32_t* values, size_t count) {
    const size_t perPacket =
        (m_capability.load() & Gvcp::Capability::kConcatenation) ? Gvcp::kMaxReadRegisters : 1;
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(perPacket, count - done);
        std::vector<uint8_t> command = Gvcp::ReadRegistersCommand(0, addresses + done, n);
        const GvcpOperation operation{Gvcp::READREG_CMD, addresses[done], static_cast<uint32_t>(n)};
        Gvcp::Ack ack;
        Result result = m_channel.Transact(command, operation, 4 * n, ack);
        if (!result.IsOK())
            return result;
        if (ack.status != Gvcp::STATUS_SUCCESS)
            // The values read before the failing register come back with the error.
            return DeviceError(operation, addresses[done + std::min(ack.payloadSize / 4, n - 1)], ack.status);
        Gvcp::ReadRegistersValues(ack, n, values + done);
        done += n;
    }
    return Result();
}

Result GevPortImpl::WriteRegistersLocked(const uint32_t* addresses, const uint32_t* values, size_t count) {
    const size_t perPacket =
        (m_capability.load() & Gvcp::Capability::kConcatenation) ? Gvcp::kMaxWriteRegisters : 1;
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(perPacket, count - done);
        std::vector<uint8_t> command = Gvcp::WriteRegistersCommand(0, addresses + done, values + done, n);
        const GvcpOperation operation{Gvcp::WRITEREG_CMD, addresses[done], static_cast<uint32_t>(n)};
        Gvcp::Ack ack;
        Result result = m_channel.Transact(command, operation, 0, ack);
        if (!result.IsOK())
            return result;
        if (ack.status != Gvcp::STATUS_SUCCESS) {
            // The index tells how many registers were written before the failing one.
            uint16_t written = 0;
            Gvcp::WrittenCount(ack, written);
            return DeviceError(operation, addresses[done + std::min<size_t>(written, n - 1)], ack.status);
        }
        done += n;
    }
    return Result();
}

Result GevPortImpl::ReadMemoryLocked(uint32_t address, uint8_t* buffer, size_t length) {
    for (size_t done = 0; done < length;) {
        const size_t n = std::min(Gvcp::kMaxMemoryBlock, length - done);
        const uint32_t blockAddress = static_cast<uint32_t>(address + done);
        std::vector<uint8_t> command = Gvcp::ReadMemoryCommand(0, blockAddress, static_cast<uint16_t>(n));
        const GvcpOperation operation{Gvcp::READMEM_CMD, blockAddress, static_cast<uint32_t>(n)};
        Gvcp::Ack ack;
        Result result = m_channel.Transact(command, operation, 4 + n, ack);
        if (!result.IsOK())
            return result;
        if (ack.status != Gvcp::STATUS_SUCCESS)
            return DeviceError(operation, blockAddress, ack.status);
        const uint8_t* data = nullptr;
        if (!Gvcp::ReadMemoryData(ack, blockAddress, n, &data))
            return Result(LxGevResultCode::PROTOCOL_ERROR, "%s answered %s with the data of 0x%08X",
                          m_address.c_str(), Describe(operation).c_str(), Gvcp::GetU32(ack.payload));
        std::memcpy(buffer + done, data, n);
        done += n;
    }
    return Result();
}

Result GevPortImpl::WriteMemoryLocked(uint32_t address, const uint8_t* buffer, size_t length) {
    if (!(m_capability.load() & Gvcp::Capability::kWriteMemory)) {
        std::vector<uint32_t> addresses(length / 4), values(length / 4);
        for (size_t i = 0; i < addresses.size(); ++i) {
            addresses[i] = static_cast<uint32_t>(address + 4 * i);
            values[i] = Gvcp::GetU32(buffer + 4 * i);
        }
        return WriteRegistersLocked(addresses.data(), values.data(), addresses.size());
    }
    for (size_t done = 0; done < length;) {
        const size_t n = std::min(Gvcp::kMaxMemoryBlock, length - done);
        const uint32_t blockAddress = static_cast<uint32_t>(address + done);
        std::vector<uint8_t> command = Gvcp::WriteMemoryCommand(0, blockAddress, buffer + done, n);
        const GvcpOperation operation{Gvcp::WRITEMEM_CMD, blockAddress, static_cast<uint32_t>(n)};
        Gvcp::Ack ack;
        Result result = m_channel.Transact(command, operation, 0, ack);
        if (!result.IsOK())
            return result;
        if (ack.status != Gvcp::STATUS_SUCCESS) {
            // The index counts the bytes written before the failure.
            uint16_t written = 0;
            const bool known = Gvcp::WrittenCount(ack, written) && written < n;
            return DeviceError(operation, known ? blockAddress + (written & ~3u) : blockAddress, ack.status);
        }
        done += n;
    }
    return Result();
}

template <class Exchange>
Result GevPortImpl::WhileOpen(Exchange exchange) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_mode.load() == kClosed)
        return Result(LxResultCode::STATE_ERROR, "The port is not open");
    return exchange();
}

Result GevPortImpl::ReadRegisters(const uint32_t* addresses, uint32_t* values, size_t count) {
    return WhileOpen([&] { return ReadRegistersLocked(addresses, values, count); });
}

Result GevPortImpl::WriteRegisters(const uint32_t* addresses, const uint32_t* values, size_t count) {
    return WhileOpen([&] { return WriteRegistersLocked(addresses, values, count); });
}

Result GevPortImpl::ReadBytes(int64_t address, uint8_t* buffer, int64_t length) {
    Result refused = CheckTransfer("Read", address, buffer, length);
    if (!refused.IsOK())
        return refused;
    return WhileOpen([&] {
        if (length == 0)
            return Result();
        const uint32_t start = static_cast<uint32_t>(address);
        if (length == 4 && start % 4 == 0) {
            uint32_t value = 0;
            Result result = ReadRegistersLocked(&start, &value, 1);
            if (result.IsOK())
                Gvcp::PutU32(buffer, value);
            return result;
        }
        // The device reads whole words: read the words that cover the range.
        const uint64_t first = static_cast<uint64_t>(address) & ~uint64_t(3);
        const uint64_t end = (static_cast<uint64_t>(address + length) + 3) & ~uint64_t(3);
        if (first == static_cast<uint64_t>(address) && end == static_cast<uint64_t>(address + length))
            return ReadMemoryLocked(start, buffer, static_cast<size_t>(length));
        std::vector<uint8_t> words(static_cast<size_t>(end - first));
        Result result = ReadMemoryLocked(static_cast<uint32_t>(first), words.data(), words.size());
        if (result.IsOK())
            std::memcpy(buffer, words.data() + (address - first), static_cast<size_t>(length));
        return result;
    });
}

Result GevPortImpl::WriteBytes(int64_t address, const uint8_t* buffer, int64_t length) {
    Result refused = CheckTransfer("Write", address, buffer, length);
    if (!refused.IsOK())
        return refused;
    if (address % 4 != 0 || length % 4 != 0)
        return Result(LxResultCode::INVALID_PARAMETER,
                      "Write of %lld bytes at 0x%llX: the device writes whole 32-bit words at multiples of 4",
                      static_cast<long long>(length), static_cast<unsigned long long>(address));
    return WhileOpen([&] {
        if (length == 0)
            return Result();
        const uint32_t start = static_cast<uint32_t>(address);
        if (length == 4) {
            const uint32_t value = Gvcp::GetU32(buffer);
            return WriteRegistersLocked(&start, &value, 1);
        }
        return WriteMemoryLocked(start, buffer, static_cast<size_t>(length));
    });
}

void GevPortImpl::SetLastError(const Result& error) {
    std::lock_guard<std::mutex> lock(m_errorMutex);
    m_lastError = error;
}

Result GevPortImpl::LastError() const {
    std::lock_guard<std::mutex> lock(m_errorMutex);
    return m_lastError;
}

}  // namespace LxGevPortLib
