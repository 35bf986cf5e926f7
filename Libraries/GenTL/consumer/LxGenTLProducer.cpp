#include "LxGenTLProducer.h"

#include "LxGenTLProducerFiles.h"
#include "LxResultCodes.h"
#include "ProducerSession.h"

using LxGenTLLib::ProducerSession;

LxGenTLProducer::LxGenTLProducer() = default;

LxGenTLProducer::~LxGenTLProducer() {
    Close();
}

LxResult LxGenTLProducer::Open(const LxString& producer) {
    Close();
    LxString path;
    const LxResult found = LxGenTLProducerFiles::Resolve(producer, path);
    if (!found.IsOK())
        return found;
    return ProducerSession::Acquire(path.str(), m_session);
}

LxResult LxGenTLProducer::Close() {
    m_session.reset();
    return LxResult();
}

bool LxGenTLProducer::IsOpen() const {
    return m_session != nullptr;
}

const LxGenTLProducerInfo& LxGenTLProducer::GetInfo() const {
    static const LxGenTLProducerInfo closed;
    return m_session ? m_session->Info() : closed;
}

LxResult LxGenTLProducer::ListDevices(std::vector<LxGenTLDeviceInfo>& devices, uint32_t timeoutMs) {
    devices.clear();
    if (!m_session)
        return LxResult(LxResultCode::STATE_ERROR, "the producer is not open");
    return m_session->ListDevices(devices, timeoutMs);
}

LxGenParameterArray* LxGenTLProducer::GetSystemParameters(LxResult* why) {
    if (!m_session) {
        if (why)
            *why = LxResult(LxResultCode::STATE_ERROR, "the producer is not open");
        return nullptr;
    }
    return m_session->SystemNodeMap(m_session).Parameters(why);
}

GenApi::CNodeMapRef* LxGenTLProducer::GetSystemNodeMap(LxResult* why) {
    if (!m_session) {
        if (why)
            *why = LxResult(LxResultCode::STATE_ERROR, "the producer is not open");
        return nullptr;
    }
    return m_session->SystemNodeMap(m_session).NodeMap(why);
}
