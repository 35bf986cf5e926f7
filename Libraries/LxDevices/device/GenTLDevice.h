#pragma once

#include "DeviceBackend.h"
#include "LxDeviceSource.h"
#include "LxGenTLDevice.h"

namespace LxDevicesLib {

// A device of a GenTL producer: the producer loaded (a path, or a name found on
// GENICAM_GENTL64_PATH), the device chosen by identifier, serial number or user name (the first
// without one), its remote port, description and parameter array.
class GenTLDevice : public DeviceBackend {
public:
    LxResult Open(const LxDeviceSource& source);

    GenApi::IPort* Port() override { return m_device.GetPort(); }
    GenApi::INodeMap* NodeMap() override;
    LxGenParameterArray* Parameters() override { return m_device.GetParameters(); }
    LxResult Description(std::vector<uint8_t>& bytes) override;
    LxResult TakeTransferError() override { return m_device.TakeTransferError(); }
    LxGenTLDevice* GenTL() override { return &m_device; }
    LxResult HasStream() const override;
    LxResult OpenAcquisition(const LxAcquisitionOptions& options,
                             std::unique_ptr<AcquisitionBackend>& acquisition) override;
    LxResult Close() override { return m_device.Close(); }

private:
    LxGenTLDevice m_device;
};

}  // namespace LxDevicesLib
