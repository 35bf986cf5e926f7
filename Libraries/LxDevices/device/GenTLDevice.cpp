#include "GenTLDevice.h"

#include "GenTLAcquisition.h"
#include "GenApi/GenApi.h"

namespace LxDevicesLib {

namespace {

LxGenTLAccess AccessOf(LxGevAccess access) {
    switch (access) {
        case LxGevAccess::Monitor:
            return LxGenTLAccess::ReadOnly;
        case LxGevAccess::Exclusive:
            return LxGenTLAccess::Exclusive;
        default:
            return LxGenTLAccess::Control;
    }
}

}  // namespace

LxResult GenTLDevice::Open(const LxDeviceSource& source) {
    if (source.producer.IsEmpty())
        return LxResult(LxResultCode::INVALID_PARAMETER, "no GenTL producer given");
    const LxResult result = m_device.Open(source.producer, source.deviceId, AccessOf(source.access));
    if (result.IsOK())
        return result;
    const std::string device =
        source.deviceId.IsEmpty() ? "the first device" : "the device " + source.deviceId.str();
    return LxResult(result.GetCode(), result.GetSecondCode(),
                    "cannot open " + device + " of the GenTL producer " + source.producer.str() + ": " +
                        result.GetDescription().str());
}

GenApi::INodeMap* GenTLDevice::NodeMap() {
    GenApi::CNodeMapRef* nodeMap = m_device.GetNodeMap();
    return nodeMap ? nodeMap->_Ptr : nullptr;
}

LxResult GenTLDevice::Description(std::vector<uint8_t>& bytes) {
    // As it was retrieved to build the node map, not asked of the producer again.
    return m_device.GetDescription(bytes);
}

LxResult GenTLDevice::HasStream() const {
    uint32_t count = 0;
    const LxResult result = m_device.GetDataStreamCount(count);
    if (!result.IsOK())
        return LxResult(LxResultCode::NOT_SUPPORTED, result.GetSecondCode(),
                        "its producer does not tell its data streams: " + result.GetDescription().str());
    if (count == 0)
        return LxResult(LxResultCode::NOT_SUPPORTED, "its producer gives it no data stream");
    return LxResult();
}

LxResult GenTLDevice::OpenAcquisition(const LxAcquisitionOptions& options,
                                      std::unique_ptr<AcquisitionBackend>& acquisition) {
    auto stream = std::make_unique<GenTLAcquisition>();
    const LxResult result = stream->Open(m_device, options);
    if (result.IsOK())
        acquisition = std::move(stream);
    return result;
}

}  // namespace LxDevicesLib
