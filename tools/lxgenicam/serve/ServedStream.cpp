/*
 * Runs the device's image stream for the page and serves its newest frame as a PNG. Start opens
 * the acquisition and launches a thread in Receive, which keeps replacing m_latest; Status and
 * Frame take their own reference to that frame and work on it unlocked. m_control puts Start, Stop
 * and the destructor in sequence, while m_frameMutex guards the newest frame and the encoded copy.
 * The receiving thread must be ended before the acquisition is closed. Starting and stopping go
 * through ServedDevice::Change, so that features they lock or release are told to the page.
 */
#include "ServedStream.h"

#include <nlohmann/json.hpp>

#include "FeatureServer.h"
#include "JsonOutput.h"
#include "LxGevResultCodes.h"

namespace LxTool {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kNotFound = 404;
constexpr int kConflict = 409;
// How long the receiving thread waits for a frame before it looks whether to stop.
constexpr uint32_t kReceiveWaitMs = 200;

}  // namespace

ServedStream::ServedStream(ServedDevice& device) : m_device(device) {
    // Asked once and kept: Start and Status answer from it without going to the device again.
    m_supported = m_device.WithDevice([](LxDevice& served) { return LxAcquisition::Supports(served); });
}

ServedStream::~ServedStream() {
    std::lock_guard<std::mutex> lock(m_control);
    EndReceiving();
    // The server is going: nothing is left to tell of the features.
    if (m_acquisition.IsOpen())
        m_device.WithDevice([this](LxDevice&) { return m_acquisition.Close(); });
}

// Waits for frames without holding m_frameMutex, so readers are not held up. A frame nobody
// fetched is simply replaced. A timeout only means another round; any other failure ends the
// thread, which stays joinable until EndReceiving.
void ServedStream::Receive() {
    for (;;) {
        std::shared_ptr<LxFrame> frame;
        const LxResult result = m_acquisition.Grab(frame, kReceiveWaitMs);
        if (result.IsOK()) {
            std::lock_guard<std::mutex> lock(m_frameMutex);
            m_latest = std::move(frame);
        } else if (result.GetCode() != LxGevResultCode::TIMEOUT) {
            return;  // interrupted, stopped or closed
        }
    }
}

// Call with m_control held. The interrupt has to come first: the loop goes on after frames and
// timeouts alike, so a bare join could wait forever.
void ServedStream::EndReceiving() {
    if (!m_receiver.joinable())
        return;
    m_acquisition.Interrupt();
    m_receiver.join();
}

ApiReply ServedStream::Start() {
    if (!m_supported.IsOK())
        return ApiReply::Error(kConflict, m_supported);
    {
        std::lock_guard<std::mutex> lock(m_control);
        if (!m_acquisition.IsStarted()) {
            // The acquisition may have ended by itself, leaving a finished thread that was never
            // joined. Assigning a new thread over it would terminate the program.
            EndReceiving();
            const ApiReply started = m_device.Change([this](LxDevice& device) {
                LxResult result = m_acquisition.IsOpen() ? LxResult() : m_acquisition.Open(device);
                if (result.IsOK())
                    result = m_acquisition.Start();
                // Closed again after a failed start, so that the next attempt begins with a fresh
                // Open.
                if (!result.IsOK())
                    m_acquisition.Close();
                return result;
            });
            if (started.status != 200)
                return started;
            m_receiver = std::thread([this] { Receive(); });
        }
    }
    return Status();
}

// The last frame is kept, so Frame still answers with it after the stream has stopped. Stopping a
// stream that is not open just gives the status.
ApiReply ServedStream::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_control);
        EndReceiving();
        if (m_acquisition.IsOpen()) {
            const ApiReply stopped = m_device.Change([this](LxDevice&) { return m_acquisition.Close(); });
            if (stopped.status != 200)
                return stopped;
        }
    }
    return Status();
}

ApiReply ServedStream::Status() {
    Json status;
    status["available"] = m_supported.IsOK();
    if (!m_supported.IsOK())
        status["error"] = m_supported.GetDescription().str();
    status["running"] = m_acquisition.IsStarted();
    status["statistics"] = Json::parse(m_acquisition.GetStatistics().ToJson().str());
    std::shared_ptr<LxFrame> latest;
    {
        std::lock_guard<std::mutex> lock(m_frameMutex);
        latest = m_latest;
    }
    if (latest)
        status["frame"] = {{"frame_id", latest->frameId},
                           {"width", latest->width},
                           {"height", latest->height},
                           {"pixel_format", latest->PixelFormatName().str()},
                           {"complete", latest->IsComplete()}};
    else
        status["frame"] = nullptr;
    ApiReply reply;
    reply.body = JsonText(status);
    return reply;
}

ApiReply ServedStream::Frame() {
    std::shared_ptr<LxFrame> latest;
    std::vector<uint8_t> png;
    {
        std::lock_guard<std::mutex> lock(m_frameMutex);
        latest = m_latest;
        // The cached PNG is good only for the very frame it was made from. m_encodedFrame keeps
        // that frame alive, so a new one cannot appear at the same address and be taken for it.
        if (latest && latest == m_encodedFrame)
            png = m_png;
    }
    if (!latest)
        return ApiReply::Error(kNotFound,
                               LxResult(LxResultCode::NOT_FOUND, "no frame yet: start the stream"));
    if (png.empty()) {
        // Encoded once per frame, whoever asks; outside the lock, so that frames keep coming.
        const LxResult encoded = LxImageWriter::Encode(*latest, "png", png);
        if (!encoded.IsOK())
            return ApiReply::Error(kConflict, encoded);
        std::lock_guard<std::mutex> lock(m_frameMutex);
        // Both members change under one lock and so belong together. If a newer frame came during
        // the encoding, the next request sees the difference and encodes again.
        m_encodedFrame = latest;
        m_png = png;
    }
    ApiReply reply;
    reply.body.assign(png.begin(), png.end());
    reply.contentType = "image/png";
    return reply;
}

// The handlers keep `this`, so this object must live as long as the server may call them.
void ServedStream::AddRoutes(httplib::Server& http) {
    using Request = httplib::Request;
    using Response = httplib::Response;
    http.Get("/api/stream", [this](const Request&, Response& response) { SendReply(response, Status()); });
    http.Post("/api/stream/start",
              [this](const Request&, Response& response) { SendReply(response, Start()); });
    http.Post("/api/stream/stop",
              [this](const Request&, Response& response) { SendReply(response, Stop()); });
    http.Get("/api/frame.png", [this](const Request&, Response& response) { SendReply(response, Frame()); });
}

}  // namespace LxTool
