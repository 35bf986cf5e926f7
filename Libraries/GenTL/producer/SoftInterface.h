#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ModuleNodeMap.h"
#include "SoftCamera.h"
#include "SoftModule.h"
#include "SoftPort.h"

namespace LxSoftProducer {

class SoftSystem;

// The interface module: the software cameras it reaches (one, or as many as
// LXGENICAM_SOFT_DEVICES says, up to 8), made when IFUpdateDeviceList first lists them and kept
// while the interface is open, so that a camera keeps its settings from one opening to the next.
class SoftInterface : public SoftModule {
public:
    explicit SoftInterface(SoftSystem& system);
    ~SoftInterface() override;
    bool Create(std::string& error);
    SoftPort* Port() override { return m_port.get(); }
    SoftSystem& System() { return m_system; }

    static GenTLAbi::GC_ERROR StaticInfo(GenTLAbi::INTERFACE_INFO_CMD command, GenTLAbi::INFO_DATATYPE* type,
                                         void* buffer, size_t* size);

    GenTLAbi::GC_ERROR UpdateDeviceList(GenTLAbi::bool8_t* changed);
    uint32_t DeviceCount() const { return static_cast<uint32_t>(m_cameras.size()); }
    GenTLAbi::GC_ERROR DeviceId(uint32_t index, std::string& id) const;
    GenTLAbi::GC_ERROR DeviceInfo(const char* id, GenTLAbi::DEVICE_INFO_CMD command,
                                  GenTLAbi::INFO_DATATYPE* type, void* buffer, size_t* size);
    GenTLAbi::GC_ERROR OpenDevice(const char* id, GenTLAbi::DEVICE_ACCESS_FLAGS access,
                                  GenTLAbi::DEV_HANDLE* handle);

private:
    SoftCamera* Find(const char* id) const;

    SoftSystem& m_system;
    ModuleNodeMap m_nodeMap;
    std::unique_ptr<SoftPort> m_port;
    std::vector<std::unique_ptr<SoftCamera>> m_cameras;
};

}  // namespace LxSoftProducer
