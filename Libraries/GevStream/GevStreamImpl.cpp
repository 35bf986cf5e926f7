#include "GevStreamImpl.h"

#include <arpa/inet.h>

#include <chrono>
#include <string>

#include "LxGenParameterArray.h"
#include "LxGevPort.h"
#include "LxGevResultCodes.h"
#include "LxPixelFormat.h"
#include "LxResultCodes.h"
#include "QoUtilsLib/Logger.h"

namespace LxGevStreamLib {

namespace {
const char* const kSource = "Libraries/GevStream/GevStreamImpl";
constexpr uint16_t kControlPort = 3956;

// The camera's address and control port from the port's "a.b.c.d" or "a.b.c.d:port".
bool ParseDevice(const std::string& text, uint32_t& address, uint16_t& port) {
    const size_t colon = text.find(':');
    in_addr parsed{};
    if (::inet_pton(AF_INET, text.substr(0, colon).c_str(), &parsed) != 1)
        return false;
    address = ntohl(parsed.s_addr);
    port =
        colon == std::string::npos ? kControlPort : static_cast<uint16_t>(std::stoul(text.substr(colon + 1)));
    return true;
}

LxResult Refused(int32_t code, const std::string& text) {
    return LxResult(code, LxString(text));
}
}  // namespace

GevStreamImpl::GevStreamImpl() {
    m_logger = QoUtilsLib::Logger::Create("LxGevStream", nullptr, 0);
}

GevStreamImpl::~GevStreamImpl() {
    Close();
    QoUtilsLib::Logger::Free(m_logger);
}

void GevStreamImpl::Log(int level, int line, const char* function, const std::string& message) const {
    if (m_logger->IsPriorityEnabled(level))
        m_logger->Log(level, kSource, line, function, "%s", message.c_str());
}

LxResult GevStreamImpl::BufferSize(const LxGevStreamOptions& options, uint64_t& size) const {
    size = options.bufferSize;
    int64_t value = 0;
    if (!size && m_parameters && m_parameters->GetIntegerValue("PayloadSize", value).IsOK() && value > 0)
        size = static_cast<uint64_t>(value);
    int64_t width = 0, height = 0, format = 0;
    if (!size && m_parameters && m_parameters->GetIntegerValue("Width", width).IsOK() &&
        m_parameters->GetIntegerValue("Height", height).IsOK() &&
        m_parameters->GetEnumValue("PixelFormat", format).IsOK())
        size = static_cast<uint64_t>(width * height) *
               LxPixelFormat::BitsPerPixel(static_cast<uint32_t>(format)) / 8;
    if (!size)
        return Refused(LxResultCode::INVALID_PARAMETER,
                       "The camera at " + m_camera + " tells no PayloadSize: give the stream a buffer size");
    return LxResult();
}

LxResult GevStreamImpl::Open(LxGevPort* port, LxGenParameterArray* parameters,
                             const LxGevStreamOptions& options) {
    if (IsOpen())
        return Refused(LxResultCode::STATE_ERROR, "The stream is already open to " + m_camera);
    if (!port || !port->IsOpen())
        return Refused(LxResultCode::STATE_ERROR, "A stream needs an open port to its camera");
    m_camera = port->GetAddress().str();
    uint32_t camera = 0;
    uint16_t controlPort = 0;
    if (!ParseDevice(m_camera, camera, controlPort))
        return Refused(LxResultCode::INVALID_PARAMETER, "'" + m_camera + "' is no camera address");
    m_port = port;
    m_parameters = parameters;

    uint32_t local = 0, pathMtu = 0;
    std::string error;
    if (!StreamSocket::Route(camera, local, pathMtu, error))
        return Refused(LxGevResultCode::NETWORK_ERROR, error + " " + m_camera);
    if (!options.localAddress.IsEmpty()) {
        in_addr parsed{};
        if (::inet_pton(AF_INET, options.localAddress.GetAscii(), &parsed) != 1)
            return Refused(LxResultCode::INVALID_PARAMETER,
                           "'" + options.localAddress.str() + "' is no IPv4 address to receive on");
        local = ntohl(parsed.s_addr);
    }
    uint64_t bufferSize = 0;
    LxResult result = BufferSize(options, bufferSize);
    if (!result.IsOK())
        return result;
    if (!m_receiver.Open(local, options.socketBufferBytes, error))
        return Refused(LxGevResultCode::NETWORK_ERROR, error);
    m_localPort = m_receiver.Socket().LocalPort();
    auto channel = std::make_unique<StreamChannel>(*port, parameters, options.channel);
    result = channel->Configure(m_receiver.Socket(), camera, local, pathMtu, options, m_setup);
    ReceiverSettings settings;
    if (result.IsOK()) {
        settings.cameraAddress = camera;
        settings.controlPort = controlPort;
        settings.sourcePort = m_setup.sourcePort;
        settings.channel = static_cast<uint16_t>(options.channel);
        settings.packetSize = m_setup.packetSize;
        settings.extendedIds = m_setup.extendedIds;
        settings.resend = options.packetResend && m_setup.canResend;
        settings.resendBudget = options.resendBudget;
        settings.resendTimeoutMs = std::max<uint32_t>(options.resendTimeoutMs, 1);
        settings.resendTries = std::min<uint32_t>(options.resendTries, 127);
        settings.frameTimeoutMs = std::max<uint32_t>(options.frameTimeoutMs, 1);
        settings.bufferCount = options.bufferCount;
        settings.bufferSize = bufferSize;
        settings.framesInFlight = std::max<size_t>(1, options.bufferCount / 2);
        result = OpenReceivePath(options, camera);
    }
    if (result.IsOK()) {
        if (!m_receiver.Start(settings, error))
            result = Refused(LxResultCode::GENERIC_ERROR, error);
    }
    if (!result.IsOK()) {
        channel->Release();
        m_receiver.Close();
        m_port = nullptr;
        m_parameters = nullptr;
        return result;
    }
    m_channel = std::move(channel);
    Log(QoUtilsLib::LOG_INFORMATION, __LINE__, "LxGevStreamLib::GevStreamImpl::Open",
        "Stream of " + m_camera + " on port " + std::to_string(m_localPort) + ", packets of " +
            std::to_string(m_setup.packetSize) + " bytes, buffer " +
            std::to_string(m_receiver.Socket().ReceiveBufferBytes()) + " bytes" +
            (options.packetResend && m_setup.canResend ? ", missing packets asked for again"
                                                       : ", no resends"));
    return LxResult();
}

LxResult GevStreamImpl::OpenReceivePath(const LxGevStreamOptions& options, uint32_t camera) {
    using Path = LxGevStreamOptions::ReceivePath;
    std::string why = "as asked";
    if (options.receivePath != Path::Socket) {
        if (m_receiver.OpenRing(camera, m_setup.sourcePort, options.socketBufferBytes, why))
            why = "the process may open a packet socket";
        else if (options.receivePath == Path::Ring)
            return Refused(LxGevResultCode::NETWORK_ERROR,
                           "Cannot receive the stream of " + m_camera + " through a packet ring: " + why);
    }
    Log(QoUtilsLib::LOG_DEBUG, __LINE__, "LxGevStreamLib::GevStreamImpl::OpenReceivePath",
        "The stream of " + m_camera + " is taken from " +
            (m_receiver.UsesRing() ? "a packet socket's ring: " : "its UDP socket: ") + why);
    return LxResult();
}

LxGevStreamOptions::ReceivePath GevStreamImpl::ReceivePath() const {
    using Path = LxGevStreamOptions::ReceivePath;
    return !IsOpen() ? Path::Auto : m_receiver.UsesRing() ? Path::Ring : Path::Socket;
}

LxResult GevStreamImpl::Start() {
    if (!IsOpen())
        return Refused(LxResultCode::STATE_ERROR, "The stream is not open");
    if (m_started)
        return LxResult();
    if (!m_parameters)
        return Refused(LxResultCode::NOT_SUPPORTED,
                       "Without the camera's parameters the stream cannot start its acquisition");
    m_receiver.Resume();
    m_receiver.Restart();
    const bool lockable = m_parameters->GetInteger("TLParamsLocked") != nullptr;
    LxResult result = lockable ? m_parameters->SetIntegerValue("TLParamsLocked", 1) : LxResult();
    if (result.IsOK())
        result = m_parameters->ExecuteCommand("AcquisitionStart");
    if (!result.IsOK()) {
        if (lockable)
            m_parameters->SetIntegerValue("TLParamsLocked", 0);
        return LxResult(
            result.GetCode(), result.GetSecondCode(),
            LxString("Cannot start the acquisition of " + m_camera + ": " + result.GetDescription().str()));
    }
    m_started = true;
    return LxResult();
}

LxResult GevStreamImpl::Stop() {
    if (!m_started)
        return LxResult();
    m_started = false;
    LxResult result = m_parameters->ExecuteCommand("AcquisitionStop");
    if (m_parameters->GetInteger("TLParamsLocked")) {
        const LxResult unlocked = m_parameters->SetIntegerValue("TLParamsLocked", 0);
        if (result.IsOK())
            result = unlocked;
    }
    if (!result.IsOK())
        return LxResult(
            result.GetCode(), result.GetSecondCode(),
            LxString("Cannot stop the acquisition of " + m_camera + ": " + result.GetDescription().str()));
    return result;
}

LxResult GevStreamImpl::Close() {
    EndCallback();
    if (!IsOpen())
        return LxResult();
    LxResult result = Stop();
    m_receiver.Close();
    const LxResult released = m_port->IsOpen() ? m_channel->Release() : LxResult();
    if (result.IsOK() && !released.IsOK())
        result = LxResult(released.GetCode(), released.GetSecondCode(),
                          LxString("Cannot close the stream channel of " + m_camera + ": " +
                                   released.GetDescription().str()));
    m_channel.reset();
    m_port = nullptr;
    m_parameters = nullptr;
    return result;
}

LxResult GevStreamImpl::Grab(std::shared_ptr<LxFrame>& frame, uint32_t timeoutMs) {
    if (!IsOpen())
        return Refused(LxResultCode::STATE_ERROR, "The stream is not open");
    if (!m_started && m_receiver.Queued() == 0 && m_receiver.FramesInFlight() == 0)
        return Refused(LxResultCode::STATE_ERROR, "The acquisition of " + m_camera + " is not running");
    switch (m_receiver.Pop(frame, timeoutMs)) {
        case FrameQueue::Wait::Frame:
            return LxResult();
        case FrameQueue::Wait::TimedOut:
            return Refused(LxGevResultCode::TIMEOUT,
                           "No frame from " + m_camera + " within " + std::to_string(timeoutMs) + " ms");
        case FrameQueue::Wait::Interrupted:
            return Refused(LxGevStreamResultCode::ABORTED,
                           "Waiting for a frame of " + m_camera + " was interrupted");
        case FrameQueue::Wait::Closed:
            break;
    }
    return Refused(LxResultCode::STATE_ERROR, "The stream is closed");
}

void GevStreamImpl::EndCallback() {
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    if (!m_callbackThread.joinable())
        return;
    m_callbackStop = true;
    m_callbackThread.join();
}

LxResult GevStreamImpl::SetCallback(LxGevStream::Callback callback) {
    EndCallback();
    if (!callback)
        return LxResult();
    if (!IsOpen())
        return Refused(LxResultCode::STATE_ERROR, "The stream is not open");
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_callbackStop = false;
    m_callbackThread = std::thread([this, callback = std::move(callback)] {
        while (!m_callbackStop) {
            std::shared_ptr<LxFrame> frame;
            switch (m_receiver.Pop(frame, 20)) {
                case FrameQueue::Wait::Frame:
                    callback(frame);
                    break;
                case FrameQueue::Wait::TimedOut:
                    break;
                default:  // interrupted or closed: nothing to hand out until that changes
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    break;
            }
        }
    });
    return LxResult();
}

LxGevStreamStatistics GevStreamImpl::Statistics() const {
    double framesPerSecond = 0, bytesPerSecond = 0;
    const ReceiverCounters counters = m_receiver.Counters(framesPerSecond, bytesPerSecond);
    LxGevStreamStatistics statistics;
    statistics.framesComplete = counters.framesComplete;
    statistics.framesIncomplete = counters.framesIncomplete;
    statistics.framesLost = counters.framesLost;
    statistics.framesDropped = counters.framesDropped;
    statistics.packetsReceived = counters.packetsReceived;
    statistics.packetsMissing = counters.packetsMissing;
    statistics.packetsResent = counters.packetsResent;
    statistics.packetsDuplicate = counters.packetsDuplicate;
    statistics.packetsLate = counters.packetsLate;
    statistics.packetsIgnored = counters.packetsIgnored;
    statistics.resendRequests = counters.resendRequests;
    statistics.packetsRequested = counters.packetsRequested;
    statistics.bytes = counters.bytesDelivered;
    statistics.framesPerSecond = framesPerSecond;
    statistics.mibPerSecond = bytesPerSecond / (1024.0 * 1024.0);
    return statistics;
}

}  // namespace LxGevStreamLib
