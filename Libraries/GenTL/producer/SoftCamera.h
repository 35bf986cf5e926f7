#pragma once

#include <memory>
#include <string>

#include "GenTLAbi.h"
#include "LxDevices.h"
#include "SoftPort.h"

namespace LxSoftProducer {

class SoftDevice;
class SoftInterface;

// One software camera the interface reaches: the devices library's built-in camera, its remote
// port (the camera's registers, and its description at SoftPort::kDescriptionAddress), and the
// device module while the consumer has it open.
class SoftCamera {
public:
    explicit SoftCamera(std::string id);
    ~SoftCamera();
    SoftCamera(const SoftCamera&) = delete;
    SoftCamera& operator=(const SoftCamera&) = delete;

    bool Create(std::string& error);
    const std::string& Id() const { return m_id; }
    LxDevice& Camera() { return m_camera; }
    SoftPort& RemotePort() { return *m_remote; }

    GenTLAbi::GC_ERROR GetInfo(GenTLAbi::DEVICE_INFO_CMD command, GenTLAbi::INFO_DATATYPE* type, void* buffer,
                               size_t* size);
    // One consumer at a time: a second opening is refused while the first lasts.
    GenTLAbi::GC_ERROR OpenDevice(SoftInterface& interface, GenTLAbi::DEVICE_ACCESS_FLAGS access,
                                  GenTLAbi::DEV_HANDLE* handle);
    // Closes the device module (and its stream) if it is open.
    void CloseDevice();
    SoftDevice* OpenDeviceModule() const { return m_device.get(); }

    // Ticks per second of the timestamps of its frames: nanoseconds.
    static constexpr uint64_t kTimestampFrequency = 1000000000ULL;

private:
    // The camera's text feature, read afresh (the consumer writes through the port).
    std::string Text(const char* feature);

    std::string m_id;
    LxDevice m_camera;
    std::unique_ptr<SoftPort> m_remote;
    std::unique_ptr<SoftDevice> m_device;
};

}  // namespace LxSoftProducer
