#include "LxGevStream.h"

#include "GevStreamImpl.h"
#include "LxGevDevice.h"

LxGevStream::LxGevStream() : m_impl(new LxGevStreamLib::GevStreamImpl) {}

LxGevStream::~LxGevStream() {
    delete m_impl;
}

LxResult LxGevStream::Open(LxGevDevice& device, const LxGevStreamOptions& options) {
    return m_impl->Open(device.GetPort(), device.GetParameters(), options);
}

LxResult LxGevStream::Open(LxGevPort* port, LxGenParameterArray* parameters,
                           const LxGevStreamOptions& options) {
    return m_impl->Open(port, parameters, options);
}

LxResult LxGevStream::Close() {
    return m_impl->Close();
}

bool LxGevStream::IsOpen() const {
    return m_impl->IsOpen();
}

LxResult LxGevStream::Start() {
    return m_impl->Start();
}

LxResult LxGevStream::Stop() {
    return m_impl->Stop();
}

bool LxGevStream::IsStarted() const {
    return m_impl->IsStarted();
}

LxResult LxGevStream::Grab(std::shared_ptr<LxFrame>& frame, uint32_t timeoutMs) {
    return m_impl->Grab(frame, timeoutMs);
}

LxResult LxGevStream::SetCallback(Callback callback) {
    return m_impl->SetCallback(std::move(callback));
}

void LxGevStream::Interrupt() {
    m_impl->Interrupt();
}

LxGevStreamStatistics LxGevStream::GetStatistics() const {
    return m_impl->Statistics();
}

uint32_t LxGevStream::GetPacketSize() const {
    return m_impl->PacketSize();
}

uint16_t LxGevStream::GetLocalPort() const {
    return m_impl->LocalPort();
}

uint64_t LxGevStream::GetTimestampFrequency() const {
    return m_impl->TimestampFrequency();
}

LxGevStreamOptions::ReceivePath LxGevStream::GetReceivePath() const {
    return m_impl->ReceivePath();
}
