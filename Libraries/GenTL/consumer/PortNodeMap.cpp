#include "PortNodeMap.h"

#include "GenApi/GenApi.h"
#include "GenParameterArrayManager.h"
#include "InfoReader.h"
#include "LocationURL.h"
#include "LxGenParameterArray.h"
#include "LxResultCodes.h"
#include "NodeMapFactory.h"
#include "ProducerSession.h"
#include "SafeCall.h"

namespace LxGenTLLib {

using namespace GenTLAbi;

namespace {

// More URLs than any description has versions are not looked at.
constexpr uint32_t kMaxURLs = 64;

}  // namespace

PortNodeMap::PortNodeMap(const std::shared_ptr<ProducerSession>& session, void* handle,
                         const std::string& name)
    : m_session(session), m_name(name), m_port(session, handle, name) {}

PortNodeMap::~PortNodeMap() {
    Drop();
}

void PortNodeMap::Drop() {
    // The parameters read through the node map: the node map goes first, as the library's
    // devices do it, then the array's records.
    m_nodeMap.reset();
    if (m_parameters)
        LxGenICamLib::GenParameterArrayManager::Clear(m_parameters.get());
    m_parameters.reset();
    m_description.clear();
    m_description.shrink_to_fit();
}

LxResult PortNodeMap::ReadURLs(std::vector<std::string>& urls) {
    std::shared_ptr<ProducerSession> session = m_session.lock();
    if (!session)
        return LxResult(LxResultCode::STATE_ERROR, "the producer is closed");
    const ProducerLibrary& library = session->Library();
    const GenTLFunctions& f = session->Functions();
    void* handle = m_port.GetHandle();
    if (f.GCGetNumPortURLs && f.GCGetPortURLInfo) {
        uint32_t count = 0;
        LxResult result = library.Check("GCGetNumPortURLs", SafeCall(f.GCGetNumPortURLs, handle, &count));
        if (result.IsOK()) {
            for (uint32_t index = 0; index < count && index < kMaxURLs; ++index) {
                std::string url;
                result = InfoReader::Text(
                    library, "GCGetPortURLInfo",
                    [&](INFO_DATATYPE* type, void* buffer, size_t* size) {
                        return f.GCGetPortURLInfo(handle, index, URL_INFO_URL, type, buffer, size);
                    },
                    url);
                if (!result.IsOK())
                    return result;
                urls.push_back(url);
            }
            return LxResult();
        }
        if (!f.GCGetPortURL)
            return result;
    }
    std::string url;
    const LxResult result = InfoReader::Text(
        library, "GCGetPortURL",
        [&](INFO_DATATYPE*, void* buffer, size_t* size) {
            return f.GCGetPortURL(handle, static_cast<char*>(buffer), size);
        },
        url);
    if (result.IsOK() && !url.empty())
        urls.push_back(url);
    return result;
}

LxResult PortNodeMap::LoadFrom(const std::string& url) {
    std::string location;
    LxResult result = ToLibraryLocation(url, location);
    if (!result.IsOK())
        return LxResult(LxResultCode::XML_RETRIEVAL_ERROR, result.GetDescription());
    m_port.ResetLastError();
    LxGenICamLib::NodeMapFactory factory;
    factory.KeepDescription(&m_description);
    // The producer's port takes reads of any length: no rounding to whole words.
    GenApi::CNodeMapRef* nodeMap = factory.CreateURL(location, &m_port, false);
    if (!nodeMap) {
        const LxResult portError = m_port.GetLastError();
        if (!portError.IsOK())
            return LxResult(portError.GetCode(), portError.GetSecondCode(),
                            "cannot read the description of " + m_name + " at '" + url +
                                "': " + portError.GetDescription().str());
        return LxResult(LxResultCode::GENICAM_XML_ERROR,
                        "the description of " + m_name + " at '" + url +
                            "' does not load; the log of LxGenICamLib says why");
    }
    m_nodeMap.reset(nodeMap);
    m_url = url;
    m_location = location;
    return LxResult();
}

LxResult PortNodeMap::Load() {
    if (m_tried)
        return m_result;
    m_tried = true;
    std::vector<std::string> urls;
    m_result = ReadURLs(urls);
    if (m_result.IsOK() && urls.empty())
        m_result = LxResult(LxResultCode::XML_RETRIEVAL_ERROR, m_name + " names no description");
    if (!m_result.IsOK()) {
        m_result =
            LxResult(m_result.GetCode(), m_result.GetSecondCode(),
                     "cannot find the description of " + m_name + ": " + m_result.GetDescription().str());
        return m_result;
    }
    // The first that loads; the first failure says why when none does.
    LxResult first;
    for (const std::string& url : urls) {
        const LxResult loaded = LoadFrom(url);
        if (loaded.IsOK()) {
            first = LxResult();
            break;
        }
        if (first.IsOK())
            first = loaded;
    }
    if (!m_nodeMap) {
        m_result = first;
        return m_result;
    }
    m_parameters = std::make_unique<LxGenParameterArray>();
    try {
        LxGenICamLib::GenParameterArrayManager::Build(m_parameters.get(), m_nodeMap->_Ptr, &m_port);
    } catch (const GenICam::GenericException& error) {
        Drop();
        m_result = LxResult(LxResultCode::GENAPI_EXCEPTION,
                            "building the parameters of " + m_name + " failed: " + error.GetDescription());
    }
    return m_result;
}

GenApi::CNodeMapRef* PortNodeMap::NodeMap(LxResult* why) {
    const LxResult result = Load();
    if (why)
        *why = result;
    return m_nodeMap.get();
}

LxGenParameterArray* PortNodeMap::Parameters(LxResult* why) {
    const LxResult result = Load();
    if (why)
        *why = result;
    return m_parameters.get();
}

}  // namespace LxGenTLLib
