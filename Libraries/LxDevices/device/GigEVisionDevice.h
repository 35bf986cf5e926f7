#pragma once

#include "DeviceBackend.h"
#include "LxDeviceSource.h"
#include "LxGevDevice.h"

namespace LxDevicesLib {

// A GigE Vision camera: the port with the access asked for, its description and parameter array.
class GigEVisionDevice : public DeviceBackend {
public:
    LxResult Open(const LxDeviceSource& source);

    GenApi::IPort* Port() override { return m_device.GetPort(); }
    GenApi::INodeMap* NodeMap() override;
    LxGenParameterArray* Parameters() override { return m_device.GetParameters(); }
    LxResult Description(std::vector<uint8_t>& bytes) override;
    LxResult CheckUsable() override;
    LxResult TakeTransferError() override;
    LxGevDevice* Gev() override { return &m_device; }
    LxResult HasStream() const override { return LxResult(); }
    LxResult OpenAcquisition(const LxAcquisitionOptions& options,
                             std::unique_ptr<AcquisitionBackend>& acquisition) override;
    LxResult Close() override { return m_device.Close(); }

private:
    LxGevDevice m_device;
};

}  // namespace LxDevicesLib
