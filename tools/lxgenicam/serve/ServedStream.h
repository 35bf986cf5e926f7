#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

#include "LxDevices.h"
#include "LxImage.h"
#include "ServedDevice.h"

namespace LxTool {

// The feature browser's live image: the device's acquisition (LxAcquisition), started and stopped
// through the JSON interface, a thread that keeps the latest frame while it runs, and that frame
// as a PNG image for the page to fetch as often as it likes.
//
//   GET  /api/stream        {"available", "running", "statistics": {...}, "frame": {...} or null}
//                           ("error" says why when the device has no stream)
//   POST /api/stream/start  starts it; the same object, or the failure
//   POST /api/stream/stop   stops it and closes the stream; the latest frame stays to be seen
//   GET  /api/frame.png     the latest frame (grey or colour), 404 before the first
class ServedStream {
public:
    explicit ServedStream(ServedDevice& device);
    // Stops the acquisition; before the device goes.
    ~ServedStream();
    ServedStream(const ServedStream&) = delete;
    ServedStream& operator=(const ServedStream&) = delete;

    ApiReply Status();
    ApiReply Start();
    ApiReply Stop();
    ApiReply Frame();

    // The routes above, on the browser's server (before it runs).
    void AddRoutes(httplib::Server& http);

private:
    // The receiving thread: keeps the latest frame until the acquisition stops.
    void Receive();
    void EndReceiving();

    ServedDevice& m_device;
    LxResult m_supported;  // whether the device has a stream, and why not
    LxAcquisition m_acquisition;
    std::mutex m_control;  // one start or stop at a time
    std::thread m_receiver;

    std::mutex m_frameMutex;
    std::shared_ptr<LxFrame> m_latest;
    std::shared_ptr<LxFrame> m_encodedFrame;  // the frame m_png holds
    std::vector<uint8_t> m_png;
};

}  // namespace LxTool
