#include "AcquisitionImpl.h"

#include <thread>

#include "DeviceImpl.h"
#include "LxResultCodes.h"

namespace LxDevicesLib {

AcquisitionImpl::~AcquisitionImpl() {
    Close();
}

namespace {
LxResult Refused(const DeviceImpl& device, const LxResult& why) {
    return LxResult(why.GetCode(), why.GetSecondCode(),
                    "cannot acquire images from the " + device.name + ": " + why.GetDescription());
}
}  // namespace

LxResult AcquisitionImpl::Supports(const DeviceImpl& device) {
    if (!device.backend)
        return LxResult(LxResultCode::STATE_ERROR, "cannot acquire images: the device is not open");
    const LxResult has = device.backend->HasStream();
    return has.IsOK() ? has : Refused(device, has);
}

LxResult AcquisitionImpl::Open(DeviceImpl& device, const LxAcquisitionOptions& options) {
    std::unique_lock<std::shared_mutex> lock(m_streamMutex);
    if (m_backend)
        return LxResult(LxResultCode::STATE_ERROR, "the acquisition is already open on the " + m_name);
    const LxResult supported = Supports(device);
    if (!supported.IsOK())
        return supported;
    if (device.acquisition)
        return Refused(device, LxResult(LxResultCode::STATE_ERROR, "it has an acquisition open already"));
    std::unique_ptr<AcquisitionBackend> backend;
    const LxResult result = device.backend->OpenAcquisition(options, backend);
    if (!result.IsOK())
        return Refused(device, result);
    m_backend = std::move(backend);
    m_interruptible = m_backend.get();
    m_device = &device;
    device.acquisition = this;
    m_name = "stream of the " + device.name;
    m_final = LxAcquisitionStatistics();
    std::lock_guard<std::mutex> time(m_timeMutex);
    m_acquired = Clock::duration::zero();
    m_running = false;
    return result;
}

LxResult AcquisitionImpl::Close() {
    // Threads waiting in Grab leave at once, and come back to a closed acquisition.
    Interrupt();
    std::unique_lock<std::shared_mutex> lock(m_streamMutex);
    if (!m_backend)
        return LxResult();
    m_interruptible = nullptr;
    // An Interrupt from another thread (or a signal handler) that took the backend before it was
    // cleared ends before the backend does; lock-free on both sides, so a handler cannot block.
    while (m_interrupting.load() != 0)
        std::this_thread::yield();
    m_final = m_backend->Statistics();
    const LxResult result = m_backend->Close();
    m_backend.reset();
    m_device->acquisition = nullptr;
    m_device = nullptr;
    m_name = "";
    std::lock_guard<std::mutex> time(m_timeMutex);
    if (m_running)
        m_acquired += Clock::now() - m_startedAt;
    m_running = false;
    return result;
}

bool AcquisitionImpl::IsOpen() const {
    std::shared_lock<std::shared_mutex> lock(m_streamMutex);
    return m_backend != nullptr;
}

LxResult AcquisitionImpl::Start() {
    std::shared_lock<std::shared_mutex> lock(m_streamMutex);
    if (!m_backend)
        return LxResult(LxResultCode::STATE_ERROR, "the acquisition is not open");
    if (m_backend->IsStarted())
        return LxResult();
    const LxResult result = m_backend->Start();
    if (result.IsOK()) {
        std::lock_guard<std::mutex> time(m_timeMutex);
        m_startedAt = Clock::now();
        m_acquired = Clock::duration::zero();
        m_running = true;
    }
    return result;
}

LxResult AcquisitionImpl::Stop() {
    std::shared_lock<std::shared_mutex> lock(m_streamMutex);
    if (!m_backend)
        return LxResult();
    {
        std::lock_guard<std::mutex> time(m_timeMutex);
        if (m_running)
            m_acquired += Clock::now() - m_startedAt;
        m_running = false;
    }
    return m_backend->Stop();
}

bool AcquisitionImpl::IsStarted() const {
    std::shared_lock<std::shared_mutex> lock(m_streamMutex);
    return m_backend && m_backend->IsStarted();
}

LxResult AcquisitionImpl::Grab(std::shared_ptr<LxFrame>& frame, uint32_t timeoutMs) {
    std::shared_lock<std::shared_mutex> lock(m_streamMutex);
    if (!m_backend)
        return LxResult(LxResultCode::STATE_ERROR, "the acquisition is not open");
    return m_backend->Grab(frame, timeoutMs);
}

void AcquisitionImpl::Interrupt() {
    ++m_interrupting;
    if (AcquisitionBackend* backend = m_interruptible.load())
        backend->Interrupt();
    --m_interrupting;
}

LxAcquisitionStatistics AcquisitionImpl::Statistics() const {
    LxAcquisitionStatistics statistics;
    {
        std::shared_lock<std::shared_mutex> lock(m_streamMutex);
        statistics = m_backend ? m_backend->Statistics() : m_final;
    }
    std::lock_guard<std::mutex> time(m_timeMutex);
    const Clock::duration acquired =
        m_acquired + (m_running ? Clock::now() - m_startedAt : Clock::duration());
    statistics.seconds = std::chrono::duration<double>(acquired).count();
    return statistics;
}

uint64_t AcquisitionImpl::TimestampFrequency() const {
    std::shared_lock<std::shared_mutex> lock(m_streamMutex);
    return m_backend ? m_backend->TimestampFrequency() : 0;
}

LxString AcquisitionImpl::Name() const {
    std::shared_lock<std::shared_mutex> lock(m_streamMutex);
    return m_name;
}

}  // namespace LxDevicesLib
