#pragma once

#include <cstdint>
#include <vector>

#include "GenApi/IPort.h"
#include "LxGevResultCodes.h"
#include "LxResult.h"
#include "LxString.h"

namespace LxGevPortLib {
class GevPortImpl;
}

// What a port asks of the device when it opens.
enum class LxGevAccess {
    Monitor,    // reads only; no privilege taken, another application may control the device
    Control,    // reads and writes; other applications may still read
    Exclusive,  // reads and writes; other applications may not even read
};

struct LxGevPortOptions {
    uint32_t answerTimeoutMs = 500;  // per attempt
    uint32_t attempts = 3;           // sendings of one command before it times out
    // Pending acknowledges extend the wait for a slow command up to this much in all.
    uint32_t pendingLimitMs = 30000;
    // Written to the device's heartbeat time-out when control is taken; 0 keeps the device's.
    uint32_t heartbeatTimeoutMs = 0;
    uint16_t devicePort = 3956;  // the device's control port
};

// A register port to a GigE Vision device over its control protocol (UDP). Reads and writes
// registers and memory, splits large transfers into packets, retries lost commands, and turns
// the device's status codes into errors that name the address. With control (or exclusive)
// access it holds the device's control privilege, keeps it alive from a thread of its own with
// heartbeats well within the device's heartbeat time-out, and releases it on Close.
//
// As a GenApi::IPort it serves node maps: reads of any address and length (within 32 bits),
// writes of whole 32-bit words at addresses that are multiples of 4, the device's memory being
// big-endian. Descriptions of real devices put flags in the bits above 32 of some addresses: the
// device gets the low 32 bits of such an address, and a transfer that then runs past the end of
// the 32-bit space is refused. Its failures are thrown as GenICam::RuntimeException with the description of
// GetLastError(). Every operation may be called from any thread; they run one at a time.
class LxGevPort : public GenApi::IPort {
public:
    LxGevPort();
    ~LxGevPort() override;
    LxGevPort(const LxGevPort&) = delete;
    LxGevPort& operator=(const LxGevPort&) = delete;

    // Opens the channel to the device at address (dotted IPv4, "192.168.1.20") and takes the
    // privilege the access asks for: ACCESS_DENIED when another application controls the device,
    // TIMEOUT when nothing answers.
    LxResult Open(const LxString& address, LxGevAccess access = LxGevAccess::Control,
                  const LxGevPortOptions& options = LxGevPortOptions());
    // Stops the heartbeat, releases control and closes the channel; the port is closed even when
    // the release fails (the result tells). Closing a closed port is OK.
    LxResult Close();
    bool IsOpen() const;
    LxGevAccess GetAccess() const;
    LxString GetAddress() const;
    // The device's capability register, as read on Open.
    uint32_t GetCapabilities() const;
    // The device's heartbeat time-out in milliseconds, read when control was taken (else 0).
    uint32_t GetHeartbeatTimeout() const;

    // Register values in host order. Several registers go in one packet when the device can.
    LxResult ReadRegister(uint32_t address, uint32_t& value);
    LxResult WriteRegister(uint32_t address, uint32_t value);
    LxResult ReadRegisters(const std::vector<uint32_t>& addresses, std::vector<uint32_t>& values);
    LxResult WriteRegisters(const std::vector<uint32_t>& addresses, const std::vector<uint32_t>& values);
    // Device memory as bytes. Reads take any address and length; writes whole 32-bit words at a
    // multiple of 4 (INVALID_PARAMETER otherwise), by WRITEREG when the device has no WRITEMEM.
    LxResult ReadMemory(uint32_t address, void* buffer, uint32_t length);
    LxResult WriteMemory(uint32_t address, const void* buffer, uint32_t length);

    // The failure behind the last exception that Read or Write threw; OK when none did since
    // the port was made or the error reset.
    LxResult GetLastError() const;
    void ResetLastError();

    void Read(void* buffer, int64_t address, int64_t length) override;
    void Write(const void* buffer, int64_t address, int64_t length) override;
    // RW with control, RO when monitoring, NA when closed.
    GenApi::EAccessMode GetAccessMode() const override;

private:
    LxGevPortLib::GevPortImpl* m_impl;
};
