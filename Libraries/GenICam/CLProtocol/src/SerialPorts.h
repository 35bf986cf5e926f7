#pragma once

#include <string>
#include <vector>

namespace CLProtocol {

// The serial ports in a device folder, in the order of their names and numbers: every ttyUSB<n>
// and ttyACM<n> that is a character device, and every ttyS<n> that answers as a serial line
// (the kernel makes ttyS nodes for ports that are not there; those do not open, are no terminal
// or report no UART).
std::vector<std::string> ListSerialPorts(const std::string& folder = "/dev");

}  // namespace CLProtocol
