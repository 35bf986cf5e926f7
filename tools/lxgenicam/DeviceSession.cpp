#include "DeviceSession.h"

#include "Commands.h"

namespace LxTool {

void SplitGenTL(const std::string& text, std::string& producer, std::string& device) {
    size_t colon = text.find(".cti:");
    colon = colon == std::string::npos ? text.find(':') : colon + 4;
    producer = text.substr(0, colon);
    device = colon == std::string::npos ? std::string() : text.substr(colon + 1);
}

LxDeviceSource SourceOf(const DeviceOptions& options) {
    if (!options.gentl.empty()) {
        std::string producer, device;
        SplitGenTL(options.gentl, producer, device);
        return LxDeviceSource::GenTL(producer, device);
    }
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
