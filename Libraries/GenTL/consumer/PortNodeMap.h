#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LxGenTLPort.h"
#include "LxResult.h"

class LxGenParameterArray;

namespace GenApi {
class CNodeMapRef;
}

namespace LxGenTLLib {

class ProducerSession;

// The node map of a GenTL module (a remote device, or a module of the producer) and its
// parameters: the port's description URLs tried in order until one loads into a node map over
// the port. Loaded on the first call that needs it; a failure is kept and given again.
class PortNodeMap {
public:
    PortNodeMap(const std::shared_ptr<ProducerSession>& session, void* handle, const std::string& name);
    ~PortNodeMap();
    PortNodeMap(const PortNodeMap&) = delete;
    PortNodeMap& operator=(const PortNodeMap&) = delete;

    LxResult Load();
    LxGenTLPort& Port() { return m_port; }
    GenApi::CNodeMapRef* NodeMap(LxResult* why = nullptr);
    LxGenParameterArray* Parameters(LxResult* why = nullptr);
    // The URL loaded as the producer gave it, and as the node map factory read it.
    const std::string& URL() const { return m_url; }
    const std::string& Location() const { return m_location; }
    // The description's bytes as they were retrieved for the node map.
    const std::vector<uint8_t>& Description() const { return m_description; }

private:
    LxResult ReadURLs(std::vector<std::string>& urls);
    LxResult LoadFrom(const std::string& url);
    void Drop();

    std::weak_ptr<ProducerSession> m_session;
    std::string m_name;
    LxGenTLPort m_port;
    bool m_tried = false;
    LxResult m_result;
    std::string m_url;
    std::string m_location;
    std::vector<uint8_t> m_description;
    std::unique_ptr<GenApi::CNodeMapRef> m_nodeMap;
    std::unique_ptr<LxGenParameterArray> m_parameters;
};

}  // namespace LxGenTLLib
