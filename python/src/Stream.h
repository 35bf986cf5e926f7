#pragma once

// A camera's images as Python sees them: frames whose pixels numpy reads in place, and the
// stream that gives them (LxAcquisition: the same for every kind of device that has one).

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Device.h"
#include "LxDevices.h"
#include "LxImage.h"

namespace LxPython {

// One frame; its buffer stays the frame's while the frame or an array over it lives, and goes
// back to the stream's pool after.
class Frame {
public:
    explicit Frame(std::shared_ptr<LxFrame> frame) : m_frame(std::move(frame)) {}

    const LxFrame& Get() const { return *m_frame; }
    // The pixels without a copy: (height, width) of uint8 or uint16 for grey and Bayer images,
    // (height, width, 3) of uint8 for RGB8 and BGR8 (in the frame's order), the payload's bytes
    // as they came for other formats.
    pybind11::object Array() const;
    // (offset, size) in bytes of each part of the payload that never came.
    pybind11::list Missing() const;
    // Writes the frame as the tool's grab does (LxImageWriter, the format by the extension);
    // gives the name written, which ends in .raw, with a warning saying why, when the format
    // cannot hold the frame.
    std::string Save(const std::string& path) const;
    std::string Repr() const;

private:
    std::shared_ptr<LxFrame> m_frame;
};

// An acquisition running on a camera: opened and started when made, stopped and closed by Close,
// by the end of a with block, or when the object goes.
class Stream {
public:
    // buffers: frames the stream may hold at once (received, waiting and held by Python code).
    Stream(std::shared_ptr<Device> device, uint32_t buffers, double timeoutSeconds);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // The next frame, waiting up to the time-out (DeviceTimeoutError after it) without the
    // interpreter lock, and ending at once on Ctrl-C (KeyboardInterrupt). StopIteration once the
    // stream is closed, here, on another thread or with its camera.
    Frame Next();
    // Stops the acquisition and closes the stream; closing a closed stream does nothing.
    void Close();
    bool IsOpen() const { return m_acquisition.IsOpen(); }
    // What the stream counted, as a dictionary (LxAcquisitionStatistics::ToJson).
    pybind11::object Statistics() const;
    double Timeout() const { return m_timeoutSeconds; }

private:
    std::shared_ptr<Device> m_device;
    LxAcquisition m_acquisition;
    double m_timeoutSeconds;
};

// Checks a time-out in seconds given from Python; InvalidParameterError otherwise.
double TimeoutSeconds(pybind11::handle timeout);

// cam.grab: n frames of a stream opened for them, with room for them all; the stream is closed
// when they are there, or when the grab fails.
pybind11::list GrabFrames(const std::shared_ptr<Device>& device, int64_t count, double timeoutSeconds);

}  // namespace LxPython
