#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LxGenICam.h"

namespace LxTool {

// Where the device comes from: the global options given before the command.
struct DeviceOptions {
    std::string xml;     // --xml FILE|URL: a description over a memory device
    std::string memory;  // --memory FILE: the memory device's register image, from address 0
    std::string gev;     // --gev ADDRESS: a GigE Vision device
    std::string serial;  // --serial PATH[:BAUD]: a Camera Link camera on a serial port
};

// Device memory for descriptions opened without a camera: an optional image from address 0 on,
// and every other byte 0 until written.
class MemoryDevicePort : public GenApi::IPort {
public:
    GenApi::EAccessMode GetAccessMode() const override { return GenApi::RW; }
    void Read(void* buffer, int64_t address, int64_t length) override;
    void Write(const void* buffer, int64_t address, int64_t length) override;
    void SetImage(std::vector<uint8_t> image) { m_image = std::move(image); }

private:
    std::vector<uint8_t> m_image;
    std::map<int64_t, uint8_t> m_written;
};

// An open device: its node map and parameter array, and where its description came from.
class Device {
public:
    virtual ~Device() = default;
    virtual LxGenParameterArray& Parameters() = 0;
    virtual GenApi::INodeMap* NodeMap() = 0;
    // The description exactly as retrieved (zipped or not). Prints why and returns false when it
    // cannot be had.
    virtual bool Description(std::vector<uint8_t>& bytes) = 0;
    // Whether the device can still be used (a camera may have stopped answering or its control
    // been lost since it was opened); prints why not.
    virtual bool Usable() { return true; }
    // Whether a transfer with the device failed since the last call: tells a value that the device
    // could not give from one it gave but that does not fit the description.
    virtual bool TransferFailed() { return false; }
};

// The global options and the device they name, opened on first use.
class Session {
public:
    explicit Session(DeviceOptions options) : m_options(std::move(options)) {}
    ~Session();
    const DeviceOptions& Options() const { return m_options; }
    // Prints why on standard error and returns null when the device cannot be opened, or when
    // the one opened before can no longer be used.
    Device* OpenDevice();

private:
    DeviceOptions m_options;
    std::unique_ptr<Device> m_device;
    bool m_tried = false;
};

// "integer", "float", ... for a parameter's kind.
const char* KindName(const LxGenParameter& parameter);
// "RW", "RO", "WO", "NA" or "NI" for a parameter's access.
const char* AccessName(const LxGenParameter& parameter);
// Reads a whole file; false (with errno set) when it cannot be read.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes);

}  // namespace LxTool
