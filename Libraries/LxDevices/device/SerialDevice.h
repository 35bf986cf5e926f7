#pragma once

#include <string>

#include "DeviceBackend.h"
#include "LxDeviceSource.h"
#include "LxGenParameterArrayCL.h"

namespace LxDevicesLib {

// A Camera Link camera on a serial port, through the library's Camera Link array: the line is
// opened raw, 8N1, at the baud rate given (9600 without one), and the array is built from the
// first description the camera's manifest lists.
class SerialDevice : public DeviceBackend {
public:
    LxResult Open(const LxDeviceSource& source);

    // The array reaches the camera through a port of its own.
    GenApi::IPort* Port() override { return nullptr; }
    GenApi::INodeMap* NodeMap() override { return m_array.GetNodeMap(); }
    LxGenParameterArray* Parameters() override { return &m_array; }
    LxResult Description(std::vector<uint8_t>& bytes) override;
    const char* NoStreamReason() const override {
        return "its serial line carries control only; its images come through a frame grabber";
    }

private:
    LxGenParameterArrayCL m_array;
};

// The port identifier for "PATH[:BAUD]": the library's "PATH@BAUD". Other texts (a path, or
// already "PATH@BAUD") stay as they are.
std::string SerialPortId(const std::string& line);

}  // namespace LxDevicesLib
