#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LxGenTLInfo.h"
#include "LxResult.h"
#include "PortNodeMap.h"
#include "ProducerLibrary.h"

namespace LxGenTLLib {

// A producer loaded and open, shared by everything of the process that uses the same file: the
// library, its system module (TLOpen) and the interfaces opened so far (kept open, since devices
// are opened on them). Its end closes them all in order: interfaces, system, library.
class ProducerSession {
public:
    // The open session of that file, or a new one: loads it, TLOpen, TLUpdateInterfaceList.
    static LxResult Acquire(const std::string& path, std::shared_ptr<ProducerSession>& session);
    ~ProducerSession();
    ProducerSession(const ProducerSession&) = delete;
    ProducerSession& operator=(const ProducerSession&) = delete;

    const ProducerLibrary& Library() const { return m_library; }
    ProducerLibrary& Library() { return m_library; }
    const GenTLFunctions& Functions() const { return m_library.Functions(); }
    LxResult Check(const char* function, GenTLAbi::GC_ERROR code) const {
        return m_library.Check(function, code);
    }
    void* System() const { return m_system; }
    const LxGenTLProducerInfo& Info() const { return m_info; }
    // Whether the producer has what a stream's new-buffer event needs.
    bool HasEvents() const;
    // Held for listing, opening and closing devices.
    std::recursive_mutex& Lock() { return m_lock; }

    LxResult ListDevices(std::vector<LxGenTLDeviceInfo>& devices, uint32_t timeoutMs);
    // The interface of that identifier, opened on first use and kept open.
    LxResult OpenInterface(const std::string& id, void*& handle);
    // The node maps of the system module and of an open interface, loaded on first use.
    PortNodeMap& SystemNodeMap(const std::shared_ptr<ProducerSession>& self);
    PortNodeMap* InterfaceNodeMap(const std::shared_ptr<ProducerSession>& self, const std::string& id,
                                  LxResult* why);

private:
    ProducerSession() = default;
    LxResult Start(const std::string& path);
    LxGenTLDeviceInfo DescribeDevice(void* interfaceHandle, const std::string& interfaceId,
                                     const std::string& id);

    std::recursive_mutex m_lock;
    ProducerLibrary m_library;
    void* m_system = nullptr;
    LxGenTLProducerInfo m_info;
    std::map<std::string, void*> m_interfaces;
    std::unique_ptr<PortNodeMap> m_systemNodeMap;
    std::map<std::string, std::unique_ptr<PortNodeMap>> m_interfaceNodeMaps;
};

}  // namespace LxGenTLLib
