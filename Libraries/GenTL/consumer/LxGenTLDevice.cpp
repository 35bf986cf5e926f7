#include "LxGenTLDevice.h"

#include "DeviceState.h"
#include "LxGenTLProducer.h"
#include "LxGenTLProducerFiles.h"
#include "LxResultCodes.h"
#include "ProducerSession.h"
#include "SafeCall.h"

using LxGenTLLib::DeviceState;
using LxGenTLLib::ProducerSession;

LxGenTLDevice::LxGenTLDevice() : m_state(new DeviceState) {}

LxGenTLDevice::~LxGenTLDevice() {
    delete m_state;
}

LxResult LxGenTLDevice::Open(const LxString& producer, const LxString& device, LxGenTLAccess access) {
    Close();
    LxGenTLProducer loaded;
    const LxResult result = loaded.Open(producer);
    if (!result.IsOK())
        return result;
    return Open(loaded, device, access);
}

LxResult LxGenTLDevice::Open(LxGenTLProducer& producer, const LxString& device, LxGenTLAccess access) {
    Close();
    if (!producer.IsOpen())
        return LxResult(LxResultCode::STATE_ERROR, "the producer is not open");
    return m_state->Open(producer.Session(), device.str(), access);
}

LxResult LxGenTLDevice::Close() {
    m_state->Close();
    return LxResult();
}

bool LxGenTLDevice::IsOpen() const {
    return m_state->IsOpen();
}

const LxGenTLDeviceInfo& LxGenTLDevice::GetInfo() const {
    return m_state->info;
}

const LxGenTLProducerInfo& LxGenTLDevice::GetProducerInfo() const {
    static const LxGenTLProducerInfo closed;
    return m_state->session ? m_state->session->Info() : closed;
}

LxGenParameterArray* LxGenTLDevice::GetParameters() const {
    return m_state->remote ? m_state->remote->Parameters() : nullptr;
}

GenApi::CNodeMapRef* LxGenTLDevice::GetNodeMap() const {
    return m_state->remote ? m_state->remote->NodeMap() : nullptr;
}

LxGenTLPort* LxGenTLDevice::GetPort() const {
    return m_state->remote ? &m_state->remote->Port() : nullptr;
}

LxString LxGenTLDevice::GetXMLLocation() const {
    return m_state->remote ? LxString(m_state->remote->URL()) : LxString();
}

LxString LxGenTLDevice::GetDescriptionLocation() const {
    return m_state->remote ? LxString(m_state->remote->Location()) : LxString();
}

LxResult LxGenTLDevice::GetDescription(std::vector<uint8_t>& bytes) const {
    if (!m_state->remote)
        return LxResult(LxResultCode::STATE_ERROR, "the device is not open");
    bytes = m_state->remote->Description();
    return LxResult();
}

LxGenParameterArray* LxGenTLDevice::GetModuleParameters(LxGenTLModule module, LxResult* why) {
    LxGenTLLib::PortNodeMap* nodeMap = m_state->Module(module, why);
    return nodeMap ? nodeMap->Parameters(why) : nullptr;
}

GenApi::CNodeMapRef* LxGenTLDevice::GetModuleNodeMap(LxGenTLModule module, LxResult* why) {
    LxGenTLLib::PortNodeMap* nodeMap = m_state->Module(module, why);
    return nodeMap ? nodeMap->NodeMap(why) : nullptr;
}

LxResult LxGenTLDevice::TakeTransferError() {
    if (!m_state->remote)
        return LxResult();
    const LxResult error = m_state->remote->Port().GetLastError();
    m_state->remote->Port().ResetLastError();
    return error;
}

LxResult LxGenTLDevice::GetDataStreamCount(uint32_t& count) const {
    count = 0;
    if (!m_state->IsOpen())
        return LxResult(LxResultCode::STATE_ERROR, "the device is not open");
    const ProducerSession& session = *m_state->session;
    return session.Check(
        "DevGetNumDataStreams",
        LxGenTLLib::SafeCall(session.Functions().DevGetNumDataStreams, m_state->device, &count));
}
