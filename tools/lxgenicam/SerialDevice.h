#pragma once

#include <string>
#include <vector>

#include "DeviceSession.h"

namespace LxTool {

// A Camera Link camera on a serial port, through the library's Camera Link array: the line is
// opened raw, 8N1, at the baud rate given (9600 without one), and the array is built from the
// first description the camera's manifest lists.
class SerialDevice : public Device {
public:
    // Prints why on standard error and returns false when the camera cannot be reached.
    bool Open(const std::string& option);
    LxGenParameterArray& Parameters() override { return m_array; }
    GenApi::INodeMap* NodeMap() override { return m_array.GetNodeMap(); }
    bool Description(std::vector<uint8_t>& bytes) override;

private:
    LxGenParameterArrayCL m_array;
};

// The port identifier for "PATH[:BAUD]": the library's "PATH@BAUD". Other texts (a path, or
// already "PATH@BAUD") stay as they are.
std::string SerialPortId(const std::string& option);

}  // namespace LxTool
