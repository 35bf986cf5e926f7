#pragma once

#include <memory>
#include <string>

#include "ModuleNodeMap.h"
#include "SoftModule.h"
#include "SoftPort.h"
#include "SoftRemoteDevice.h"

namespace LxSoftProducer {

class SoftCamera;
class SoftInterface;
class SoftStream;

// The device module of an open camera: its own node map, the handle of the camera's remote port
// and the one data stream.
class SoftDevice : public SoftModule {
public:
    SoftDevice(SoftInterface& interface, SoftCamera& camera, bool readOnly);
    ~SoftDevice() override;
    bool Create(std::string& error);
    SoftPort* Port() override { return m_port.get(); }

    SoftInterface& Interface() { return m_interface; }
    SoftCamera& Camera() { return m_camera; }
    SoftRemoteDevice& Remote() { return m_remote; }
    bool IsReadOnly() const { return m_readOnly; }

    uint32_t StreamCount() const { return 1; }
    GenTLAbi::GC_ERROR StreamId(uint32_t index, std::string& id) const;
    GenTLAbi::GC_ERROR OpenStream(const char* id, GenTLAbi::DS_HANDLE* handle);
    GenTLAbi::GC_ERROR CloseStream(SoftStream* stream);

    static constexpr const char* kStreamId = "Stream0";

private:
    SoftInterface& m_interface;
    SoftCamera& m_camera;
    bool m_readOnly;
    SoftRemoteDevice m_remote;
    ModuleNodeMap m_nodeMap;
    std::unique_ptr<SoftPort> m_port;
    std::unique_ptr<SoftStream> m_stream;
};

}  // namespace LxSoftProducer
