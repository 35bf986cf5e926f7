#include "DeviceHealth.h"

namespace LxGevPortLib {

void DeviceHealth::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusal = QoUtilsLib::Result();
    m_lossToReport = false;
    m_state = kAnswering;
}

QoUtilsLib::Result DeviceHealth::Refusal() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refusal;
}

bool DeviceHealth::FallSilent(const QoUtilsLib::Result& refusal) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state.load() != kAnswering)
        return false;
    m_refusal = refusal;
    m_state = kSilent;
    return true;
}

void DeviceHealth::Recover() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state.load() != kSilent)
        return;
    m_refusal = QoUtilsLib::Result();
    m_state = kAnswering;
}

bool DeviceHealth::LoseControl(const QoUtilsLib::Result& refusal) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state.load() == kLost)
        return false;
    m_refusal = refusal;
    m_lossToReport = true;
    m_state = kLost;
    return true;
}

void DeviceHealth::ReportLoss() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_lossToReport)
            return;
        m_lossToReport = false;
    }
    std::lock_guard<std::mutex> running(m_handlerMutex);
    if (m_handler)
        m_handler();
}

void DeviceHealth::SetLossHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> running(m_handlerMutex);
    m_handler = std::move(handler);
}

}  // namespace LxGevPortLib
