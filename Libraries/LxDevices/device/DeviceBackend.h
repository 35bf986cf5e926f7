#pragma once

#include <cstdint>
#include <vector>

#include "LxResult.h"

class LxGenParameterArray;
class LxGevDevice;

namespace GenApi {
struct INodeMap;
struct IPort;
}  // namespace GenApi

namespace LxDevicesLib {

// One kind of open device, as LxDevice hands it out. Destroying it ends the device in the order
// its parts need, as Close does.
class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;
    virtual GenApi::IPort* Port() = 0;
    virtual GenApi::INodeMap* NodeMap() = 0;
    virtual LxGenParameterArray* Parameters() = 0;
    virtual LxResult Description(std::vector<uint8_t>& bytes) = 0;
    virtual LxResult CheckUsable() { return LxResult(); }
    virtual LxResult TakeTransferError() { return LxResult(); }
    virtual LxGevDevice* Gev() { return nullptr; }
    virtual LxResult Close() { return LxResult(); }
};

}  // namespace LxDevicesLib
