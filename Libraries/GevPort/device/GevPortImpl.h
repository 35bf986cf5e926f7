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
    QoUtilsLib::Result ReadRegistersLocked(const uint32_t* addresses, uint32_t* values, size_t count);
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
