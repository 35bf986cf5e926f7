#include "SoftInterface.h"

#include <cstdlib>
#include <cstring>

#include "InfoAnswer.h"
#include "LastError.h"
#include "LxGenICamVersion.h"
#include "SoftDevice.h"
#include "SoftProducer.h"
#include "SoftSystem.h"

namespace LxSoftProducer {

using namespace GenTLAbi;

namespace {

constexpr uint32_t kMaxCameras = 8;

uint32_t CameraCount() {
    const char* text = std::getenv("LXGENICAM_SOFT_DEVICES");
    if (!text || !*text)
        return 1;
    const long count = std::strtol(text, nullptr, 10);
    return count < 1 ? 1 : count > kMaxCameras ? kMaxCameras : static_cast<uint32_t>(count);
}

}  // namespace

SoftInterface::SoftInterface(SoftSystem& system) : SoftModule(Kind::Interface), m_system(system) {}

SoftInterface::~SoftInterface() {
    // Devices still open go before the cameras they use.
    for (auto& camera : m_cameras)
        camera->CloseDevice();
    m_cameras.clear();
}

bool SoftInterface::Create(std::string& error) {
    const std::vector<ModuleFeature> features = {
        ModuleFeature::Text("InterfaceID", "Identifier of the interface",
                            [] { return SoftSystem::kInterfaceId; }),
        ModuleFeature::Text("InterfaceType", "Transport layer type of the interface",
                            [] { return SoftProducer::kTLType; }),
        ModuleFeature::Integer("DeviceCount", "Cameras the last device list found",
                               [this] { return static_cast<int64_t>(m_cameras.size()); }),
    };
    if (!m_nodeMap.Create("TLInterface", "InterfaceInformation", features, error))
        return false;
    m_port = std::make_unique<SoftPort>(
        m_nodeMap.Port(), m_nodeMap.Description(), "TLInterface.xml",
        PortIdentity{SoftSystem::kInterfaceId, SoftProducer::kVendor, SoftProducer::kModel,
                     SoftProducer::kTLType, "TLInterface", LXGENICAM_VERSION_TEXT, "TLPort"});
    return true;
}

GC_ERROR SoftInterface::StaticInfo(INTERFACE_INFO_CMD command, INFO_DATATYPE* type, void* buffer,
                                   size_t* size) {
    switch (command) {
        case INTERFACE_INFO_ID:
            return AnswerText(SoftSystem::kInterfaceId, type, buffer, size);
        case INTERFACE_INFO_DISPLAYNAME:
            return AnswerText("Software cameras", type, buffer, size);
        case INTERFACE_INFO_TLTYPE:
            return AnswerText(SoftProducer::kTLType, type, buffer, size);
        default:
            return Fail(GC_ERR_NOT_IMPLEMENTED,
                        "interface info " + std::to_string(command) + " is not known");
    }
}

GC_ERROR SoftInterface::UpdateDeviceList(bool8_t* changed) {
    const bool first = m_cameras.empty();
    for (uint32_t index = static_cast<uint32_t>(m_cameras.size()); index < CameraCount(); ++index) {
        auto camera = std::make_unique<SoftCamera>("SoftwareCamera" + std::to_string(index));
        std::string error;
        if (!camera->Create(error))
            return Fail(GC_ERR_ERROR, "software camera " + std::to_string(index) + ": " + error);
        m_cameras.push_back(std::move(camera));
    }
    if (changed)
        *changed = first ? 1 : 0;
    return GC_ERR_SUCCESS;
}

GC_ERROR SoftInterface::DeviceId(uint32_t index, std::string& id) const {
    if (index >= m_cameras.size())
        return Fail(GC_ERR_INVALID_INDEX,
                    "no device " + std::to_string(index) + " (IFUpdateDeviceList lists them)");
    id = m_cameras[index]->Id();
    return GC_ERR_SUCCESS;
}

SoftCamera* SoftInterface::Find(const char* id) const {
    for (const auto& camera : m_cameras) {
        if (id && camera->Id() == id)
            return camera.get();
    }
    return nullptr;
}

GC_ERROR SoftInterface::DeviceInfo(const char* id, DEVICE_INFO_CMD command, INFO_DATATYPE* type, void* buffer,
                                   size_t* size) {
    SoftCamera* camera = Find(id);
    if (!camera)
        return Fail(GC_ERR_INVALID_ID, std::string("no device '") + (id ? id : "") + "' is listed");
    return camera->GetInfo(command, type, buffer, size);
}

GC_ERROR SoftInterface::OpenDevice(const char* id, DEVICE_ACCESS_FLAGS access, DEV_HANDLE* handle) {
    if (!handle)
        return Fail(GC_ERR_INVALID_PARAMETER, "no handle given");
    SoftCamera* camera = Find(id);
    if (!camera)
        return Fail(GC_ERR_INVALID_ID, std::string("no device '") + (id ? id : "") + "' is listed");
    return camera->OpenDevice(*this, access, handle);
}

}  // namespace LxSoftProducer
