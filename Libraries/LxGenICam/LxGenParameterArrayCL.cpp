#include "LxGenParameterArrayCL.h"

#include "GenParameterArrayCL.h"
#include "GenParameterArrayManager.h"
#include "GenParameterInternal.h"
#include "QoUtilsLib/Logger.h"

using LxGenICamLib::GenParameterArrayCL;
using LxGenICamLib::LogFailure;

namespace {

const char* const kFile = "Libraries/LxGenICam/LxGenParameterArrayCL";

// Failures of the static queries have no result to carry them: a log line is all that tells.
void LogStaticFailure(int line, const char* function, const char* format, const std::string& description) {
    QoUtilsLib::Logger logger(LxGenICamLib::kLoggerChannel, 0);
    if (logger.IsPriorityEnabled(QoUtilsLib::LOG_ERROR))
        logger.Log(QoUtilsLib::LOG_ERROR, kFile, line, function, format, description.c_str());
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
    try {
        state.port->Connect(portId.GetAscii(), deviceId.GetAscii());
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        const std::string e = LxGenICamLib::CurrentExceptionText();
        return LogFailure(LxResultCode::GENAPI_EXCEPTION, kFile, __LINE__, "LxGenParameterArrayCL::Connect",
                          "Connect failed, GenApi exception: %s", e.c_str());
    }
    state.portID = portId.str();
    state.deviceID = deviceId.str();
    return LxResult();
}

LxResult LxGenParameterArrayCL::Build(const LxString& xmlId) {
    GenParameterArrayCL& state = *Internal();
    try {
        GenICam::gcstring xml = state.port->GetXML(xmlId.GetAscii(), true);
        state.LoadNodeMap(xml);
        LxGenICamLib::GenParameterArrayManager::Build(this, state.nodeMapRef->_Ptr, state.port.get());
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        const std::string e = LxGenICamLib::CurrentExceptionText();
        return LogFailure(LxResultCode::GENAPI_EXCEPTION, kFile, __LINE__, "LxGenParameterArrayCL::Build",
                          "Build failed, GenApi exception: %s", e.c_str());
    }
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
    try {
        Internal()->port->GetXMLIDs(ids);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        const std::string e = LxGenICamLib::CurrentExceptionText();
        return LogFailure(LxResultCode::GENAPI_EXCEPTION, kFile, __LINE__, "LxGenParameterArrayCL::GetXMLIDs",
                          "Unable to get XML IDs, GenApi exception: %s", e.c_str());
    }
    Fill(list, ids);
    return LxResult();
}

LxResult LxGenParameterArrayCL::GetSerialTimeout(uint32_t& value) const {
    try {
        value = Internal()->port->GetSerialTimeOut();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        const std::string e = LxGenICamLib::CurrentExceptionText();
        return LogFailure(LxResultCode::GENAPI_EXCEPTION, kFile, __LINE__,
                          "LxGenParameterArrayCL::GetSerialTimeout",
                          "Unable to get serial timeout, GenApi exception: %s", e.c_str());
    }
    return LxResult();
}

LxResult LxGenParameterArrayCL::SetSerialTimeout(uint32_t value) {
    try {
        Internal()->port->SetSerialTimeOut(value);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        const std::string e = LxGenICamLib::CurrentExceptionText();
        return LogFailure(LxResultCode::GENAPI_EXCEPTION, kFile, __LINE__,
                          "LxGenParameterArrayCL::SetSerialTimeout",
                          "Unable to set serial timeout, GenApi exception: %s", e.c_str());
    }
    return LxResult();
}

void LxGenParameterArrayCL::GetPortIDs(LxStringList& list) {
    list.Clear();
    GenICam::gcstring_vector ids;
    try {
        CLProtocol::CCLPort::GetPortIDs(ids);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        const std::string e = LxGenICamLib::CurrentExceptionText();
        LogStaticFailure(__LINE__, "LxGenParameterArrayCL::GetPortIDs",
                         "Unable to get port IDs from CCLPort, GenApi exception: %s", e);
        return;
    }
    Fill(list, ids);
}

void LxGenParameterArrayCL::GetDeviceTemplates(LxStringList& list) {
    list.Clear();
    GenICam::gcstring_vector templates;
    try {
        CLProtocol::CCLPort::GetDeviceIDTemplates(templates);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        const std::string e = LxGenICamLib::CurrentExceptionText();
        LogStaticFailure(__LINE__, "LxGenParameterArrayCL::GetDeviceTemplates",
                         "Unable to get device templates from CCLPort, GenApi exception: %s", e);
        return;
    }
    Fill(list, templates);
}

LxString LxGenParameterArrayCL::ProbeDevice(const LxString& portId, const LxString& deviceTemplate,
                                            uint32_t timeout) {
    try {
        return LxString(
            CLProtocol::CCLPort::ProbeDevice(portId.GetAscii(), deviceTemplate.GetAscii(), timeout).c_str());
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        const std::string e = LxGenICamLib::CurrentExceptionText();
        LogStaticFailure(__LINE__, "LxGenParameterArrayCL::ProbeDevice",
                         "Unable to probe device with CCLPort, GenApi exception: %s", e);
        return LxString();
    }
}
