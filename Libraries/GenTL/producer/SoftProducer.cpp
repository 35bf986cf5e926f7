#include "SoftProducer.h"

#include <dlfcn.h>

#include "InfoAnswer.h"
#include "LastError.h"
#include "LxGenICamVersion.h"
#include "SoftSystem.h"

namespace LxSoftProducer {

using namespace GenTLAbi;

SoftProducer& SoftProducer::Get() {
    // Destroyed when the producer is unloaded: what a consumer left open goes with it.
    static SoftProducer producer;
    return producer;
}

GC_ERROR SoftProducer::Init() {
    if (m_initialized)
        return Fail(GC_ERR_RESOURCE_IN_USE, "the producer is initialised already");
    m_initialized = true;
    return GC_ERR_SUCCESS;
}

GC_ERROR SoftProducer::Close() {
    if (!m_initialized)
        return Fail(GC_ERR_NOT_INITIALIZED, "the producer is not initialised");
    m_system.reset();
    m_initialized = false;
    return GC_ERR_SUCCESS;
}

GC_ERROR SoftProducer::OpenSystem(TL_HANDLE* handle) {
    if (!handle)
        return Fail(GC_ERR_INVALID_PARAMETER, "no handle given");
    if (m_system)
        return Fail(GC_ERR_RESOURCE_IN_USE, "the system module is open already");
    auto system = std::make_unique<SoftSystem>();
    std::string error;
    if (!system->Create(error))
        return Fail(GC_ERR_ERROR, error);
    m_system = std::move(system);
    *handle = m_system->Handle();
    return GC_ERR_SUCCESS;
}

GC_ERROR SoftProducer::CloseSystem(SoftSystem* system) {
    if (system != m_system.get())
        return Fail(GC_ERR_INVALID_HANDLE, "not the open system module");
    m_system.reset();
    return GC_ERR_SUCCESS;
}

void SoftProducer::Register(SoftModule* module) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_alive.insert(module);
}

void SoftProducer::Unregister(SoftModule* module) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_alive.erase(module);
}

bool SoftProducer::IsAlive(void* handle) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return handle && m_alive.count(handle) != 0;
}

GC_ERROR SoftProducer::GetInfo(TL_INFO_CMD command, INFO_DATATYPE* type, void* buffer, size_t* size) const {
    switch (command) {
        case TL_INFO_ID:
            return AnswerText(kId, type, buffer, size);
        case TL_INFO_VENDOR:
            return AnswerText(kVendor, type, buffer, size);
        case TL_INFO_MODEL:
            return AnswerText(kModel, type, buffer, size);
        case TL_INFO_VERSION:
            return AnswerText(LXGENICAM_VERSION_TEXT, type, buffer, size);
        case TL_INFO_TLTYPE:
            return AnswerText(kTLType, type, buffer, size);
        case TL_INFO_NAME:
            return AnswerText("lxgenicam-soft.cti", type, buffer, size);
        case TL_INFO_PATHNAME:
            return AnswerText(Path(), type, buffer, size);
        case TL_INFO_DISPLAYNAME:
            return AnswerText("LxGenICam software camera", type, buffer, size);
        case TL_INFO_CHAR_ENCODING:
            return AnswerValue<int32_t>(TL_CHAR_ENCODING_ASCII, INFO_DATATYPE_INT32, type, buffer, size);
        case TL_INFO_GENTL_VER_MAJOR:
            return AnswerValue<uint32_t>(1, INFO_DATATYPE_UINT32, type, buffer, size);
        case TL_INFO_GENTL_VER_MINOR:
            return AnswerValue<uint32_t>(6, INFO_DATATYPE_UINT32, type, buffer, size);
        default:
            return Fail(GC_ERR_NOT_IMPLEMENTED, "system info " + std::to_string(command) + " is not known");
    }
}

std::string SoftProducer::Path() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&SoftProducer::Path), &info) && info.dli_fname)
        return info.dli_fname;
    return "";
}

}  // namespace LxSoftProducer
