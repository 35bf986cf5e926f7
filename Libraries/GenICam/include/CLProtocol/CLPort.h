#pragma once

#include <cstdint>
#include <memory>

#include "LxExport.h"
#include "GCBase/GCBase.h"
#include "GenApi/IPort.h"

namespace CLProtocol {

// A Camera Link camera's register port over its serial line, speaking the GenICam generic control
// protocol (GenCP): read and write memory commands split to the device's transfer lengths (and
// to whole words for a device that needs them), pending acknowledges, one resend of a command
// whose answer was lost, status codes as exceptions, and the descriptions the device lists in
// its manifest.
//
// Identifiers:
// - port: a serial device path, optionally "@" and a baud rate ("/dev/ttyUSB0",
//   "/dev/ttyS1@115200"); 9600 baud without one. The line runs raw, 8N1, no flow control.
// - device: "GenCP#<manufacturer>#<family>#<model>#<device version>#<serial number>" from the
//   device's bootstrap registers ('%', '#', '*' and control bytes in a field as %XX); a
//   template has "*" for any field ("GenCP#Acme#*#*#*#*").
// - XML: "Manifest<index>#<XML|ZIP>#<file version>#<schema version>", as GetXMLIDs lists them;
//   "Manifest<index>" alone names the same entry.
// - time-outs: milliseconds. A device gets at least the maximum response time it reports, and
//   every command the time its bytes take on the line.
//
// Every failure is a GenericException whose description says what went wrong on the line. One
// port may be used from several threads; its commands go out one at a time.
class LX_EXPORT CCLPort : public GenApi::IPort {
public:
    CCLPort();
    ~CCLPort() override;
    CCLPort(const CCLPort&) = delete;
    CCLPort& operator=(const CCLPort&) = delete;

    // Opens the serial line, reads the device's bootstrap registers and checks the device against
    // the identifier or template (empty: any device). A connection held before is replaced only
    // when the new one succeeds.
    void Connect(const GenICam::gcstring& portId, const GenICam::gcstring& deviceId);
    void Disconnect();
    bool IsConnected() const;
    // Of the current connection; empty when not connected.
    GenICam::gcstring GetPortID() const;
    GenICam::gcstring GetDeviceID() const;

    // The descriptions in the device's manifest, in its order.
    void GetXMLIDs(GenICam::gcstring_vector& xmlIds);
    // The description's bytes; with unzip, the XML text of a zipped description.
    GenICam::gcstring GetXML(GenICam::gcstring xmlId, bool unzip);

    // The time a device has to answer a command (default 500 ms), on top of the time the command
    // and its answer take on the line at its baud rate.
    void SetSerialTimeOut(uint32_t milliseconds);
    uint32_t GetSerialTimeOut() const;
    // The longest one command may take in all, however often the device asks to wait and with
    // the one resend of a command whose answer was lost (default 30000 ms). 0 is refused.
    void SetRequestTimeLimit(uint32_t milliseconds);
    uint32_t GetRequestTimeLimit() const;

    // RW while connected, NA otherwise.
    GenApi::EAccessMode GetAccessMode() const override;
    void Read(void* buffer, int64_t address, int64_t length) override;
    void Write(const void* buffer, int64_t address, int64_t length) override;

    // The serial ports of this machine (see SerialPorts: ttyS that answer, ttyUSB, ttyACM).
    static void GetPortIDs(GenICam::gcstring_vector& portIds);
    // The device identifier templates this port understands.
    static void GetDeviceIDTemplates(GenICam::gcstring_vector& templates);
    // Opens the port, reads the device's identity and returns its identifier when it fits the
    // template; raises an exception when nothing answers in time or the device does not fit.
    static GenICam::gcstring ProbeDevice(const GenICam::gcstring& portId,
                                         const GenICam::gcstring& deviceIdTemplate, uint32_t timeoutMs);

    // The largest read and write one command carries on the current connection (0 when not
    // connected).
    size_t GetMaxReadChunk() const;
    size_t GetMaxWriteChunk() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace CLProtocol
