#include "ProducerSession.h"

#include <climits>
#include <cstdlib>

#include "InfoReader.h"
#include "LxGenTLResultCodes.h"
#include "LxResultCodes.h"
#include "SafeCall.h"

namespace LxGenTLLib {

using namespace GenTLAbi;

namespace {

// Interfaces and devices beyond these counts are not looked at.
constexpr uint32_t kMaxListed = 1024;

// Also held while a session ends, so that its producer is closed before anyone loads it anew.
std::recursive_mutex g_sessionsLock;
std::map<std::string, std::weak_ptr<ProducerSession>>& Sessions() {
    static auto* sessions = new std::map<std::string, std::weak_ptr<ProducerSession>>;
    return *sessions;
}

std::string CanonicalPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

const char* AccessStatusName(uint64_t status) {
    switch (status) {
        case DEVICE_ACCESS_STATUS_READWRITE:
            return "ReadWrite";
        case DEVICE_ACCESS_STATUS_READONLY:
            return "ReadOnly";
        case DEVICE_ACCESS_STATUS_NOACCESS:
            return "NoAccess";
        case DEVICE_ACCESS_STATUS_BUSY:
            return "Busy";
        case DEVICE_ACCESS_STATUS_OPEN_READWRITE:
            return "OpenReadWrite";
        case DEVICE_ACCESS_STATUS_OPEN_READONLY:
            return "OpenReadOnly";
        default:
            return "Unknown";
    }
}

}  // namespace

LxResult ProducerSession::Acquire(const std::string& path, std::shared_ptr<ProducerSession>& session) {
    const std::string key = CanonicalPath(path);
    std::lock_guard<std::recursive_mutex> lock(g_sessionsLock);
    session = Sessions()[key].lock();
    if (session)
        return LxResult();
    std::shared_ptr<ProducerSession> started(new ProducerSession, [](ProducerSession* ending) {
        std::lock_guard<std::recursive_mutex> ends(g_sessionsLock);
        delete ending;
    });
    const LxResult result = started->Start(path);
    if (!result.IsOK()) {
        Sessions().erase(key);
        return result;
    }
    Sessions()[key] = started;
    session = started;
    return LxResult();
}

LxResult ProducerSession::Start(const std::string& path) {
    LxResult result = m_library.Load(path);
    if (!result.IsOK())
        return result;
    const GenTLFunctions& f = Functions();
    result = Check("TLOpen", SafeCall(f.TLOpen, &m_system));
    if (result.IsOK() && !m_system)
        result = ProducerLibrary::Broken("TLOpen", "it gave no handle");
    if (!result.IsOK()) {
        m_system = nullptr;
        return LxResult(result.GetCode(), result.GetSecondCode(),
                        "cannot open the system module of " + path + ": " + result.GetDescription().str());
    }
    // Producers expect the consumer to ask for the interface list before using it.
    bool8_t changed = 0;
    result =
        Check("TLUpdateInterfaceList", SafeCall(f.TLUpdateInterfaceList, m_system, &changed, uint64_t(500)));
    if (!result.IsOK())
        return LxResult(result.GetCode(), result.GetSecondCode(),
                        "cannot list the interfaces of " + path + ": " + result.GetDescription().str());
    const auto text = [&](TL_INFO_CMD command) {
        return LxString(InfoReader::TextOr(m_library, "TLGetInfo", [&](INFO_DATATYPE* t, void* b, size_t* s) {
            return f.TLGetInfo(m_system, command, t, b, s);
        }));
    };
    const auto number = [&](TL_INFO_CMD command) {
        return static_cast<uint32_t>(InfoReader::UnsignedOr(
            m_library, "TLGetInfo",
            [&](INFO_DATATYPE* t, void* b, size_t* s) { return f.TLGetInfo(m_system, command, t, b, s); },
            0));
    };
    m_info.path = path;
    m_info.id = text(TL_INFO_ID);
    m_info.vendor = text(TL_INFO_VENDOR);
    m_info.model = text(TL_INFO_MODEL);
    m_info.version = text(TL_INFO_VERSION);
    m_info.tlType = text(TL_INFO_TLTYPE);
    m_info.name = text(TL_INFO_NAME);
    m_info.displayName = text(TL_INFO_DISPLAYNAME);
    m_info.genTLMajor = number(TL_INFO_GENTL_VER_MAJOR);
    m_info.genTLMinor = number(TL_INFO_GENTL_VER_MINOR);
    for (const std::string& missing : m_library.Missing())
        m_info.missingFunctions.Add(missing);
    return LxResult();
}

ProducerSession::~ProducerSession() {
    // What reads through the modules' ports goes before the modules.
    m_interfaceNodeMaps.clear();
    m_systemNodeMap.reset();
    const GenTLFunctions& f = Functions();
    for (auto& interface : m_interfaces)
        SafeCall(f.IFClose, interface.second);
    m_interfaces.clear();
    if (m_system)
        SafeCall(f.TLClose, m_system);
    m_system = nullptr;
    m_library.Unload();
}

bool ProducerSession::HasEvents() const {
    const GenTLFunctions& f = Functions();
    return f.GCRegisterEvent && f.GCUnregisterEvent && f.EventGetData && f.EventKill;
}

LxResult ProducerSession::OpenInterface(const std::string& id, void*& handle) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto found = m_interfaces.find(id);
    if (found != m_interfaces.end()) {
        handle = found->second;
        return LxResult();
    }
    void* opened = nullptr;
    LxResult result =
        Check("TLOpenInterface", SafeCall(Functions().TLOpenInterface, m_system, id.c_str(), &opened));
    if (result.IsOK() && !opened)
        result = ProducerLibrary::Broken("TLOpenInterface", "it gave no handle");
    if (!result.IsOK())
        return result;
    m_interfaces[id] = opened;
    handle = opened;
    return LxResult();
}

LxGenTLDeviceInfo ProducerSession::DescribeDevice(void* interfaceHandle, const std::string& interfaceId,
                                                  const std::string& id) {
    const GenTLFunctions& f = Functions();
    const auto query = [&](DEVICE_INFO_CMD command) {
        return [&, command](INFO_DATATYPE* t, void* b, size_t* s) {
            return f.IFGetDeviceInfo(interfaceHandle, id.c_str(), command, t, b, s);
        };
    };
    const auto text = [&](DEVICE_INFO_CMD command) {
        return LxString(InfoReader::TextOr(m_library, "IFGetDeviceInfo", query(command)));
    };
    LxGenTLDeviceInfo info;
    info.id = id;
    info.interfaceId = interfaceId;
    info.vendor = text(DEVICE_INFO_VENDOR);
    info.model = text(DEVICE_INFO_MODEL);
    info.serialNumber = text(DEVICE_INFO_SERIAL_NUMBER);
    info.userName = text(DEVICE_INFO_USER_DEFINED_NAME);
    info.version = text(DEVICE_INFO_VERSION);
    info.displayName = text(DEVICE_INFO_DISPLAYNAME);
    info.tlType = text(DEVICE_INFO_TLTYPE);
    uint64_t value = 0;
    info.accessStatus =
        InfoReader::Unsigned(m_library, "IFGetDeviceInfo", query(DEVICE_INFO_ACCESS_STATUS), value).IsOK()
            ? AccessStatusName(value)
            : "Unknown";
    if (InfoReader::Unsigned(m_library, "IFGetDeviceInfo", query(DEVICE_INFO_TIMESTAMP_FREQUENCY), value)
            .IsOK())
        info.timestampFrequency = value;
    return info;
}

LxResult ProducerSession::ListDevices(std::vector<LxGenTLDeviceInfo>& devices, uint32_t timeoutMs) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    devices.clear();
    const GenTLFunctions& f = Functions();
    bool8_t changed = 0;
    LxResult result = Check("TLUpdateInterfaceList",
                            SafeCall(f.TLUpdateInterfaceList, m_system, &changed, uint64_t(timeoutMs)));
    if (!result.IsOK())
        return result;
    uint32_t interfaces = 0;
    result = Check("TLGetNumInterfaces", SafeCall(f.TLGetNumInterfaces, m_system, &interfaces));
    for (uint32_t i = 0; result.IsOK() && i < interfaces && i < kMaxListed; ++i) {
        std::string interfaceId;
        result = InfoReader::Text(
            m_library, "TLGetInterfaceID",
            [&](INFO_DATATYPE*, void* b, size_t* s) {
                return f.TLGetInterfaceID(m_system, i, static_cast<char*>(b), s);
            },
            interfaceId);
        void* interfaceHandle = nullptr;
        if (result.IsOK())
            result = OpenInterface(interfaceId, interfaceHandle);
        // Devices are listed only once the consumer asked for the list to be updated.
        if (result.IsOK())
            result = Check("IFUpdateDeviceList",
                           SafeCall(f.IFUpdateDeviceList, interfaceHandle, &changed, uint64_t(timeoutMs)));
        uint32_t count = 0;
        if (result.IsOK())
            result = Check("IFGetNumDevices", SafeCall(f.IFGetNumDevices, interfaceHandle, &count));
        for (uint32_t d = 0; result.IsOK() && d < count && d < kMaxListed; ++d) {
            std::string id;
            result = InfoReader::Text(
                m_library, "IFGetDeviceID",
                [&](INFO_DATATYPE*, void* b, size_t* s) {
                    return f.IFGetDeviceID(interfaceHandle, d, static_cast<char*>(b), s);
                },
                id);
            if (result.IsOK())
                devices.push_back(DescribeDevice(interfaceHandle, interfaceId, id));
        }
    }
    return result;
}

PortNodeMap& ProducerSession::SystemNodeMap(const std::shared_ptr<ProducerSession>& self) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_systemNodeMap)
        m_systemNodeMap =
            std::make_unique<PortNodeMap>(self, m_system, "the system module of " + m_info.path.str());
    return *m_systemNodeMap;
}

PortNodeMap* ProducerSession::InterfaceNodeMap(const std::shared_ptr<ProducerSession>& self,
                                               const std::string& id, LxResult* why) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto found = m_interfaceNodeMaps.find(id);
    if (found != m_interfaceNodeMaps.end())
        return found->second.get();
    void* handle = nullptr;
    const LxResult opened = OpenInterface(id, handle);
    if (!opened.IsOK()) {
        if (why)
            *why = opened;
        return nullptr;
    }
    auto& nodeMap = m_interfaceNodeMaps[id];
    nodeMap = std::make_unique<PortNodeMap>(self, handle, "the interface " + id + " of " + m_info.path.str());
    return nodeMap.get();
}

}  // namespace LxGenTLLib
