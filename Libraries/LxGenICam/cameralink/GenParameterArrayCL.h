#pragma once

#include <memory>
#include <string>

#include "CLProtocol/CLPort.h"
#include "GenApi/GenApi.h"
#include "GenParameterArray.h"

namespace LxGenICamLib {

// The state behind an LxGenParameterArrayCL: the serial port, which is also the node map's
// port, the node map reference Build fills, and the identifiers of the last successful Connect
// and Build.
class GenParameterArrayCL : public GenParameterArray {
public:
    GenParameterArrayCL();
    // The node map reference goes first (with the node map), then the port.
    ~GenParameterArrayCL() override;

    std::unique_ptr<CLProtocol::CCLPort> port;
    std::unique_ptr<GenApi::CNodeMapRef> nodeMapRef;
    std::string portID;
    std::string deviceID;
    std::string xmlID;

    // Loads the description text into the reference and connects the port to it. Raises
    // RuntimeException "Node map already created" when the reference holds a node map.
    void LoadNodeMap(const GenICam::gcstring& xml);

    static const uint32_t kDefaultSerialTimeout = 500;
};

}  // namespace LxGenICamLib
