#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ModuleNodeMap.h"
#include "SoftInterface.h"
#include "SoftModule.h"
#include "SoftPort.h"

namespace LxSoftProducer {

// The system module: the producer's one interface, listed once TLUpdateInterfaceList was called.
class SoftSystem : public SoftModule {
public:
    SoftSystem();
    ~SoftSystem() override;
    bool Create(std::string& error);
    SoftPort* Port() override { return m_port.get(); }

    GenTLAbi::GC_ERROR UpdateInterfaceList(GenTLAbi::bool8_t* changed);
    uint32_t InterfaceCount() const { return m_listed ? 1 : 0; }
    GenTLAbi::GC_ERROR InterfaceId(uint32_t index, std::string& id) const;
    GenTLAbi::GC_ERROR InterfaceInfo(const char* id, GenTLAbi::INTERFACE_INFO_CMD command,
                                     GenTLAbi::INFO_DATATYPE* type, void* buffer, size_t* size) const;
    GenTLAbi::GC_ERROR OpenInterface(const char* id, GenTLAbi::IF_HANDLE* handle);
    GenTLAbi::GC_ERROR CloseInterface(SoftInterface* interface);

    static constexpr const char* kInterfaceId = "SoftwareInterface";

private:
    ModuleNodeMap m_nodeMap;
    std::unique_ptr<SoftPort> m_port;
    bool m_listed = false;
    std::unique_ptr<SoftInterface> m_interface;
};

}  // namespace LxSoftProducer
