#pragma once

#include <memory>

#include "DeviceBackend.h"
#include "LxDeviceSource.h"
#include "LxString.h"

namespace LxDevicesLib {

class AcquisitionImpl;

// The state behind an LxDevice: the open device of its kind, what names it, and the acquisition
// open on it, which closes before the device does.
class DeviceImpl {
public:
    ~DeviceImpl();
    LxResult Open(const LxDeviceSource& source);
    LxResult Close();

    std::unique_ptr<DeviceBackend> backend;
    LxDeviceKind kind = LxDeviceKind::None;
    LxString name;
    AcquisitionImpl* acquisition = nullptr;
};

}  // namespace LxDevicesLib
