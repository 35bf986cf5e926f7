#include "SoftSystem.h"

#include <cstring>

#include "InfoAnswer.h"
#include "LastError.h"
#include "LxGenICamVersion.h"
#include "SoftProducer.h"

namespace LxSoftProducer {

using namespace GenTLAbi;

SoftSystem::SoftSystem() : SoftModule(Kind::System) {}

SoftSystem::~SoftSystem() {
    m_interface.reset();
}

bool SoftSystem::Create(std::string& error) {
    const std::vector<ModuleFeature> features = {
        ModuleFeature::Text("TLVendorName", "Maker of the producer", [] { return SoftProducer::kVendor; }),
        ModuleFeature::Text("TLModelName", "Model of the producer", [] { return SoftProducer::kModel; }),
        ModuleFeature::Text("TLID", "Identifier of the producer", [] { return SoftProducer::kId; }),
        ModuleFeature::Text("TLVersion", "Version of the producer", [] { return LXGENICAM_VERSION_TEXT; }),
        ModuleFeature::Text("TLPath", "File of the producer", [] { return SoftProducer::Path(); }),
        ModuleFeature::Text("TLType", "Transport layer type", [] { return SoftProducer::kTLType; }),
        ModuleFeature::Integer("GenTLVersionMajor", "GenTL version the producer follows", [] { return 1; }),
        ModuleFeature::Integer("GenTLVersionMinor", "GenTL version the producer follows", [] { return 6; }),
    };
    if (!m_nodeMap.Create("TLSystem", "SystemInformation", features, error))
        return false;
    m_port = std::make_unique<SoftPort>(
        m_nodeMap.Port(), m_nodeMap.Description(), "TLSystem.xml",
        PortIdentity{SoftProducer::kId, SoftProducer::kVendor, SoftProducer::kModel, SoftProducer::kTLType,
                     "TLSystem", LXGENICAM_VERSION_TEXT, "TLPort"});
    return true;
}

GC_ERROR SoftSystem::UpdateInterfaceList(bool8_t* changed) {
    if (changed)
        *changed = m_listed ? 0 : 1;
    m_listed = true;
    return GC_ERR_SUCCESS;
}

GC_ERROR SoftSystem::InterfaceId(uint32_t index, std::string& id) const {
    if (index >= InterfaceCount())
        return Fail(GC_ERR_INVALID_INDEX,
                    "no interface " + std::to_string(index) + " (TLUpdateInterfaceList lists them)");
    id = kInterfaceId;
    return GC_ERR_SUCCESS;
}

GC_ERROR SoftSystem::InterfaceInfo(const char* id, INTERFACE_INFO_CMD command, INFO_DATATYPE* type,
                                   void* buffer, size_t* size) const {
    if (!id || !m_listed || std::strcmp(id, kInterfaceId) != 0)
        return Fail(GC_ERR_INVALID_ID, std::string("no interface '") + (id ? id : "") + "' is listed");
    return SoftInterface::StaticInfo(command, type, buffer, size);
}

GC_ERROR SoftSystem::OpenInterface(const char* id, IF_HANDLE* handle) {
    if (!handle)
        return Fail(GC_ERR_INVALID_PARAMETER, "no handle given");
    if (!id || !m_listed || std::strcmp(id, kInterfaceId) != 0)
        return Fail(GC_ERR_INVALID_ID, std::string("no interface '") + (id ? id : "") + "' is listed");
    if (m_interface)
        return Fail(GC_ERR_RESOURCE_IN_USE, "the interface is open already");
    auto interface = std::make_unique<SoftInterface>(*this);
    std::string error;
    if (!interface->Create(error))
        return Fail(GC_ERR_ERROR, error);
    m_interface = std::move(interface);
    *handle = m_interface->Handle();
    return GC_ERR_SUCCESS;
}

GC_ERROR SoftSystem::CloseInterface(SoftInterface* interface) {
    if (interface != m_interface.get())
        return Fail(GC_ERR_INVALID_HANDLE, "not an open interface");
    m_interface.reset();
    return GC_ERR_SUCCESS;
}

}  // namespace LxSoftProducer
