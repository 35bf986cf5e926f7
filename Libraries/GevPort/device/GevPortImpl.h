#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "GvcpChannel.h"
#include "Heartbeat.h"
#include "LxGevPort.h"
#include "QoUtilsLib/Result.h"

namespace QoUtilsLib {
class Logger;
}

namespace LxGevPortLib {

// The state behind LxGevPort: the channel, the privilege held and its heartbeat. One mutex
// serialises every exchange with the device, the heartbeat's included.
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
    // Any address and length within the 32-bit address space.
    QoUtilsLib::Result ReadBytes(int64_t address, uint8_t* buffer, int64_t length);
    // Whole words at a multiple of 4.
    QoUtilsLib::Result WriteBytes(int64_t address, const uint8_t* buffer, int64_t length);

    void SetLastError(const QoUtilsLib::Result& error);
    QoUtilsLib::Result LastError() const;

private:
    enum Mode { kClosed, kMonitor, kControl, kExclusive };

    // The exchange's result under the mutex, or the refusal of a port that is not open.
    template <class Exchange>
    QoUtilsLib::Result WhileOpen(Exchange exchange);
    QoUtilsLib::Result ReadRegistersLocked(const uint32_t* addresses, uint32_t* values, size_t count);
    QoUtilsLib::Result WriteRegistersLocked(const uint32_t* addresses, const uint32_t* values, size_t count);
    QoUtilsLib::Result ReadMemoryLocked(uint32_t address, uint8_t* buffer, size_t length);
    QoUtilsLib::Result WriteMemoryLocked(uint32_t address, const uint8_t* buffer, size_t length);
    QoUtilsLib::Result DeviceError(const GvcpOperation& operation, uint32_t failedAddress,
                                   uint16_t status) const;
    QoUtilsLib::Result TakeControlLocked(uint32_t privilege, const LxGevPortOptions& options);
    void ReleaseControlLocked(QoUtilsLib::Result& result);
    void Beat();
    void Log(int level, int line, const char* function, const std::string& message) const;

    std::mutex m_lifecycle;      // Open and Close, one at a time
    mutable std::mutex m_mutex;  // exchanges with the device
    GvcpChannel m_channel;
    Heartbeat m_heartbeat;
    std::atomic<int> m_mode{kClosed};
    std::atomic<uint32_t> m_capability{0};
    std::atomic<uint32_t> m_heartbeatTimeout{0};
    std::string m_address;

    mutable std::mutex m_errorMutex;
    QoUtilsLib::Result m_lastError;
    QoUtilsLib::Logger* m_logger = nullptr;
};

}  // namespace LxGevPortLib
