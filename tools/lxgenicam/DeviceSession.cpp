#include "DeviceSession.h"

#include "Commands.h"

namespace LxTool {

LxDeviceSource SourceOf(const DeviceOptions& options) {
    if (!options.serial.empty())
        return LxDeviceSource::CameraLink(options.serial);
    if (!options.gev.empty())
        return LxDeviceSource::GigEVision(options.gev);
    if (!options.xml.empty())
        return LxDeviceSource::Description(options.xml, options.memory);
    return LxDeviceSource::SoftwareCamera();
}

LxDevice* Session::OpenDevice() {
    if (m_tried) {
        if (!m_device)
            return nullptr;
        const LxResult usable = m_device->CheckUsable();
        if (usable.IsOK())
            return m_device.get();
        Failure(usable);
        return nullptr;
    }
    m_tried = true;
    auto device = std::make_unique<LxDevice>();
    const LxResult result = device->Open(SourceOf(m_options));
    if (!result.IsOK()) {
        Failure(result);
        return nullptr;
    }
    m_device = std::move(device);
    return m_device.get();
}

}  // namespace LxTool
