#pragma once

#include "SoftModule.h"

namespace LxSoftProducer {

// The handle of a camera's remote port, as DevGetPort hands it out: the port itself belongs to
// the camera.
class SoftRemoteDevice : public SoftModule {
public:
    explicit SoftRemoteDevice(SoftPort& port) : SoftModule(Kind::RemoteDevice), m_port(port) {}
    SoftPort* Port() override { return &m_port; }

private:
    SoftPort& m_port;
};

}  // namespace LxSoftProducer
