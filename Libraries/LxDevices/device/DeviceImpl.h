#pragma once

#include <memory>

#include "DeviceBackend.h"
#include "LxDeviceSource.h"
#include "LxString.h"

namespace LxDevicesLib {

// The state behind an LxDevice: the open device of its kind, and what names it.
class DeviceImpl {
public:
    LxResult Open(const LxDeviceSource& source);
    LxResult Close();

    std::unique_ptr<DeviceBackend> backend;
    LxDeviceKind kind = LxDeviceKind::None;
    LxString name;
};

}  // namespace LxDevicesLib
