#pragma once

#include <memory>
#include <string>
#include <vector>

#include "LxGenTLDevice.h"
#include "LxGenTLInfo.h"
#include "LxResult.h"
#include "PortNodeMap.h"

namespace LxGenTLLib {

class ProducerSession;
class StreamState;

// What an open GenTL device holds: the producer shared, the device handle, the remote device's
// node map over its port, and the device module's node map once asked for.
class DeviceState {
public:
    ~DeviceState() { Close(); }

    LxResult Open(const std::shared_ptr<ProducerSession>& session, const std::string& selector,
                  LxGenTLAccess access);
    void Close();
    bool IsOpen() const { return device != nullptr; }
    PortNodeMap* Module(LxGenTLModule module, LxResult* why);

    // The device among those listed that the selector names: its identifier, else its serial
    // number, else its user-defined name; the first without a selector.
    static LxResult Select(const std::vector<LxGenTLDeviceInfo>& devices, const std::string& selector,
                           const std::string& producer, LxGenTLDeviceInfo& chosen);

    std::shared_ptr<ProducerSession> session;
    LxGenTLDeviceInfo info;
    std::string name;  // for messages
    void* device = nullptr;
    std::unique_ptr<PortNodeMap> remote;
    std::unique_ptr<PortNodeMap> deviceModule;
    // The streams open on the device, which its Close closes first: they use its parameters.
    std::vector<StreamState*> streams;
};

}  // namespace LxGenTLLib
