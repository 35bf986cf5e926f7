#pragma once

#include <cstdint>

#include "LxExport.h"
#include "LxGenParameterArray.h"
#include "LxResult.h"
#include "LxString.h"
#include "LxStringList.h"

namespace LxGenICamLib {
class GenParameterArrayCL;
}

// A parameter array for a Camera Link camera reached over its serial line. Connect to a serial
// port and a device, choose one of the descriptions the device offers, Build, and use the array
// like any other. The identifiers are those of CLProtocol::CCLPort: port identifiers are serial
// device paths ("/dev/ttyUSB0", optionally "@115200" for the baud rate), device identifiers
// "GenCP#<manufacturer>#<family>#<model>#<version>#<serial number>" ("*" for any field in a
// template), XML identifiers as GetXMLIDs lists them; time-outs are in milliseconds.
class LX_EXPORT LxGenParameterArrayCL : public LxGenParameterArray {
public:
    LxGenParameterArrayCL();
    ~LxGenParameterArrayCL() override;

    LxResult Connect(const LxString& portId, const LxString& deviceId);
    // Loads the description of that identifier from the device and fills the array; only once.
    LxResult Build(const LxString& xmlId);

    LxString GetPortID() const;
    LxString GetDeviceID() const;
    LxString GetXMLID() const;
    LxResult GetXMLIDs(LxStringList& list);

    // The time the device has to answer one command, besides the time the bytes take on the line;
    // 500 until set.
    LxResult GetSerialTimeout(uint32_t& value) const;
    LxResult SetSerialTimeout(uint32_t value);
    // The longest one command may take in all, however often the device asks to wait; 30000
    // until set, and more than 0.
    LxResult GetRequestTimeLimit(uint32_t& value) const;
    LxResult SetRequestTimeLimit(uint32_t value);

    // The serial ports of this machine; the list is emptied first.
    static void GetPortIDs(LxStringList& list);
    static void GetDeviceTemplates(LxStringList& list);
    // The identifier of the device on the port when it fits the template; empty when nothing
    // answers within the time-out or the device does not fit.
    static LxString ProbeDevice(const LxString& portId, const LxString& deviceTemplate, uint32_t timeout);

private:
    LxGenICamLib::GenParameterArrayCL* Internal() const;
};
