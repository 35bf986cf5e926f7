#include "GigEVisionDevice.h"

#include "GevAcquisition.h"
#include "GenApi/GenApi.h"

namespace LxDevicesLib {

LxResult GigEVisionDevice::Open(const LxDeviceSource& source) {
    if (source.address.IsEmpty())
        return LxResult(LxResultCode::INVALID_PARAMETER, "no GigE Vision address given");
    const LxResult result = m_device.Open(source.address, source.access, source.portOptions);
    if (result.IsOK())
        return result;
    return LxResult(
        result.GetCode(), result.GetSecondCode(),
        "cannot open the GigE Vision device " + source.address.str() + ": " + result.GetDescription().str());
}

GenApi::INodeMap* GigEVisionDevice::NodeMap() {
    GenApi::CNodeMapRef* nodeMap = m_device.GetNodeMap();
    return nodeMap ? nodeMap->_Ptr : nullptr;
}

LxResult GigEVisionDevice::Description(std::vector<uint8_t>& bytes) {
    // As Open retrieved it: a second fetch over the wire would double the wait on a slow link.
    return m_device.GetDescription(bytes);
}

// Asks the port, which sends nothing: the node map may still hold values of before.
LxResult GigEVisionDevice::CheckUsable() {
    return m_device.GetPort()->CheckDevice();
}

LxResult GigEVisionDevice::TakeTransferError() {
    LxGevPort& port = *m_device.GetPort();
    const LxResult error = port.GetLastError();
    port.ResetLastError();
    return error;
}

LxResult GigEVisionDevice::OpenAcquisition(const LxAcquisitionOptions& options,
                                           std::unique_ptr<AcquisitionBackend>& acquisition) {
    auto stream = std::make_unique<GevAcquisition>();
    const LxResult result = stream->Open(m_device, options);
    if (result.IsOK())
        acquisition = std::move(stream);
    return result;
}

}  // namespace LxDevicesLib
