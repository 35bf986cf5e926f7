#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "AcquisitionBackend.h"
#include "LxResult.h"

class LxGenParameterArray;
class LxGevDevice;
class LxGenTLDevice;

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
    virtual LxGenTLDevice* GenTL() { return nullptr; }
    // OK when the device has a stream; NOT_SUPPORTED, saying why, when it has none.
    virtual LxResult HasStream() const { return LxResult(LxResultCode::NOT_SUPPORTED, NoStreamReason()); }
    // Opens the device's stream; called only when it has one.
    virtual LxResult OpenAcquisition(const LxAcquisitionOptions&, std::unique_ptr<AcquisitionBackend>&) {
        return HasStream();
    }
    // Why the device has no stream.
    virtual const char* NoStreamReason() const { return "it has no image stream"; }
    virtual LxResult Close() { return LxResult(); }
};

}  // namespace LxDevicesLib
