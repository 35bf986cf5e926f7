#include "LxGenParameterArrayCL.h"

#include <utility>

#include "GenParameterArrayCL.h"
#include "GenParameterArrayManager.h"
#include "GenParameterInternal.h"
#include "QoUtilsLib/Logger.h"

using LxGenICamLib::GenParameterArrayCL;
using LxGenICamLib::LogFailure;
using LxGenICamLib::RunGuarded;

namespace {

const char* const kFile = "Libraries/LxGenICam/LxGenParameterArrayCL";

// Failures of the static queries have no result to carry them: a log line is all that tells.
LxResult LogStaticFailure(int line, const char* function, const char* format, const char* description) {
    QoUtilsLib::Logger logger(LxGenICamLib::kLoggerChannel, 0);
    if (logger.IsPriorityEnabled(QoUtilsLib::LOG_ERROR))
        logger.Log(QoUtilsLib::LOG_ERROR, kFile, line, function, format, description);
    return LxResult(LxResultCode::GENAPI_EXCEPTION);
}

// Runs an operation on the port; a failure is logged and returned as GENAPI_EXCEPTION with
// "<what>, GenApi exception: <description>".
template <class Body>
LxResult OnPort(int line, const char* function, const char* what, Body&& body) {
    return RunGuarded(std::forward<Body>(body), [&](const char* e) {
        return LogFailure(LxResultCode::GENAPI_EXCEPTION, kFile, line, function, "%s, GenApi exception: %s",
                          what, e);
    });
}

void Fill(LxStringList& list, const GenICam::gcstring_vector& items) {
    for (const GenICam::gcstring& item : items)
        list.Add(LxString(item.c_str()));
}

}  // namespace

LxGenParameterArrayCL::LxGenParameterArrayCL() : LxGenParameterArray(new GenParameterArrayCL) {}

LxGenParameterArrayCL::~LxGenParameterArrayCL() = default;

GenParameterArrayCL* LxGenParameterArrayCL::Internal() const {
    return static_cast<GenParameterArrayCL*>(GetInternal());
}

LxResult LxGenParameterArrayCL::Connect(const LxString& portId, const LxString& deviceId) {
    GenParameterArrayCL& state = *Internal();
    const LxResult result = OnPort(__LINE__, "LxGenParameterArrayCL::Connect", "Connect failed",
                                   [&] { state.port->Connect(portId.GetAscii(), deviceId.GetAscii()); });
    if (!result.IsOK())
        return result;
    state.portID = portId.str();
    state.deviceID = deviceId.str();
    return LxResult();
}

LxResult LxGenParameterArrayCL::Build(const LxString& xmlId) {
    GenParameterArrayCL& state = *Internal();
    const LxResult result = OnPort(__LINE__, "LxGenParameterArrayCL::Build", "Build failed", [&] {
        GenICam::gcstring xml = state.port->GetXML(xmlId.GetAscii(), true);
        state.LoadNodeMap(xml);
        LxGenICamLib::GenParameterArrayManager::Build(this, state.nodeMapRef->_Ptr, state.port.get());
    });
    if (!result.IsOK())
        return result;
    state.xmlID = xmlId.str();
    return LxResult();
}

LxString LxGenParameterArrayCL::GetPortID() const {
    return LxString(Internal()->portID);
}

LxString LxGenParameterArrayCL::GetDeviceID() const {
    return LxString(Internal()->deviceID);
}

LxString LxGenParameterArrayCL::GetXMLID() const {
    return LxString(Internal()->xmlID);
}

LxResult LxGenParameterArrayCL::GetXMLIDs(LxStringList& list) {
    list.Clear();
    GenICam::gcstring_vector ids;
    const LxResult result = OnPort(__LINE__, "LxGenParameterArrayCL::GetXMLIDs", "Unable to get XML IDs",
                                   [&] { Internal()->port->GetXMLIDs(ids); });
    if (!result.IsOK())
        return result;
    Fill(list, ids);
    return LxResult();
}

LxResult LxGenParameterArrayCL::GetSerialTimeout(uint32_t& value) const {
    return OnPort(__LINE__, "LxGenParameterArrayCL::GetSerialTimeout", "Unable to get serial timeout",
                  [&] { value = Internal()->port->GetSerialTimeOut(); });
}

LxResult LxGenParameterArrayCL::SetSerialTimeout(uint32_t value) {
    return OnPort(__LINE__, "LxGenParameterArrayCL::SetSerialTimeout", "Unable to set serial timeout",
                  [&] { Internal()->port->SetSerialTimeOut(value); });
}

LxResult LxGenParameterArrayCL::GetRequestTimeLimit(uint32_t& value) const {
    return OnPort(__LINE__, "LxGenParameterArrayCL::GetRequestTimeLimit", "Unable to get request time limit",
                  [&] { value = Internal()->port->GetRequestTimeLimit(); });
}

LxResult LxGenParameterArrayCL::SetRequestTimeLimit(uint32_t value) {
    return OnPort(__LINE__, "LxGenParameterArrayCL::SetRequestTimeLimit", "Unable to set request time limit",
                  [&] { Internal()->port->SetRequestTimeLimit(value); });
}

void LxGenParameterArrayCL::GetPortIDs(LxStringList& list) {
    list.Clear();
    GenICam::gcstring_vector ids;
    const LxResult result = RunGuarded(
        [&] { CLProtocol::CCLPort::GetPortIDs(ids); },
        [](const char* e) {
            return LogStaticFailure(__LINE__, "LxGenParameterArrayCL::GetPortIDs",
                                    "Unable to get port IDs from CCLPort, GenApi exception: %s", e);
        });
    if (result.IsOK())
        Fill(list, ids);
}

void LxGenParameterArrayCL::GetDeviceTemplates(LxStringList& list) {
    list.Clear();
    GenICam::gcstring_vector templates;
    const LxResult result = RunGuarded(
        [&] { CLProtocol::CCLPort::GetDeviceIDTemplates(templates); },
        [](const char* e) {
            return LogStaticFailure(__LINE__, "LxGenParameterArrayCL::GetDeviceTemplates",
                                    "Unable to get device templates from CCLPort, GenApi exception: %s", e);
        });
    if (result.IsOK())
        Fill(list, templates);
}

LxString LxGenParameterArrayCL::ProbeDevice(const LxString& portId, const LxString& deviceTemplate,
                                            uint32_t timeout) {
    LxString found;
    RunGuarded(
        [&] {
            found = LxString(
                CLProtocol::CCLPort::ProbeDevice(portId.GetAscii(), deviceTemplate.GetAscii(), timeout)
                    .c_str());
        },
        [](const char* e) {
            return LogStaticFailure(__LINE__, "LxGenParameterArrayCL::ProbeDevice",
                                    "Unable to probe device with CCLPort, GenApi exception: %s", e);
        });
    return found;
}
