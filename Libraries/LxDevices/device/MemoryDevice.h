#pragma once

#include <memory>
#include <string>

#include "DeviceBackend.h"
#include "GenApi/GenApi.h"
#include "LxDeviceSource.h"
#include "LxGenParameterArray.h"
#include "MemoryDevicePort.h"

namespace LxDevicesLib {

// A description whose registers live in memory.
class MemoryDevice : public DeviceBackend {
public:
    ~MemoryDevice() override;
    LxResult Open(const LxDeviceSource& source);

    GenApi::IPort* Port() override { return &m_port; }
    GenApi::INodeMap* NodeMap() override { return m_nodeMap->_Ptr; }
    LxGenParameterArray* Parameters() override { return &m_parameters; }
    LxResult Description(std::vector<uint8_t>& bytes) override;
    const char* NoStreamReason() const override {
        return "a description over memory has registers but no image stream";
    }

private:
    MemoryDevicePort m_port;
    std::string m_location;
    std::unique_ptr<GenApi::CNodeMapRef> m_nodeMap;
    LxGenParameterArray m_parameters;
};

}  // namespace LxDevicesLib
