#include "LxAcquisition.h"

#include <nlohmann/json.hpp>

#include "AcquisitionImpl.h"
#include "DeviceImpl.h"
#include "LxDevice.h"

using LxDevicesLib::AcquisitionImpl;

double LxAcquisitionStatistics::AverageFramesPerSecond() const {
    return seconds > 0 ? static_cast<double>(framesComplete + framesIncomplete) / seconds : 0.0;
}

double LxAcquisitionStatistics::AverageMibPerSecond() const {
    return seconds > 0 ? static_cast<double>(bytes) / (1024.0 * 1024.0) / seconds : 0.0;
}

LxString LxAcquisitionStatistics::ToJson() const {
    nlohmann::ordered_json json;
    json["frames_complete"] = framesComplete;
    json["frames_incomplete"] = framesIncomplete;
    json["frames_lost"] = framesLost;
    json["frames_dropped"] = framesDropped;
    json["packets_received"] = packetsReceived;
    json["packets_missing"] = packetsMissing;
    json["packets_resent"] = packetsResent;
    json["resend_requests"] = resendRequests;
    json["bytes"] = bytes;
    json["frames_per_second"] = framesPerSecond;
    json["mib_per_second"] = mibPerSecond;
    json["seconds"] = seconds;
    json["average_frames_per_second"] = AverageFramesPerSecond();
    json["average_mib_per_second"] = AverageMibPerSecond();
    return LxString(json.dump());
}

LxAcquisition::LxAcquisition() : m_impl(new AcquisitionImpl) {}

LxAcquisition::~LxAcquisition() {
    delete m_impl;
}

LxResult LxAcquisition::Supports(const LxDevice& device) {
    return AcquisitionImpl::Supports(*device.m_impl);
}

LxResult LxAcquisition::Open(LxDevice& device, const LxAcquisitionOptions& options) {
    return m_impl->Open(*device.m_impl, options);
}

LxResult LxAcquisition::Close() {
    return m_impl->Close();
}

bool LxAcquisition::IsOpen() const {
    return m_impl->IsOpen();
}

LxResult LxAcquisition::Start() {
    return m_impl->Start();
}

LxResult LxAcquisition::Stop() {
    return m_impl->Stop();
}

bool LxAcquisition::IsStarted() const {
    return m_impl->IsStarted();
}

LxResult LxAcquisition::Grab(std::shared_ptr<LxFrame>& frame, uint32_t timeoutMs) {
    return m_impl->Grab(frame, timeoutMs);
}

void LxAcquisition::Interrupt() {
    m_impl->Interrupt();
}

LxAcquisitionStatistics LxAcquisition::GetStatistics() const {
    return m_impl->Statistics();
}

uint64_t LxAcquisition::GetTimestampFrequency() const {
    return m_impl->TimestampFrequency();
}

LxString LxAcquisition::GetName() const {
    return m_impl->Name();
}
