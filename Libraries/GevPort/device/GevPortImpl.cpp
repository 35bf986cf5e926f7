#include "GevPortImpl.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "LxResultCodes.h"
#include "NetworkInterfaces.h"
#include "QoUtilsLib/Environment.h"
#include "QoUtilsLib/Logger.h"

namespace LxGevPortLib {

namespace {
using QoUtilsLib::Result;

// Devices that report no heartbeat time-out get the usual default.
constexpr uint32_t kDefaultHeartbeatMilliseconds = 3000;
// Three beats per time-out: a lost beat or a slow answer does not yet cost the privilege.
constexpr uint32_t kBeatsPerTimeout = 3;
constexpr uint64_t kAddressSpace = uint64_t(1) << 32;
// The bits of the privilege register that an application in control sets.
constexpr uint32_t kInControl = Gvcp::Privilege::kControl | Gvcp::Privilege::kExclusive;

const char* const kSource = "Libraries/GevPort/GevPortImpl";

// The refusal of a transfer ("Read", "Write") at a negative address, past the end of the 32-bit
// address space or without a buffer for its bytes; OK otherwise. wire is the address sent.
Result CheckTransfer(const char* transfer, int64_t address, uint64_t wire, const void* buffer,
                     int64_t length) {
    if (address >= 0 && length >= 0 && wire + static_cast<uint64_t>(length) <= kAddressSpace &&
        (buffer || length == 0))
        return Result();
    if (address >= 0 && wire != static_cast<uint64_t>(address))
        return Result(LxResultCode::INVALID_PARAMETER,
                      "%s of %lld bytes at 0x%llX (0x%08llX on the wire) runs past the end of the device's "
                      "32-bit address space",
                      transfer, static_cast<long long>(length), static_cast<unsigned long long>(address),
                      static_cast<unsigned long long>(wire));
    return Result(LxResultCode::INVALID_PARAMETER,
                  "%s of %lld bytes at 0x%llX is outside the device's 32-bit address space", transfer,
                  static_cast<long long>(length), static_cast<unsigned long long>(address));
}
uint32_t BeatPeriod(uint32_t timeout) {
    return std::max<uint32_t>(timeout / kBeatsPerTimeout, 10);
}

// Other timing for the commands sent while it lives: for exchanges that should not hold up the
// port for a whole request time-out.
class TimingOverride {
public:
    TimingOverride(GvcpChannel& channel, int attempts, int requestMilliseconds)
        : m_channel(channel), m_saved(channel.Timing()) {
        GvcpTiming timing = m_saved;
        timing.attempts = attempts;
        timing.requestMilliseconds = std::min(requestMilliseconds, m_saved.requestMilliseconds);
        m_channel.SetTiming(timing);
    }
    ~TimingOverride() { m_channel.SetTiming(m_saved); }
    TimingOverride(const TimingOverride&) = delete;
    TimingOverride& operator=(const TimingOverride&) = delete;

private:
    GvcpChannel& m_channel;
    const GvcpTiming m_saved;
};

// One sending per command: for a device that may be gone.
class SingleAttempt : public TimingOverride {
public:
    explicit SingleAttempt(GvcpChannel& channel)
        : TimingOverride(channel, 1, channel.Timing().requestMilliseconds) {}
};

constexpr uint32_t kDefaultRequestMilliseconds = 10000;
constexpr uint32_t kLongestWait = 3600000;
// Sendings of the one READMEM that asks whether a device takes larger blocks.
constexpr int kBlockQuestionAttempts = 3;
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
    m_watching = false;
    m_health.Reset();
    Result result = m_channel.Open(device, options.devicePort);
    if (!result.IsOK())
        return result;
    GvcpTiming timing;
    timing.answerMilliseconds = static_cast<int>(std::min(options.answerTimeoutMs, kLongestWait));
    timing.attempts = static_cast<int>(std::min<uint32_t>(options.attempts, 1000000));
    const uint32_t request =
        options.requestTimeoutMs
            ? options.requestTimeoutMs
            : static_cast<uint32_t>(QoUtilsLib::Environment::PositiveNumber(
                  "LXGENICAM_GEV_REQUEST_TIMEOUT_MS", kDefaultRequestMilliseconds, kLongestWait));
    timing.requestMilliseconds = static_cast<int>(std::min(request, kLongestWait));
    timing.pendingLimitMilliseconds = static_cast<int>(std::min(options.pendingLimitMs, kLongestWait));
    m_channel.SetTiming(timing);
    m_address = m_channel.DeviceText();
    const size_t limit = options.maxMemoryBlock
                             ? std::min<size_t>(options.maxMemoryBlock, Gvcp::kLargestMemoryBlock)
                             : m_channel.LargestUnfragmentedBlock();
    m_blockLimit = std::max<size_t>(limit & ~size_t(3), 4);
    m_blockTaken = std::min(Gvcp::kMaxMemoryBlock, m_blockLimit);
    m_blockCeiling = m_blockLimit + 4;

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
        const int period = static_cast<int>(BeatPeriod(m_heartbeatTimeout.load()));
        m_heartbeat.Start(period, [this] { Beat(); });
        m_channel.SetHeartbeatPeriod(period);
    }
    m_watching = true;
    return Result();
}

Result GevPortImpl::TakeControlLocked(uint32_t privilege, const LxGevPortOptions& options) {
    bool ignored = false;
    Result result = RequestControlLocked(privilege, ignored);
    uint32_t waited = 0;
    if (result.GetCode() == LxGevResultCode::ACCESS_DENIED) {
        // The holder may have gone away without releasing control: the device lets go of it once
        // its heartbeat time-out passes without a beat. Asking meanwhile may count as one (some
        // devices take any read of the privilege register for the holder's), so the port waits
        // that long without a word, and asks once more.
        const uint32_t timeout = ReadHeartbeatTimeoutLocked(kDefaultHeartbeatMilliseconds);
        const uint32_t wait = timeout + timeout / 10;
        if (wait <= options.controlWaitLimitMs) {
            Log(QoUtilsLib::LOG_INFORMATION, __LINE__, "LxGevPortLib::GevPortImpl::TakeControl",
                QoUtilsLib::Format("%s refused control; asking again in %u ms, after its heartbeat time-out",
                                   m_address.c_str(), wait));
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
            waited = timeout;
            result = RequestControlLocked(privilege, ignored);
        }
    }
    if (result.GetCode() == LxGevResultCode::ACCESS_DENIED) {
        std::string refusal = m_address + " is controlled by another application";
        if (ignored)
            refusal += " (it ignored the request for control)";
        if (waited)
            refusal +=
                QoUtilsLib::Format(", also when asked again after its heartbeat time-out of %u ms", waited);
        return Result(LxGevResultCode::ACCESS_DENIED, "%s", refusal.c_str());
    }
    if (!result.IsOK())
        return result;
    m_mode = privilege == Gvcp::Privilege::kExclusive ? kExclusive : kControl;
    // From here on the control is the port's to keep, until the heartbeat's thread runs too.
    const uint32_t heartbeatAddress = Gvcp::Register::kHeartbeatTimeout;
    const uint32_t assumed = options.heartbeatTimeoutMs
                                 ? std::min(options.heartbeatTimeoutMs, kDefaultHeartbeatMilliseconds)
                                 : kDefaultHeartbeatMilliseconds;
    m_channel.SetHeartbeatPeriod(static_cast<int>(BeatPeriod(assumed)));
    if (options.heartbeatTimeoutMs != 0) {
        Result written = WriteRegistersLocked(&heartbeatAddress, &options.heartbeatTimeoutMs, 1);
        if (!written.IsOK())
            Log(QoUtilsLib::LOG_WARNING, __LINE__, "LxGevPortLib::GevPortImpl::TakeControl",
                "Cannot set the heartbeat time-out: " + std::string(written.GetMessage()));
    }
    m_heartbeatTimeout = ReadHeartbeatTimeoutLocked(kDefaultHeartbeatMilliseconds);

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

Result GevPortImpl::RequestControlLocked(uint32_t privilege, bool& ignored) {
    const uint32_t ccp = Gvcp::Register::kControlChannelPrivilege;
    Result result = WriteRegistersLocked(&ccp, &privilege, 1);
    ignored = false;
    if (result.GetCode() == LxGevResultCode::DEVICE_ERROR &&
        result.GetSecondCode() == Gvcp::STATUS_ACCESS_DENIED)
        return Result(LxGevResultCode::ACCESS_DENIED, "%s is controlled by another application",
                      m_address.c_str());
    if (result.GetCode() == LxGevResultCode::TIMEOUT) {
        // Some devices ignore the commands of other applications instead of refusing them.
        uint32_t current = 0;
        ignored = ReadRegistersLocked(&ccp, &current, 1).IsOK() && (current & kInControl);
        if (ignored)
            return Result(LxGevResultCode::ACCESS_DENIED, "%s is controlled by another application",
                          m_address.c_str());
    }
    return result;
}

uint32_t GevPortImpl::ReadHeartbeatTimeoutLocked(uint32_t fallback) {
    const uint32_t address = Gvcp::Register::kHeartbeatTimeout;
    uint32_t timeout = 0;
    if (!ReadRegistersLocked(&address, &timeout, 1).IsOK() || timeout == 0)
        return fallback;
    return timeout;
}

void GevPortImpl::ReleaseControlLocked(Result& result) {
    const uint32_t ccp = Gvcp::Register::kControlChannelPrivilege;
    const uint32_t none = 0;
    Result released;
    {
        // A release lost on the way would keep the next application out for the heartbeat
        // time-out, after which the device lets go by itself: it is sent again until then, unless
        // the device stopped answering.
        const bool silent = m_health.Get() == DeviceHealth::kSilent;
        TimingOverride release(m_channel, silent ? 1 : 0, static_cast<int>(m_heartbeatTimeout.load()));
        released = WriteRegistersLocked(&ccp, &none, 1);
    }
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
    m_watching = false;
    m_channel.SetHeartbeatPeriod(0);
    // Control that is lost is not the port's to release.
    if (m_mode.load() >= kControl && m_health.Get() != DeviceHealth::kLost)
        ReleaseControlLocked(result);
    m_channel.Close();
    m_mode = kClosed;
    m_capability = 0;
    m_heartbeatTimeout = 0;
    return result;
}

void GevPortImpl::Beat() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A beat that went out with the application's commands a moment ago does for this one.
        const bool recent =
            m_health.Get() == DeviceHealth::kAnswering &&
            ContactClockMilliseconds() - m_lastBeat < BeatPeriod(m_heartbeatTimeout.load()) / 2;
        if (m_mode.load() >= kControl && m_watching && m_health.Get() != DeviceHealth::kLost && !recent)
            BeatLocked();
    }
    m_health.ReportLoss();
}

bool GevPortImpl::BeatIfDueLocked() {
    if (m_beating || m_mode.load() < kControl ||
        ContactClockMilliseconds() - m_lastBeat < BeatPeriod(m_heartbeatTimeout.load()))
        return false;
    BeatLocked();
    return true;
}

void GevPortImpl::BeatLocked() {
    m_lastBeat = ContactClockMilliseconds();
    m_beating = true;
    BeatExchangeLocked();
    m_beating = false;
}

void GevPortImpl::BeatExchangeLocked() {
    const uint32_t ccp = Gvcp::Register::kControlChannelPrivilege;
    uint32_t privilege = 0;
    Result result;
    if (m_health.Get() == DeviceHealth::kSilent) {
        // The application's requests are refused meanwhile: one sending per beat asks whether the
        // device is back.
        const int64_t before = m_channel.LastContact();
        {
            SingleAttempt once(m_channel);
            result = ReadRegistersLocked(&ccp, &privilege, 1);
        }
        if (m_channel.LastUnanswered())
            return;
        const int64_t quiet = m_channel.LastContact() - before;
        if (quiet > static_cast<int64_t>(m_heartbeatTimeout.load())) {
            LoseControlLocked(QoUtilsLib::Format(
                "%s answered nothing for %.1f s, longer than its heartbeat "
                "time-out of %u ms",
                m_address.c_str(), static_cast<double>(quiet) / 1000, m_heartbeatTimeout.load()));
            return;
        }
        m_health.Recover();
        Log(QoUtilsLib::LOG_INFORMATION, __LINE__, "LxGevPortLib::GevPortImpl::Beat",
            m_address + " answers again");
    } else {
        result = ReadRegistersLocked(&ccp, &privilege, 1);
    }
    if (!result.IsOK()) {
        if (m_health.Get() == DeviceHealth::kAnswering)
            Log(QoUtilsLib::LOG_WARNING, __LINE__, "LxGevPortLib::GevPortImpl::Beat",
                "Heartbeat failed, the control of the device may be lost: " +
                    std::string(result.GetMessage()));
        return;
    }
    if (!(privilege & kInControl))
        LoseControlLocked(
            QoUtilsLib::Format("%s shows no application in control (privilege register "
                               "0x%08X): it may have restarted",
                               m_address.c_str(), privilege));
}

Result GevPortImpl::TransactLocked(std::vector<uint8_t>& command, const GvcpOperation& operation,
                                   size_t successPayload, Gvcp::Ack& ack) {
    if (m_watching && m_health.Get() == DeviceHealth::kAnswering) {
        Result lapsed = ControlLapsedLocked();
        if (!lapsed.IsOK())
            return lapsed;
        // Some devices take only reads of the privilege register for heartbeats: a port kept busy
        // by the application (a long transfer, a tree read over a lossy link) beats in between,
        // whether the heartbeat's thread gets the port or not.
        if (BeatIfDueLocked() && m_health.Get() != DeviceHealth::kAnswering)
            return m_health.Refusal();
    }
    Result result = m_channel.Transact(command, operation, successPayload, ack);
    if (!m_watching)
        return result;
    const bool write = operation.command == Gvcp::WRITEREG_CMD || operation.command == Gvcp::WRITEMEM_CMD;
    if (result.GetCode() == LxGevResultCode::TIMEOUT && m_channel.LastUnanswered())
        FallSilentLocked(result);
    else if (result.IsOK() && write && ack.status == Gvcp::STATUS_ACCESS_DENIED &&
             m_mode.load() >= kControl && !m_confirmingControl && !StillInControlLocked())
        LoseControlLocked(
            QoUtilsLib::Format("%s refused %s with %s", m_address.c_str(), Describe(operation).c_str(),
                               Gvcp::DescribeStatus(ack.status).c_str()),
            ack.status);
    return result;
}

bool GevPortImpl::StillInControlLocked() {
    // Some devices refuse a write to a protected area with the same status as a write without
    // control; a holder may ask for control again, and another holder's request is refused.
    m_confirmingControl = true;
    const uint32_t ccp = Gvcp::Register::kControlChannelPrivilege;
    uint32_t privilege = 0;
    bool held = ReadRegistersLocked(&ccp, &privilege, 1).IsOK() && (privilege & kInControl);
    if (held) {
        const uint32_t asked =
            m_mode.load() == kExclusive ? Gvcp::Privilege::kExclusive : Gvcp::Privilege::kControl;
        held = WriteRegistersLocked(&ccp, &asked, 1).IsOK();
    }
    m_confirmingControl = false;
    return held;
}

Result GevPortImpl::RefusalLocked() {
    if (!m_watching)
        return Result();
    if (m_health.Get() != DeviceHealth::kAnswering)
        return m_health.Refusal();
    return ControlLapsedLocked();
}

Result GevPortImpl::ControlLapsedLocked() {
    if (m_mode.load() < kControl)
        return Result();
    // The device lets go of an application it heard nothing of for that long: after a stop of
    // the process (SIGSTOP, a debugger) or a sleep of the machine, the port no longer has control.
    const int64_t quiet = ContactClockMilliseconds() - m_channel.LastContact();
    if (quiet <= static_cast<int64_t>(m_heartbeatTimeout.load()))
        return Result();
    LoseControlLocked(
        QoUtilsLib::Format("nothing of this port reached %s for %.1f s, longer than its heartbeat "
                           "time-out of %u ms",
                           m_address.c_str(), static_cast<double>(quiet) / 1000, m_heartbeatTimeout.load()));
    return m_health.Refusal();
}

void GevPortImpl::FallSilentLocked(const Result& unanswered) {
    const char* until = m_mode.load() >= kControl ? "nothing is sent to it until it answers a heartbeat"
                                                  : "reopen the port to ask it again";
    Result refusal(unanswered.GetCode(), "%s stopped answering: %s; %s", m_address.c_str(),
                   unanswered.GetMessage() ? unanswered.GetMessage() : "no answer", until);
    if (m_health.FallSilent(refusal))
        Log(QoUtilsLib::LOG_WARNING, __LINE__, "LxGevPortLib::GevPortImpl::FallSilent", refusal.GetMessage());
}

void GevPortImpl::LoseControlLocked(const std::string& reason, uint16_t status) {
    Result refusal(LxGevResultCode::CONTROL_LOST,
                   "Control of the device was lost: %s; reopen the port to take it again", reason.c_str());
    refusal.SetSecondCode(status);
    if (m_health.LoseControl(refusal))
        Log(QoUtilsLib::LOG_WARNING, __LINE__, "LxGevPortLib::GevPortImpl::LoseControl",
            refusal.GetMessage());
}

void GevPortImpl::HeartbeatTimeoutWrittenLocked() {
    if (m_mode.load() < kControl)
        return;
    // The device may round what it was given: the heartbeat keeps to what it holds.
    const uint32_t timeout = ReadHeartbeatTimeoutLocked(m_heartbeatTimeout.load());
    m_heartbeatTimeout = timeout;
    m_heartbeat.SetPeriod(static_cast<int>(BeatPeriod(timeout)));
    m_channel.SetHeartbeatPeriod(static_cast<int>(BeatPeriod(timeout)));
}

Result GevPortImpl::CheckDevice() {
    Result result;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_mode.load() == kClosed)
            return Result(LxResultCode::STATE_ERROR, "The port is not open");
        result = RefusalLocked();
    }
    m_health.ReportLoss();
    return result;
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

Result GevPortImpl::ReadRegistersLocked(const uint32_t* addresses, uint32_t* values, size_t count,
                                        RefusedRead* refused) {
    const size_t perPacket =
        (m_capability.load() & Gvcp::Capability::kConcatenation) ? Gvcp::kMaxReadRegisters : 1;
    for (size_t done = 0; done < count;) {
        if (refused)
            *refused = RefusedRead{done, false};
        const size_t n = std::min(perPacket, count - done);
        std::vector<uint8_t> command = Gvcp::ReadRegistersCommand(0, addresses + done, n);
        const GvcpOperation operation{Gvcp::READREG_CMD, addresses[done], static_cast<uint32_t>(n)};
        Gvcp::Ack ack;
        Result result = TransactLocked(command, operation, 4 * n, ack);
        if (!result.IsOK())
            return result;
        if (ack.status != Gvcp::STATUS_SUCCESS) {
            // The values read before the failing register come back with the error.
            const size_t answered = ack.payloadSize / 4;
            if (refused && answered < n && (answered > 0 || n == 1)) {
                if (answered > 0)
                    Gvcp::ReadRegistersValues(ack, answered, values + done);
                *refused = RefusedRead{done + answered, true};
            }
            return DeviceError(operation, addresses[done + std::min(answered, n - 1)], ack.status);
        }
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
        Result result = TransactLocked(command, operation, 0, ack);
        if (!result.IsOK())
            return result;
        if (ack.status != Gvcp::STATUS_SUCCESS) {
            // The index tells how many registers were written before the failing one.
            uint16_t written = 0;
            Gvcp::WrittenCount(ack, written);
            return DeviceError(operation, addresses[done + std::min<size_t>(written, n - 1)], ack.status);
        }
        if (m_watching && std::find(addresses + done, addresses + done + n,
                                    Gvcp::Register::kHeartbeatTimeout) != addresses + done + n)
            HeartbeatTimeoutWrittenLocked();
        done += n;
    }
    return Result();
}

Result GevPortImpl::ReadMemoryLocked(uint32_t address, uint8_t* buffer, size_t length) {
    for (size_t done = 0; done < length;) {
        const size_t left = length - done;
        const uint32_t blockAddress = static_cast<uint32_t>(address + done);
        // Blocks larger than the device took so far are asked for when a read needs them.
        if (left > m_blockTaken && m_blockCeiling > m_blockTaken + 4) {
            const size_t read = ReadLargerBlockLocked(blockAddress, buffer + done, left);
            if (read) {
                done += read;
                continue;
            }
        }
        const size_t n = std::min(m_blockTaken, left);
        Result result = ReadMemoryBlockLocked(blockAddress, buffer + done, n);
        if (!result.IsOK())
            return result;
        done += n;
    }
    return Result();
}

size_t GevPortImpl::ReadLargerBlockLocked(uint32_t address, uint8_t* buffer, size_t length) {
    // A device that ignores blocks above the standard's must neither cost a request time-out nor
    // count as one that stopped answering.
    TimingOverride question(m_channel, kBlockQuestionAttempts,
                            kBlockQuestionAttempts * m_channel.Timing().answerMilliseconds);
    const bool watching = m_watching;
    m_watching = false;
    size_t read = 0;
    for (size_t n = std::min(length, m_blockCeiling - 4) & ~size_t(3); n > m_blockTaken;
         n = std::max(m_blockTaken, (n / 2) & ~size_t(3))) {
        const Result result = ReadMemoryBlockLocked(address, buffer, n);
        if (result.IsOK()) {
            m_blockTaken = n;
            read = n;
            break;
        }
        Log(QoUtilsLib::LOG_DEBUG, __LINE__, "LxGevPortLib::GevPortImpl::ReadLargerBlock",
            QoUtilsLib::Format("READMEM of %zu bytes refused: %s", n, result.GetMessage()));
        m_blockCeiling = n;
        if (result.GetCode() == LxGevResultCode::TIMEOUT && m_channel.LastUnanswered())
            break;
    }
    // Nothing larger taken: the device's blocks stay as they are while the port is open.
    if (!read)
        m_blockCeiling = m_blockTaken + 4;
    m_watching = watching;
    return read;
}

Result GevPortImpl::ReadMemoryBlockLocked(uint32_t address, uint8_t* buffer, size_t length) {
    std::vector<uint8_t> command = Gvcp::ReadMemoryCommand(0, address, static_cast<uint16_t>(length));
    const GvcpOperation operation{Gvcp::READMEM_CMD, address, static_cast<uint32_t>(length)};
    Gvcp::Ack ack;
    Result result = TransactLocked(command, operation, 4 + length, ack);
    if (!result.IsOK())
        return result;
    if (ack.status != Gvcp::STATUS_SUCCESS)
        return DeviceError(operation, address, ack.status);
    const uint8_t* data = nullptr;
    if (!Gvcp::ReadMemoryData(ack, address, length, &data))
        return Result(LxGevResultCode::PROTOCOL_ERROR, "%s answered %s with the data of 0x%08X",
                      m_address.c_str(), Describe(operation).c_str(), Gvcp::GetU32(ack.payload));
    std::memcpy(buffer, data, length);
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
        Result result = TransactLocked(command, operation, 0, ack);
        if (!result.IsOK())
            return result;
        if (ack.status != Gvcp::STATUS_SUCCESS) {
            // The index counts the bytes written before the failure.
            uint16_t written = 0;
            const bool known = Gvcp::WrittenCount(ack, written) && written < n;
            return DeviceError(operation, known ? blockAddress + (written & ~3u) : blockAddress, ack.status);
        }
        if (m_watching && blockAddress <= Gvcp::Register::kHeartbeatTimeout &&
            Gvcp::Register::kHeartbeatTimeout - blockAddress < n)
            HeartbeatTimeoutWrittenLocked();
        done += n;
    }
    return Result();
}

template <class Exchange>
Result GevPortImpl::WhileOpen(Exchange exchange) {
    Result result;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_mode.load() == kClosed)
            return Result(LxResultCode::STATE_ERROR, "The port is not open");
        result = RefusalLocked();
        if (result.IsOK()) {
            result = exchange();
            // The loss noticed on the way is what the caller needs to hear of, not the refused write.
            if (!result.IsOK() && m_health.Get() == DeviceHealth::kLost)
                result = m_health.Refusal();
        }
    }
    m_health.ReportLoss();
    return result;
}

Result GevPortImpl::ReadRegisters(const uint32_t* addresses, uint32_t* values, size_t count) {
    return WhileOpen([&] { return ReadRegistersLocked(addresses, values, count); });
}

Result GevPortImpl::WriteRegisters(const uint32_t* addresses, const uint32_t* values, size_t count) {
    return WhileOpen([&] { return WriteRegistersLocked(addresses, values, count); });
}

uint64_t GevPortImpl::WireAddress(int64_t address) {
    if (address < 0 || static_cast<uint64_t>(address) < kAddressSpace)
        return static_cast<uint64_t>(address);
    const uint64_t wire = static_cast<uint64_t>(address) & (kAddressSpace - 1);
    if (!m_flaggedAddressNoted.exchange(true))
        Log(QoUtilsLib::LOG_DEBUG, __LINE__, "LxGevPortLib::GevPortImpl::WireAddress",
            QoUtilsLib::Format("0x%llX goes to the device as 0x%08llX: the bits above 32 of an address are "
                               "flags of the description, the device takes the low 32 (noted once)",
                               static_cast<unsigned long long>(address),
                               static_cast<unsigned long long>(wire)));
    return wire;
}

Result GevPortImpl::ReadBytes(int64_t address, uint8_t* buffer, int64_t length) {
    const uint64_t wire = WireAddress(address);
    Result refused = CheckTransfer("Read", address, wire, buffer, length);
    if (!refused.IsOK())
        return refused;
    return WhileOpen([&] { return ReadBytesLocked(wire, buffer, length); });
}

Result GevPortImpl::ReadBytesLocked(uint64_t wire, uint8_t* buffer, int64_t length) {
    if (length == 0)
        return Result();
    const uint32_t start = static_cast<uint32_t>(wire);
    if (length == 4 && start % 4 == 0) {
        uint32_t value = 0;
        Result result = ReadRegistersLocked(&start, &value, 1);
        if (result.IsOK())
            Gvcp::PutU32(buffer, value);
        return result;
    }
    // The device reads whole words: read the words that cover the range.
    const uint64_t past = wire + static_cast<uint64_t>(length);
    const uint64_t first = wire & ~uint64_t(3);
    const uint64_t end = (past + 3) & ~uint64_t(3);
    if (first == wire && end == past)
        return ReadMemoryLocked(start, buffer, static_cast<size_t>(length));
    std::vector<uint8_t> words(static_cast<size_t>(end - first));
    Result result = ReadMemoryLocked(static_cast<uint32_t>(first), words.data(), words.size());
    if (result.IsOK())
        std::memcpy(buffer, words.data() + (wire - first), static_cast<size_t>(length));
    return result;
}

Result GevPortImpl::ReadStacked(GenApi::PORT_REGISTER_STACK_ENTRY* entries, size_t count, bool* filled) {
    std::vector<size_t> wanted;
    std::vector<uint64_t> wires;
    for (size_t i = 0; i < count; ++i) {
        filled[i] = false;
        const GenApi::PORT_REGISTER_STACK_ENTRY& entry = entries[i];
        if (entry.Address > static_cast<uint64_t>(INT64_MAX) || entry.Size > static_cast<size_t>(INT64_MAX))
            continue;
        const int64_t address = static_cast<int64_t>(entry.Address);
        const int64_t length = static_cast<int64_t>(entry.Size);
        const uint64_t wire = WireAddress(address);
        // What a read alone would refuse is left for a read alone, which says why.
        if (!CheckTransfer("Read", address, wire, entry.pBuffer, length).IsOK())
            continue;
        if (length == 0) {
            filled[i] = true;
            continue;
        }
        wanted.push_back(i);
        wires.push_back(wire);
    }
    if (wanted.empty())
        return Result();
    return WhileOpen([&] {
        ReadStackedLocked(entries, wanted, wires, filled);
        return Result();
    });
}

Result GevPortImpl::WriteBytes(int64_t address, const uint8_t* buffer, int64_t length) {
    const uint64_t wire = WireAddress(address);
    Result refused = CheckTransfer("Write", address, wire, buffer, length);
    if (!refused.IsOK())
        return refused;
    if (wire % 4 != 0 || length % 4 != 0)
        return Result(LxResultCode::INVALID_PARAMETER,
                      "Write of %lld bytes at 0x%llX: the device writes whole 32-bit words at multiples of 4",
                      static_cast<long long>(length), static_cast<unsigned long long>(address));
    return WhileOpen([&] {
        if (length == 0)
            return Result();
        const uint32_t start = static_cast<uint32_t>(wire);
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
