#pragma once

#include "DeviceBackend.h"
#include "SoftwareCamera.h"

namespace LxDevicesLib {

// The built-in software camera as an open device.
class SoftwareDevice : public DeviceBackend {
public:
    LxResult Open() { return m_camera.Create(); }

    GenApi::IPort* Port() override { return m_camera.Port(); }
    GenApi::INodeMap* NodeMap() override { return m_camera.NodeMap(); }
    LxGenParameterArray* Parameters() override { return m_camera.Parameters(); }
    LxResult Description(std::vector<uint8_t>& bytes) override {
        bytes.assign(m_camera.Description().begin(), m_camera.Description().end());
        return LxResult();
    }
    const char* NoStreamReason() const override {
        return "it simulates the features of a camera, not its sensor, and has no image stream";
    }

private:
    SoftwareCamera m_camera;
};

}  // namespace LxDevicesLib
