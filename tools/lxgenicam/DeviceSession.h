#pragma once

#include <memory>
#include <string>

#include "LxDevices.h"
#include "LxGenICam.h"

namespace LxTool {

// Where the device comes from: the global options given before the command.
struct DeviceOptions {
    std::string xml;     // --xml FILE|URL: a description over a memory device
    std::string memory;  // --memory FILE: the memory device's register image, from address 0
    std::string gev;     // --gev ADDRESS: a GigE Vision device
    std::string serial;  // --serial PATH[:BAUD]: a Camera Link camera on a serial port
};

// The source the options name: the built-in software camera without one.
LxDeviceSource SourceOf(const DeviceOptions& options);

// The global options and the device they name, opened on first use.
class Session {
public:
    explicit Session(DeviceOptions options) : m_options(std::move(options)) {}
    const DeviceOptions& Options() const { return m_options; }
    // Prints why on standard error and returns null when the device cannot be opened, or when
    // the one opened before can no longer be used.
    LxDevice* OpenDevice();

private:
    DeviceOptions m_options;
    std::unique_ptr<LxDevice> m_device;
    bool m_tried = false;
};

}  // namespace LxTool
