#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "Gvcp.h"
#include "QoUtilsLib/Result.h"
#include "UdpSocket.h"

namespace QoUtilsLib {
class Logger;
}

namespace LxGevPortLib {

// How long to wait for acknowledges. A command is sent again, with its request id, whenever an
// answer time passes without its acknowledge, until the request time is spent (or the number of
// sendings reached, when one is set): a lost command or acknowledge costs one answer time, not the
// command.
struct GvcpTiming {
    int answerMilliseconds = 500;  // per sending
    // At most this many sendings of one command; 0 for as many as the request time allows.
    int attempts = 0;
    // The time for all the sendings of one command; pending acknowledges may extend it.
    int requestMilliseconds = 10000;
    // Pending acknowledges extend the wait, but never beyond this much after the first sending.
    int pendingLimitMilliseconds = 30000;
};

// What a command does, to name it in errors: count is registers (READREG, WRITEREG) or bytes.
struct GvcpOperation {
    uint16_t command = 0;
    uint32_t address = 0;
    uint32_t count = 0;
};
// "READREG of 0x00000A00", "READREG of 12 registers, the first at 0x00000A00",
// "READMEM of 536 bytes at 0x00010000".
std::string Describe(const GvcpOperation& operation);

// Milliseconds on a clock that also runs while the machine sleeps, as a device's heartbeat
// time-out does.
int64_t ContactClockMilliseconds();

// The control channel to one device: numbers the commands, sends them, sends them again when no
// acknowledge comes, and picks the acknowledge of the command out of whatever arrives (stale
// answers to earlier commands, datagrams of others, garbage). One command at a time: callers
// serialise their use.
class GvcpChannel {
public:
    GvcpChannel();
    ~GvcpChannel();
    GvcpChannel(const GvcpChannel&) = delete;
    GvcpChannel& operator=(const GvcpChannel&) = delete;

    QoUtilsLib::Result Open(uint32_t deviceAddress, uint16_t devicePort);
    void Close();
    bool IsOpen() const { return m_socket.IsOpen(); }
    void SetTiming(const GvcpTiming& timing) { m_timing = timing; }
    // Some devices take only reads of the privilege register for heartbeats, however busy the
    // port is with other commands. With a period (0: none), a command about to be sent, first or
    // again, is preceded by such a read once that long has passed since the last one went out;
    // its acknowledge is not waited for.
    void SetHeartbeatPeriod(int periodMilliseconds) { m_heartbeatPeriod = periodMilliseconds; }
    const GvcpTiming& Timing() const { return m_timing; }

    // Sends the command, renumbered, and waits for its acknowledge: of the kind that answers the
    // command, and with at least successPayload bytes when its status is success. OK when such an
    // acknowledge came, whatever its status (the caller names the failing address); TIMEOUT,
    // PROTOCOL_ERROR or NETWORK_ERROR otherwise. The acknowledge's payload stays valid until the
    // next Transact.
    QoUtilsLib::Result Transact(std::vector<uint8_t>& command, const GvcpOperation& operation,
                                size_t successPayload, Gvcp::Ack& ack);

    // When the device last showed that a command reached it (ContactClockMilliseconds): the latest
    // sending before an acknowledge of the command came, or a pending acknowledge's arrival; 0
    // before any. May be read from any thread.
    int64_t LastContact() const { return m_lastContact.load(); }
    // Whether the last Transact got no acknowledge of its command at all, from any sending.
    bool LastUnanswered() const { return m_lastUnanswered; }
    // The largest READMEM block whose acknowledge reaches this host in one datagram, unfragmented
    // on the route to the device; at least Gvcp::kMaxMemoryBlock.
    size_t LargestUnfragmentedBlock() const;

    // "127.0.0.1", with ":port" when it is not the standard one.
    const std::string& DeviceText() const { return m_deviceText; }

private:
    uint16_t NextRequestId();
    // Sends a read of the privilege register when the heartbeat period has passed since the last.
    void KeepAlive(const GvcpOperation& operation);

    UdpSocket m_socket;
    uint32_t m_device = 0;
    uint16_t m_devicePort = Gvcp::kDevicePort;
    std::string m_deviceText;
    uint16_t m_lastRequestId = 0;
    GvcpTiming m_timing;
    int m_heartbeatPeriod = 0;
    std::chrono::steady_clock::time_point m_lastHeartbeat{};  // of the last read of the privilege
    std::atomic<int64_t> m_lastContact{0};
    bool m_lastUnanswered = false;
    std::vector<uint8_t> m_buffer;
    QoUtilsLib::Logger* m_logger = nullptr;
};

}  // namespace LxGevPortLib
