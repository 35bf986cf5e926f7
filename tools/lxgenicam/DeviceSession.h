#pragma once

#include <memory>
#include <string>
#include <vector>

#include "LxDevices.h"
#include "LxGenICam.h"

namespace LxTool {

// Where the device comes from: the global options given before the command.
struct DeviceOptions {
    std::string xml;     // --xml FILE|URL: a description over a memory device
    std::string memory;  // --memory FILE: the memory device's register image, from address 0
    std::string gev;     // --gev ADDRESS: a GigE Vision device
    std::string serial;  // --serial PATH[:BAUD]: a Camera Link camera on a serial port
    std::string gentl;   // --gentl PRODUCER[:DEVICE]: a device of a GenTL producer
};

// The source the options name: the built-in software camera without one.
LxDeviceSource SourceOf(const DeviceOptions& options);
// PRODUCER[:DEVICE] of --gentl: the producer ends at the ':' after ".cti" when it names the file
// so (a path may hold ':' of its own), else at the first ':'; the device is the rest.
void SplitGenTL(const std::string& text, std::string& producer, std::string& device);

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

// Whether a word is NAME=VALUE.
bool IsAssignment(const std::string& item);
// Writes each NAME=VALUE in order, as `set` does, with the device's range checks; prints why a
// feature is missing or refused its value and goes on with the next. 0 when all were written, else 1.
int SetFeatures(LxDevice& device, const std::vector<std::string>& assignments);

}  // namespace LxTool
