#include "GvcpChannel.h"

#include <algorithm>
#include <time.h>

#include <chrono>
#include <cstdio>

#include "LxGevResultCodes.h"
#include "LxResultCodes.h"
#include "QoUtilsLib/Logger.h"

namespace LxGevPortLib {

namespace {
using Clock = std::chrono::steady_clock;

int MillisecondsUntil(Clock::time_point deadline) {
    const Clock::duration left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    // Rounded up, so that the last fraction of a millisecond is waited for rather than spun through.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// Room for any datagram: a READMEM acknowledge may be as long as a datagram can be.
constexpr size_t kReceiveCapacity = 65536;
}  // namespace

int64_t ContactClockMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::string Describe(const GvcpOperation& operation) {
    const std::string name = Gvcp::MessageName(operation.command);
    char text[96];
    const bool registers = operation.command == Gvcp::READREG_CMD || operation.command == Gvcp::WRITEREG_CMD;
    if (registers && operation.count == 1)
        std::snprintf(text, sizeof text, " of 0x%08X", operation.address);
    else if (registers)
        std::snprintf(text, sizeof text, " of %u registers, the first at 0x%08X", operation.count,
                      operation.address);
    else if (operation.command == Gvcp::READMEM_CMD || operation.command == Gvcp::WRITEMEM_CMD)
        std::snprintf(text, sizeof text, " of %u bytes at 0x%08X", operation.count, operation.address);
    else
        text[0] = '\0';
    return name + text;
}

GvcpChannel::GvcpChannel() : m_buffer(kReceiveCapacity) {
    m_logger = QoUtilsLib::Logger::Create("LxGevPort", nullptr, 0);
}

GvcpChannel::~GvcpChannel() {
    QoUtilsLib::Logger::Free(m_logger);
}

QoUtilsLib::Result GvcpChannel::Open(uint32_t deviceAddress, uint16_t devicePort) {
    m_device = deviceAddress;
    m_devicePort = devicePort;
    m_heartbeatPeriod = 0;
    m_deviceText = Gvcp::AddressText(deviceAddress);
    if (devicePort != Gvcp::kDevicePort)
        m_deviceText += ":" + std::to_string(devicePort);
    if (!m_socket.Open())
        return QoUtilsLib::Result(LxGevResultCode::NETWORK_ERROR, "%s", m_socket.Error().c_str());
    return QoUtilsLib::Result();
}

void GvcpChannel::Close() {
    m_socket.Close();
}

uint16_t GvcpChannel::NextRequestId() {
    // 0 is no valid request id.
    if (++m_lastRequestId == 0)
        m_lastRequestId = 1;
    return m_lastRequestId;
}

size_t GvcpChannel::LargestUnfragmentedBlock() const {
    const uint32_t mtu = UdpSocket::RouteMtu(m_device);
    const size_t overhead = Gvcp::kDatagramOverhead + Gvcp::kHeaderSize + 4;
    if (mtu <= overhead + Gvcp::kMaxMemoryBlock)
        return Gvcp::kMaxMemoryBlock;
    return std::min((mtu - overhead) & ~size_t(3), Gvcp::kLargestMemoryBlock);
}

void GvcpChannel::KeepAlive(const GvcpOperation& operation) {
    const bool beat = operation.command == Gvcp::READREG_CMD &&
                      operation.address == Gvcp::Register::kControlChannelPrivilege;
    const Clock::time_point now = Clock::now();
    if (beat ||
        (m_heartbeatPeriod > 0 && now - m_lastHeartbeat >= std::chrono::milliseconds(m_heartbeatPeriod))) {
        m_lastHeartbeat = now;
        if (beat)
            return;
        const uint32_t privilege = Gvcp::Register::kControlChannelPrivilege;
        const std::vector<uint8_t> read = Gvcp::ReadRegistersCommand(NextRequestId(), &privilege, 1);
        // Its acknowledge, should it come, is one of an earlier command for whatever waits then.
        m_socket.SendTo(m_device, m_devicePort, read.data(), read.size());
    }
}

QoUtilsLib::Result GvcpChannel::Transact(std::vector<uint8_t>& command, const GvcpOperation& operation,
                                         size_t successPayload, Gvcp::Ack& ack) {
    if (!m_socket.IsOpen())
        return QoUtilsLib::Result(LxResultCode::STATE_ERROR, "The port to %s is closed",
                                  m_deviceText.c_str());
    const uint16_t requestId = NextRequestId();
    Gvcp::SetRequestId(command, requestId);
    const uint16_t expected = static_cast<uint16_t>(operation.command + 1);
    const int answerMilliseconds = std::max(1, m_timing.answerMilliseconds);
    const int attempts = std::max(0, m_timing.attempts);
    const int requestMilliseconds = std::max(1, m_timing.requestMilliseconds);
    const Clock::time_point start = Clock::now();
    const Clock::time_point requestEnd = start + std::chrono::milliseconds(requestMilliseconds);
    const Clock::time_point pendingLimit =
        start + std::chrono::milliseconds(m_timing.pendingLimitMilliseconds);
    int unfit = 0;       // acknowledges of this command that do not answer it properly
    int unreadable = 0;  // datagrams from the device that are no acknowledge at all
    bool pendingExpired = false;
    bool cutShort = false;  // a wait ended at the request's end rather than after the answer time
    m_lastUnanswered = true;
    int64_t sentAt = 0;
    int attempt = 0;
    // A lost command or acknowledge is sent again until the request's time is spent: the first
    // sending always goes, the others while time is left.
    for (; (attempts == 0 || attempt < attempts) && !pendingExpired &&
           (attempt == 0 || Clock::now() < requestEnd);
         ++attempt) {
        // A retry keeps the request id: a late acknowledge of the first sending answers it too,
        // and a device can tell a repeated command from a new one.
        KeepAlive(operation);
        sentAt = ContactClockMilliseconds();
        if (!m_socket.SendTo(m_device, m_devicePort, command.data(), command.size()))
            return QoUtilsLib::Result(LxGevResultCode::NETWORK_ERROR, "%s to %s failed: %s",
                                      Describe(operation).c_str(), m_deviceText.c_str(),
                                      m_socket.Error().c_str());
        Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(answerMilliseconds);
        if (deadline > requestEnd) {
            deadline = std::max(requestEnd, start + std::chrono::milliseconds(1));
            cutShort = true;
        }
        for (;;) {
            const int left = MillisecondsUntil(deadline);
            if (left <= 0)
                break;
            UdpSocket::Datagram datagram;
            const UdpSocket::Wait wait = m_socket.Receive(m_buffer.data(), m_buffer.size(), left, datagram);
            if (wait == UdpSocket::Wait::TimedOut)
                continue;
            if (wait == UdpSocket::Wait::Failed)
                return QoUtilsLib::Result(LxGevResultCode::NETWORK_ERROR, "%s to %s failed: %s",
                                          Describe(operation).c_str(), m_deviceText.c_str(),
                                          m_socket.Error().c_str());
            if (datagram.address != m_device)
                continue;
            const Gvcp::Verdict verdict = datagram.truncated
                                              ? Gvcp::Verdict::Unreadable
                                              : Gvcp::Classify(m_buffer.data(), datagram.size, requestId,
                                                               expected, successPayload, ack);
            if (verdict == Gvcp::Verdict::Unreadable) {
                ++unreadable;
                continue;
            }
            if (verdict == Gvcp::Verdict::Stale)
                continue;  // a late or repeated acknowledge of an earlier command
            m_lastUnanswered = false;
            if (verdict == Gvcp::Verdict::Pending) {
                // The device is at work on the command: as good as an answer for its heartbeat.
                m_lastContact = ContactClockMilliseconds();
                uint16_t milliseconds = 0;
                Gvcp::PendingMilliseconds(ack, milliseconds);
                const Clock::time_point extended =
                    Clock::now() + std::chrono::milliseconds(milliseconds + answerMilliseconds);
                deadline = std::min(std::max(deadline, extended), pendingLimit);
                if (deadline == pendingLimit)
                    pendingExpired = true;
                continue;
            }
            m_lastContact = std::max(m_lastContact.load(), sentAt);
            if (verdict == Gvcp::Verdict::Unfit) {
                ++unfit;
                continue;
            }
            return QoUtilsLib::Result();
        }
        if (m_logger->IsPriorityEnabled(QoUtilsLib::LOG_DEBUG))
            m_logger->Log(QoUtilsLib::LOG_DEBUG, "Libraries/GevPort/GvcpChannel", __LINE__,
                          "LxGevPortLib::GvcpChannel::Transact", "No answer from %s to %s after sending %d",
                          m_deviceText.c_str(), Describe(operation).c_str(), attempt + 1);
    }
    char tries[96];
    if (cutShort)
        std::snprintf(tries, sizeof tries, "%d attempt%s in %d ms", attempt, attempt == 1 ? "" : "s",
                      requestMilliseconds);
    else
        std::snprintf(tries, sizeof tries, "%d attempt%s of %d ms", attempt, attempt == 1 ? "" : "s",
                      answerMilliseconds);
    if (unfit || unreadable)
        return QoUtilsLib::Result(LxGevResultCode::PROTOCOL_ERROR,
                                  "%s answered %s with %d acknowledge%s that do not fit it and %d "
                                  "unreadable datagram%s (%s)",
                                  m_deviceText.c_str(), Describe(operation).c_str(), unfit,
                                  unfit == 1 ? "" : "s", unreadable, unreadable == 1 ? "" : "s", tries);
    if (pendingExpired)
        return QoUtilsLib::Result(LxGevResultCode::TIMEOUT, "%s still had %s pending after %d ms",
                                  m_deviceText.c_str(), Describe(operation).c_str(),
                                  m_timing.pendingLimitMilliseconds);
    return QoUtilsLib::Result(LxGevResultCode::TIMEOUT, "No answer from %s to %s (%s)", m_deviceText.c_str(),
                              Describe(operation).c_str(), tries);
}

}  // namespace LxGevPortLib
