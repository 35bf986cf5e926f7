#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "GenTLAbi.h"
#include "SoftModule.h"

namespace LxSoftProducer {

class SoftSystem;

// The producer's state behind the exported functions: whether the library is initialised, the
// one system module, and the handles alive. One lock serialises every call; only waits for
// events happen outside it.
class SoftProducer {
public:
    // The one of the loaded producer.
    static SoftProducer& Get();

    std::recursive_mutex& Lock() { return m_lock; }

    GenTLAbi::GC_ERROR Init();
    GenTLAbi::GC_ERROR Close();
    bool IsInitialized() const { return m_initialized; }

    GenTLAbi::GC_ERROR OpenSystem(GenTLAbi::TL_HANDLE* handle);
    // Closes the system and everything opened below it.
    GenTLAbi::GC_ERROR CloseSystem(SoftSystem* system);

    void Register(SoftModule* module);
    void Unregister(SoftModule* module);
    // The module of the handle if it is alive and of that kind, else null.
    template <class Module>
    Module* Find(void* handle) const {
        return IsAlive(handle) ? dynamic_cast<Module*>(static_cast<SoftModule*>(handle)) : nullptr;
    }

    // The answers of GCGetInfo and TLGetInfo.
    GenTLAbi::GC_ERROR GetInfo(GenTLAbi::TL_INFO_CMD command, GenTLAbi::INFO_DATATYPE* type, void* buffer,
                               size_t* size) const;
    // The producer's file, found from one of its own functions.
    static std::string Path();
    static constexpr const char* kVendor = "LxGenICam";
    static constexpr const char* kModel = "Software camera producer";
    static constexpr const char* kTLType = "Custom";
    static constexpr const char* kId = "lxgenicam-soft";

private:
    bool IsAlive(void* handle) const;

    // The modules, going first, unregister from m_alive as they go.
    mutable std::recursive_mutex m_lock;
    std::unordered_set<const void*> m_alive;
    bool m_initialized = false;
    std::unique_ptr<SoftSystem> m_system;
};

}  // namespace LxSoftProducer
