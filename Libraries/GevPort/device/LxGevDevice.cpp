#include "LxGevDevice.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GenApi/GenApi.h"
#include "GenParameterArrayManager.h"
#include "Gvcp.h"
#include "LxGenParameterArray.h"
#include "LxResultCodes.h"
#include "NodeMapFactory.h"

namespace LxGevPortLib {

// What an open device holds. The node map reads through the port, and the parameters through
// the node map: they go in the reverse order.
class GevDeviceImpl {
public:
    LxGevPort port;
    std::unique_ptr<GenApi::CNodeMapRef> nodeMap;
    std::unique_ptr<LxGenParameterArray> parameters;
    std::string location;
    std::vector<uint8_t> description;  // as retrieved
    LxGenICamLib::DescriptionCacheSettings cache;

    LxResult ReadLocation(uint32_t address, std::string& text) {
        std::vector<char> bytes(Gvcp::Register::kURLSize + 1, '\0');
        const LxResult result = port.ReadMemory(address, bytes.data(), Gvcp::Register::kURLSize);
        if (!result.IsOK())
            return result;
        text.assign(bytes.data(), std::strlen(bytes.data()));
        while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
            text.pop_back();
        return LxResult();
    }

    void Drop() {
        // The handler reaches into the node map: it goes first, and a call under way ends before.
        port.SetControlLostHandler(nullptr);
        nodeMap.reset();
        if (parameters)
            LxGenICamLib::GenParameterArrayManager::Clear(parameters.get());
        parameters.reset();
        location.clear();
        description.clear();
        description.shrink_to_fit();
    }
};

}  // namespace LxGevPortLib

LxGevDevice::LxGevDevice() : m_impl(new LxGevPortLib::GevDeviceImpl) {}

LxGevDevice::~LxGevDevice() {
    Close();
    delete m_impl;
}

LxResult LxGevDevice::Open(const LxString& address, LxGevAccess access, const LxGevPortOptions& options) {
    if (IsOpen())
        return LxResult(LxResultCode::STATE_ERROR,
                        LxString("The device is already open at " + m_impl->port.GetAddress().str()));
    LxGevPort& port = m_impl->port;
    LxResult result = port.Open(address, access, options);
    if (!result.IsOK())
        return result;
    const std::string device = port.GetAddress().str();

    // The second location is only read when the first gives no description.
    LxGenICamLib::NodeMapFactory factory;
    factory.SetDescriptionCache(m_impl->cache);
    factory.KeepDescription(&m_impl->description);
    std::string tried;
    result = LxResult();
    for (uint32_t registerAddress :
         {LxGevPortLib::Gvcp::Register::kFirstURL, LxGevPortLib::Gvcp::Register::kSecondURL}) {
        std::string location;
        const LxResult read = m_impl->ReadLocation(registerAddress, location);
        if (!read.IsOK()) {
            if (result.IsOK())
                result = read;
            break;
        }
        if (location.empty() || location == tried)
            continue;
        tried = location;
        port.ResetLastError();
        GenApi::CNodeMapRef* nodeMap = factory.CreateURL(location, &port, true);
        if (nodeMap) {
            m_impl->nodeMap.reset(nodeMap);
            // Values cached before the loss of control belong to a device the port no longer
            // knows: without them every read goes to the port, which refuses it.
            port.SetControlLostHandler([nodeMap] { nodeMap->_Ptr->InvalidateNodes(); });
            m_impl->location = location;
            break;
        }
        const LxResult portError = port.GetLastError();
        if (!portError.IsOK())
            result = LxResult(portError.GetCode(), portError.GetSecondCode(),
                              LxString("Cannot read the description of " + device + " at '" + location +
                                       "': " + portError.GetDescription().str()));
        else
            result = LxResult(LxResultCode::GENICAM_XML_ERROR,
                              LxString("The description of " + device + " at '" + location +
                                       "' does not load; the log of LxGenICamLib says why"));
    }
    if (!m_impl->nodeMap && tried.empty() && result.IsOK())
        result = LxResult(LxResultCode::XML_RETRIEVAL_ERROR,
                          LxString(device + " names no location of its description"));
    if (!m_impl->nodeMap) {
        port.Close();
        return result;
    }

    m_impl->parameters.reset(new LxGenParameterArray);
    try {
        LxGenICamLib::GenParameterArrayManager::Build(m_impl->parameters.get(), m_impl->nodeMap->_Ptr, &port);
    } catch (const GenICam::GenericException& e) {
        m_impl->Drop();
        port.Close();
        return LxResult(LxResultCode::GENAPI_EXCEPTION,
                        LxString("Building the parameters of " + device + " failed: " + e.GetDescription()));
    }
    return LxResult();
}

void LxGevDevice::SetDescriptionCache(const LxGenICamLib::DescriptionCacheSettings& settings) {
    m_impl->cache = settings;
}

LxResult LxGevDevice::Close() {
    m_impl->Drop();
    return m_impl->port.Close();
}

bool LxGevDevice::IsOpen() const {
    return m_impl->nodeMap != nullptr;
}

LxGenParameterArray* LxGevDevice::GetParameters() const {
    return m_impl->parameters.get();
}

GenApi::CNodeMapRef* LxGevDevice::GetNodeMap() const {
    return m_impl->nodeMap.get();
}

LxGevPort* LxGevDevice::GetPort() const {
    return &m_impl->port;
}

LxString LxGevDevice::GetXMLLocation() const {
    return LxString(m_impl->location);
}

LxResult LxGevDevice::GetDescription(std::vector<uint8_t>& bytes) const {
    if (!IsOpen())
        return LxResult(LxResultCode::STATE_ERROR, "the device is not open");
    bytes = m_impl->description;
    return LxResult();
}
