#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "DeviceHealth.h"
#include "GvcpChannel.h"
#include "Heartbeat.h"
#include "LxGevPort.h"
#include "QoUtilsLib/Result.h"

namespace QoUtilsLib {
class Logger;
}

namespace LxGevPortLib {

// The state behind LxGevPort: the channel, the privilege held, its heartbeat and what is known of
// the device's health. One mutex serialises every exchange with the device, the heartbeat's
// included.
class GevPortImpl {
public:
    GevPortImpl();
    ~GevPortImpl();

    QoUtilsLib::Result Open(const std::string& address, LxGevAccess access, const LxGevPortOptions& options);
    QoUtilsLib::Result Close();
    bool IsOpen() const { return m_mode.load() != kClosed; }
    LxGevAccess Access() const;
    std::string Address() const;
    uint32_t Capabilities() const { return m_capability.load(); }
    uint32_t HeartbeatTimeout() const { return m_heartbeatTimeout.load(); }
    GenApi::EAccessMode AccessMode() const;

    QoUtilsLib::Result ReadRegisters(const uint32_t* addresses, uint32_t* values, size_t count);
    QoUtilsLib::Result WriteRegisters(const uint32_t* addresses, const uint32_t* values, size_t count);
    // Any address and length within the 32-bit address space; of an address above it, the low 32
    // bits (the upper ones are flags of the description).
    QoUtilsLib::Result ReadBytes(int64_t address, uint8_t* buffer, int64_t length);
    // Whole words at a multiple of 4, addresses taken as by ReadBytes.
    QoUtilsLib::Result WriteBytes(int64_t address, const uint8_t* buffer, int64_t length);
    // Reads every entry, addresses taken as by ReadBytes, in as few commands as the device allows
    // (StackedRead.cpp): single registers by READREG, as many in one as the device takes, and
    // ranges that touch or overlap merged into READMEMs of at most a packet each. A command the
    // device refuses costs only the entries it holds: the others are read again, alone where the
    // device tells no more, so that each unreadable entry fails alone and is left unfilled. The
    // refusal of a port that cannot be used (closed, silent, control lost) fills nothing; once the
    // device stops answering on the way, the entries left stay unfilled.
    QoUtilsLib::Result ReadStacked(GenApi::PORT_REGISTER_STACK_ENTRY* entries, size_t count, bool* filled);

    // Why the port refuses every transfer (LxGevPort::CheckDevice), OK while it does not.
    QoUtilsLib::Result CheckDevice();
    void SetControlLostHandler(std::function<void()> handler) { m_health.SetLossHandler(std::move(handler)); }

    void SetLastError(const QoUtilsLib::Result& error);
    QoUtilsLib::Result LastError() const;

private:
    enum Mode { kClosed, kMonitor, kControl, kExclusive };

    // The exchange's result under the mutex, or the refusal of a port that is not open or that
    // cannot be used (RefusalLocked).
    template <class Exchange>
    QoUtilsLib::Result WhileOpen(Exchange exchange);
    // Sends one command and waits for its acknowledge. Once the port is open, it judges the
    // outcome: a command unanswered through every attempt makes the device silent; a write
    // refused for access while in control, or a command about to go out after the heartbeat
    // time-out has passed without contact, costs the control.
    QoUtilsLib::Result TransactLocked(std::vector<uint8_t>& command, const GvcpOperation& operation,
                                      size_t successPayload, Gvcp::Ack& ack);
    // The refusal of a silent device or of lost control; OK otherwise.
    QoUtilsLib::Result RefusalLocked();
    // The loss of control when nothing reached the device for longer than its heartbeat time-out;
    // OK otherwise and without control.
    QoUtilsLib::Result ControlLapsedLocked();
    void FallSilentLocked(const QoUtilsLib::Result& unanswered);
    void LoseControlLocked(const std::string& reason, uint16_t status = 0);
    // Whether the device still takes this port for the holder of control: its privilege register
    // shows control and it accepts this port's request for control once more.
    bool StillInControlLocked();
    // Takes a heartbeat time-out written through the port as the one the heartbeat keeps to.
    void HeartbeatTimeoutWrittenLocked();
    // Of a READREG that the device refused: how many of the registers came back, and whether the
    // failing one is the next (a device that sends no values, or all of them, with its refusal of
    // several does not tell which one failed; none count as read then).
    struct RefusedRead {
        size_t read = 0;
        bool located = false;
    };
    // The registers read before a failure are in values, and their number in refused (when given).
    QoUtilsLib::Result ReadRegistersLocked(const uint32_t* addresses, uint32_t* values, size_t count,
                                           RefusedRead* refused = nullptr);
    // Any range at a wire address, as ReadBytes reads it.
    QoUtilsLib::Result ReadBytesLocked(uint64_t wire, uint8_t* buffer, int64_t length);
    struct StackedRange;
    void ReadStackedLocked(GenApi::PORT_REGISTER_STACK_ENTRY* entries, const std::vector<size_t>& wanted,
                           const std::vector<uint64_t>& wires, bool* filled);
    void ReadWordsLocked(std::vector<StackedRange>& ranges);
    void ReadBlocksLocked(StackedRange& range);
    bool StillAnsweringLocked() const { return m_health.Get() == DeviceHealth::kAnswering; }
    QoUtilsLib::Result WriteRegistersLocked(const uint32_t* addresses, const uint32_t* values, size_t count);
    // In blocks of the largest size the device took; the first read that needs larger ones asks
    // whether the device takes them.
    QoUtilsLib::Result ReadMemoryLocked(uint32_t address, uint8_t* buffer, size_t length);
    // One READMEM of length bytes at the address.
    QoUtilsLib::Result ReadMemoryBlockLocked(uint32_t address, uint8_t* buffer, size_t length);
    // Reads a block larger than those taken so far, the first part of the length bytes at the
    // address: how many bytes were read, 0 when the device took no larger block (none is then
    // asked for again while open). A refused block is asked for again at half the size.
    size_t ReadLargerBlockLocked(uint32_t address, uint8_t* buffer, size_t length);
    QoUtilsLib::Result WriteMemoryLocked(uint32_t address, const uint8_t* buffer, size_t length);
    QoUtilsLib::Result DeviceError(const GvcpOperation& operation, uint32_t failedAddress,
                                   uint16_t status) const;
    QoUtilsLib::Result TakeControlLocked(uint32_t privilege, const LxGevPortOptions& options);
    // One request for the privilege: ACCESS_DENIED when the device refuses it, or ignores it
    // (ignored tells) while another application is in control.
    QoUtilsLib::Result RequestControlLocked(uint32_t privilege, bool& ignored);
    // The device's heartbeat time-out, or the fallback when it tells none.
    uint32_t ReadHeartbeatTimeoutLocked(uint32_t fallback);
    void ReleaseControlLocked(QoUtilsLib::Result& result);
    // The address the device gets for one of a description (logs the first that carries flags).
    uint64_t WireAddress(int64_t address);
    void Beat();
    // A beat when one is due (a heartbeat period after the last), unless one is under way; true
    // when it beat.
    bool BeatIfDueLocked();
    void BeatLocked();
    void BeatExchangeLocked();
    void Log(int level, int line, const char* function, const std::string& message) const;

    std::mutex m_lifecycle;      // Open and Close, one at a time
    mutable std::mutex m_mutex;  // exchanges with the device
    GvcpChannel m_channel;
    Heartbeat m_heartbeat;
    std::atomic<int> m_mode{kClosed};
    std::atomic<uint32_t> m_capability{0};
    std::atomic<uint32_t> m_heartbeatTimeout{0};
    std::string m_address;
    std::atomic<bool> m_flaggedAddressNoted{false};
    // Exchanges are judged for the device's health (not while opening or closing); under m_mutex.
    bool m_watching = false;
    bool m_confirmingControl = false;  // a write refused for access is being looked into
    int64_t m_lastBeat = 0;            // when the last beat went out (ContactClockMilliseconds)
    bool m_beating = false;            // a beat is under way
    // READMEM blocks: the largest asked for, the largest the device took, and the smallest it
    // refused (just above the largest taken once no larger one is to be asked for). Under m_mutex.
    size_t m_blockLimit = Gvcp::kMaxMemoryBlock;
    size_t m_blockTaken = Gvcp::kMaxMemoryBlock;
    size_t m_blockCeiling = Gvcp::kMaxMemoryBlock + 4;
    DeviceHealth m_health;

    mutable std::mutex m_errorMutex;
    QoUtilsLib::Result m_lastError;
    QoUtilsLib::Logger* m_logger = nullptr;
};

}  // namespace LxGevPortLib
