#include "GenParameterArrayCL.h"

#include "GenApiAnchor.h"

namespace LxGenICamLib {

GenParameterArrayCL::GenParameterArrayCL() {
    GenApiAnchor::Init();
    port.reset(new CLProtocol::CCLPort);
    nodeMapRef.reset(new GenApi::CNodeMapRef("Device"));
    port->SetSerialTimeOut(kDefaultSerialTimeout);
}

GenParameterArrayCL::~GenParameterArrayCL() {
    nodeMapRef.reset();
    port.reset();
}

void GenParameterArrayCL::LoadNodeMap(const GenICam::gcstring& xml) {
    if (!nodeMapRef->_IsEmpty())
        throw GenICam::RuntimeException(
            GenICam::GenericException::Compose("Node map already created", "RuntimeException", "", "")
                .c_str());
    {
        GenApi::CNodeMapFactory factory(GenApi::ContentType_Xml, xml.data(), xml.size(),
                                        GenApi::CacheUsage_Automatic, false);
        std::unique_ptr<GenApi::INodeMap> nodeMap(factory.CreateNodeMap("Device", true));
        nodeMapRef->_Attach(nodeMap.get());
        nodeMap.release();
    }
    nodeMapRef->_Connect(port.get());
}

}  // namespace LxGenICamLib
