#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "LxExport.h"
#include "GenApi/IPortStacked.h"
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

struct LX_EXPORT LxGevPortOptions {
    // A command whose acknowledge has not come by then is sent again, with the same request id.
    uint32_t answerTimeoutMs = 500;
    // The time for one command, all its sendings included: on a lossy link a lost command or
    // acknowledge costs an answer time, and the command fails (TIMEOUT, naming the address) only
    // once this is spent. 0 takes LXGENICAM_GEV_REQUEST_TIMEOUT_MS from the environment, else 10000.
    uint32_t requestTimeoutMs = 0;
    // At most this many sendings of one command; 0 for as many as requestTimeoutMs allows.
    uint32_t attempts = 0;
    // Pending acknowledges extend the wait for a slow command up to this much in all.
    uint32_t pendingLimitMs = 30000;
    // Written to the device's heartbeat time-out when control is taken; 0 keeps the device's.
    uint32_t heartbeatTimeoutMs = 0;
    uint16_t devicePort = 3956;  // the device's control port
    // When another application holds control, the port waits out the device's heartbeat time-out
    // (in case the holder has gone away without releasing it) and asks once more, if that wait
    // is no longer than this; 0 asks only once.
    uint32_t controlWaitLimitMs = 10000;
    // The largest READMEM block asked for. 0: the largest the device takes, up to what one
    // datagram carries unfragmented on the route (the first read longer than the standard's 536
    // bytes asks for it once; a device that refuses or ignores it is read in 536-byte blocks).
    // 536 or less keeps to the standard's block.
    uint32_t maxMemoryBlock = 0;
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
//
// As a GenApi::IPortStacked it reads what a node map reads ahead in as few commands as the device
// allows: single registers by READREG, as many in one as the device takes (its capability
// register says whether it takes more than one), and ranges that touch or overlap merged into
// READMEMs of at most a packet (536 bytes) each. A command the device refuses costs only the
// entries it holds: the device's answer tells how many came before the failing register, or the
// rest are read again in halves, and ranges are read alone, so that each unreadable entry fails
// alone (the node map then reads it alone, and the error names its address).
//
// A device that goes away is not waited for again and again. Once it lets a command go unanswered
// for the whole request time-out, the port refuses what follows at once (TIMEOUT, "... stopped answering")
// until the device answers a heartbeat again; without control there is no heartbeat, and the
// port stays so until it is reopened. The port knows control lost (CONTROL_LOST for every
// transfer, until reopened) when a heartbeat finds no application in control (the device
// restarted), when the device refuses a write for access, or when nothing of the port reached the
// device for longer than its heartbeat time-out (the process was stopped, the machine slept, the
// device was silent that long).
class LX_EXPORT LxGevPort : public GenApi::IPortStacked {
public:
    LxGevPort();
    ~LxGevPort() override;
    LxGevPort(const LxGevPort&) = delete;
    LxGevPort& operator=(const LxGevPort&) = delete;

    // Opens the channel to the device at address (dotted IPv4, "192.168.1.20") and takes the
    // privilege the access asks for: ACCESS_DENIED when another application controls the device
    // (also when asked again after its heartbeat time-out, see controlWaitLimitMs), TIMEOUT when
    // nothing answers.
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
    // The device's heartbeat time-out in milliseconds, read when control was taken or written
    // through the port since (else 0).
    uint32_t GetHeartbeatTimeout() const;
    // Why the port refuses every transfer (TIMEOUT for a device that stopped answering,
    // CONTROL_LOST, STATE_ERROR when closed); OK while it does not. Sends nothing; waits for an
    // exchange under way.
    LxResult CheckDevice();
    // Called once when the port knows control lost, from the thread that noticed (the heartbeat's
    // or a caller's) and outside the port's locks: for example to drop a node map's cached values,
    // which would otherwise still be given out. Null for none. Returns once a call under way has
    // ended; not to be called from the handler.
    void SetControlLostHandler(std::function<void()> handler);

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
    // Leaves unfilled what cannot be read; throws as Read does when the port cannot be used at all.
    void ReadStacked(GenApi::PORT_REGISTER_STACK_ENTRY* entries, size_t count, bool* filled) override;
    // RW with control, RO when monitoring, NA when closed.
    GenApi::EAccessMode GetAccessMode() const override;

private:
    LxGevPortLib::GevPortImpl* m_impl;
};
