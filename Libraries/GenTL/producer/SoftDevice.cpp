#include "SoftDevice.h"

#include <cstring>

#include "LastError.h"
#include "LxGenICamVersion.h"
#include "SoftCamera.h"
#include "SoftProducer.h"
#include "SoftStream.h"

namespace LxSoftProducer {

using namespace GenTLAbi;

SoftDevice::SoftDevice(SoftInterface& interface, SoftCamera& camera, bool readOnly)
    : SoftModule(Kind::Device),
      m_interface(interface),
      m_camera(camera),
      m_readOnly(readOnly),
      m_remote(camera.RemotePort()) {}

SoftDevice::~SoftDevice() {
    m_stream.reset();
}

bool SoftDevice::Create(std::string& error) {
    const std::string id = m_camera.Id();
    const std::vector<ModuleFeature> features = {
        ModuleFeature::Text("DeviceID", "Identifier of the device", [id] { return id; }),
        ModuleFeature::Text("DeviceType", "Transport layer type of the device",
                            [] { return SoftProducer::kTLType; }),
        ModuleFeature::Text("DeviceAccessStatus", "How the device is open",
                            [this] { return std::string(m_readOnly ? "OpenReadOnly" : "OpenReadWrite"); }),
        ModuleFeature::Integer("DeviceTimestampFrequency", "Ticks per second of the frames' timestamps",
                               [] { return static_cast<int64_t>(SoftCamera::kTimestampFrequency); }),
    };
    if (!m_nodeMap.Create("TLDevice", "DeviceInformation", features, error))
        return false;
    m_port = std::make_unique<SoftPort>(
        m_nodeMap.Port(), m_nodeMap.Description(), "TLDevice.xml",
        PortIdentity{id, SoftProducer::kVendor, SoftProducer::kModel, SoftProducer::kTLType, "TLDevice",
                     LXGENICAM_VERSION_TEXT, "TLPort"});
    return true;
}

GC_ERROR SoftDevice::StreamId(uint32_t index, std::string& id) const {
    if (index >= StreamCount())
        return Fail(GC_ERR_INVALID_INDEX, "the device has one data stream, not " + std::to_string(index + 1));
    id = kStreamId;
    return GC_ERR_SUCCESS;
}

GC_ERROR SoftDevice::OpenStream(const char* id, DS_HANDLE* handle) {
    if (!handle)
        return Fail(GC_ERR_INVALID_PARAMETER, "no handle given");
    if (!id || std::strcmp(id, kStreamId) != 0)
        return Fail(GC_ERR_INVALID_ID, std::string("no data stream '") + (id ? id : "") + "'");
    if (m_stream)
        return Fail(GC_ERR_RESOURCE_IN_USE, "the data stream is open already");
    auto stream = std::make_unique<SoftStream>(*this);
    std::string error;
    if (!stream->Create(error))
        return Fail(GC_ERR_ERROR, error);
    m_stream = std::move(stream);
    *handle = m_stream->Handle();
    return GC_ERR_SUCCESS;
}

GC_ERROR SoftDevice::CloseStream(SoftStream* stream) {
    if (stream != m_stream.get())
        return Fail(GC_ERR_INVALID_HANDLE, "not the open data stream");
    m_stream.reset();
    return GC_ERR_SUCCESS;
}

}  // namespace LxSoftProducer
