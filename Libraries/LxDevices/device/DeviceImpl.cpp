#include "DeviceImpl.h"

#include <exception>

#include "AcquisitionImpl.h"
#include "GenTLDevice.h"
#include "GigEVisionDevice.h"
#include "MemoryDevice.h"
#include "SerialDevice.h"
#include "SoftwareDevice.h"

namespace LxDevicesLib {
namespace {

// Opens one kind of device: the backend once open, or null with the result saying why.
template <class Backend, class... Arguments>
std::unique_ptr<DeviceBackend> OpenBackend(LxResult& result, Arguments&&... arguments) {
    auto backend = std::make_unique<Backend>();
    result = backend->Open(std::forward<Arguments>(arguments)...);
    if (!result.IsOK())
        return nullptr;
    return backend;
}

LxString NameOf(const LxDeviceSource& source) {
    switch (source.kind) {
        case LxDeviceKind::SoftwareCamera:
            return "software camera";
        case LxDeviceKind::Description:
            return "description " + source.description;
        case LxDeviceKind::GigEVision:
            return "GigE Vision device " + source.address;
        case LxDeviceKind::CameraLink:
            return "Camera Link device on " + source.serialLine;
        case LxDeviceKind::GenTL:
            return source.deviceId.IsEmpty() ? "GenTL device of " + source.producer
                                             : "GenTL device " + source.deviceId + " of " + source.producer;
        default:
            return "";
    }
}

}  // namespace

DeviceImpl::~DeviceImpl() {
    Close();
}

LxResult DeviceImpl::Open(const LxDeviceSource& source) {
    Close();
    LxResult result;
    // Building the parameters may throw (categories nested too deep); the result carries it.
    try {
        switch (source.kind) {
            case LxDeviceKind::SoftwareCamera:
                backend = OpenBackend<SoftwareDevice>(result);
                break;
            case LxDeviceKind::Description:
                backend = OpenBackend<MemoryDevice>(result, source);
                break;
            case LxDeviceKind::GigEVision:
                backend = OpenBackend<GigEVisionDevice>(result, source);
                break;
            case LxDeviceKind::CameraLink:
                backend = OpenBackend<SerialDevice>(result, source);
                break;
            case LxDeviceKind::GenTL:
                backend = OpenBackend<GenTLDevice>(result, source);
                break;
            default:
                return LxResult(LxResultCode::INVALID_PARAMETER, "the source names no kind of device");
        }
    } catch (const std::exception& error) {
        backend.reset();
        return LxResult(LxResultCode::GENAPI_EXCEPTION, error.what());
    }
    if (!backend)
        return result;
    kind = source.kind;
    name = NameOf(source);
    return result;
}

LxResult DeviceImpl::Close() {
    // The stream uses the port and the parameters: it goes first.
    LxResult result = acquisition ? acquisition->Close() : LxResult();
    if (backend) {
        const LxResult closed = backend->Close();
        if (result.IsOK())
            result = closed;
    }
    backend.reset();
    kind = LxDeviceKind::None;
    name = "";
    return result;
}

}  // namespace LxDevicesLib
