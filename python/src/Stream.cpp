#include "Stream.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Errors.h"
#include "LxGevResultCodes.h"
#include "Text.h"

namespace py = pybind11;

namespace LxPython {

namespace {

using Clock = std::chrono::steady_clock;

// How long a wait for a frame goes without the interpreter looking at its signals (Ctrl-C).
constexpr auto kSignalCheck = std::chrono::milliseconds(100);

// PFNC: the top byte 0x01 is a grey (mono or Bayer) format.
bool IsGrey(uint32_t format) {
    return (format >> 24) == 0x01;
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

}  // namespace

py::object Frame::Array() const {
    const LxFrame& frame = *m_frame;
    // The array keeps the frame, and so its buffer, for as long as it lives.
    py::capsule owner(new std::shared_ptr<LxFrame>(m_frame),
                      [](void* held) { delete static_cast<std::shared_ptr<LxFrame>*>(held); });
    uint8_t* data = m_frame->Data();
    const uint32_t format = frame.pixelFormat;
    const uint32_t bits = frame.BitsPerPixel();
    const bool image = frame.width > 0 && frame.height > 0 && frame.ImageSize() <= frame.Size();
    const auto rows = static_cast<py::ssize_t>(frame.height), columns = static_cast<py::ssize_t>(frame.width);
    const auto stride = static_cast<py::ssize_t>(frame.LineStride());
    if (image && IsGrey(format) && bits == 8)
        return py::array(py::dtype("u1"), {rows, columns}, {stride, py::ssize_t(1)}, data, owner);
    if (image && IsGrey(format) && bits == 16)
        return py::array(py::dtype("<u2"), {rows, columns}, {stride, py::ssize_t(2)}, data, owner);
    const bool threeChannels = format == LxPixelFormat::RGB8 || format == LxPixelFormat::BGR8;
    const bool fourChannels = format == LxPixelFormat::RGBa8 || format == LxPixelFormat::BGRa8;
    if (image && (threeChannels || fourChannels)) {
        const py::ssize_t channels = threeChannels ? 3 : 4;
        return py::array(py::dtype("u1"), {rows, columns, channels}, {stride, channels, py::ssize_t(1)}, data,
                         owner);
    }
    return py::array(py::dtype("u1"), {static_cast<py::ssize_t>(frame.Size())}, {py::ssize_t(1)}, data,
                     owner);
}

py::list Frame::Missing() const {
    py::list ranges;
    for (const LxMissingRange& range : m_frame->missing)
        ranges.append(py::make_tuple(range.offset, range.size));
    return ranges;
}

std::string Frame::Save(const std::string& path) const {
    LxString written, why;
    LxResult result;
    {
        WithoutInterpreter released;
        result = LxImageWriter::Write(*m_frame, LxString(path), &written, &why);
    }
    if (!result.IsOK())
        RaiseFailed(result, "", "");
    if (!why.IsEmpty()) {
        const std::string warning =
            "frame written as " + written.str() + ", described beside it: " + why.str();
        if (PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 1) != 0)
            throw py::error_already_set();
    }
    return written.str();
}

std::string Frame::Repr() const {
    const LxFrame& frame = *m_frame;
    return "<Frame " + std::to_string(frame.frameId) + ": " + std::to_string(frame.width) + "x" +
           std::to_string(frame.height) + " " + frame.PixelFormatName().str() +
           (frame.IsComplete() ? "" : ", incomplete") + ">";
}

double TimeoutSeconds(py::handle timeout) {
    if (PyBool_Check(timeout.ptr()) || !(PyLong_Check(timeout.ptr()) || PyFloat_Check(timeout.ptr())))
        RaiseError(LxResult(LxResultCode::INVALID_PARAMETER),
                   std::string("timeout is a number of seconds, not ") + Py_TYPE(timeout.ptr())->tp_name, "",
                   Failure::WrongType);
    const double seconds = timeout.cast<double>();
    if (!(seconds > 0 && seconds <= 86400))
        RaiseError(LxResult(LxResultCode::INVALID_PARAMETER),
                   "the time-out must be more than 0 and at most 86400 seconds, not " + Seconds(seconds), "");
    return seconds;
}

Stream::Stream(std::shared_ptr<Device> device, uint32_t buffers, double timeoutSeconds)
    : m_device(std::move(device)), m_timeoutSeconds(timeoutSeconds) {
    if (buffers < 2)
        RaiseError(LxResult(LxResultCode::INVALID_PARAMETER),
                   "a stream needs at least 2 buffers, not " + std::to_string(buffers), "");
    LxAcquisitionOptions options;
    options.bufferCount = buffers;
    const LxResult result = m_device->Call([&] {
        LxResult opened = m_acquisition.Open(m_device->Get(), options);
        if (opened.IsOK()) {
            opened = m_acquisition.Start();
            if (!opened.IsOK())
                m_acquisition.Close();
        }
        return opened;
    });
    if (!result.IsOK())
        RaiseFailed(result, "", "");
}

Stream::~Stream() {
    try {
        Close();
    } catch (py::error_already_set& error) {
        error.discard_as_unraisable(__func__);
    }
}

Frame Stream::Next() {
    const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(m_timeoutSeconds));
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const auto wait =
            std::max(std::chrono::milliseconds(0), std::min<std::chrono::milliseconds>(left, kSignalCheck));
        std::shared_ptr<LxFrame> frame;
        LxResult result;
        {
            WithoutInterpreter released;
            result = m_acquisition.Grab(frame, static_cast<uint32_t>(wait.count()));
        }
        if (result.IsOK())
            return Frame(std::move(frame));
        const bool timedOut = result.GetCode() == LxGevResultCode::TIMEOUT;
        if (timedOut && Clock::now() < deadline) {
            // Ctrl-C raises KeyboardInterrupt here; the with block or the stream's end stops it.
            if (PyErr_CheckSignals() != 0)
                throw py::error_already_set();
            continue;
        }
        if (!m_acquisition.IsOpen() || result.GetCode() == LxGevStreamResultCode::ABORTED)
            throw py::stop_iteration();
        if (timedOut)
            RaiseError(result, "no frame came within " + Seconds(m_timeoutSeconds) + " s", "");
        RaiseFailed(result, "cannot grab a frame", "");
    }
}

void Stream::Close() {
    // A camera that was closed closed its stream first.
    if (!m_acquisition.IsOpen() || !m_device->IsOpen())
        return;
    LxResult result;
    try {
        result = m_device->Call([&] { return m_acquisition.Close(); });
    } catch (py::error_already_set&) {
        if (!m_device->IsOpen())
            return;  // closed meanwhile, on another thread
        throw;
    }
    if (!result.IsOK())
        RaiseFailed(result, "", "");
}

py::list GrabFrames(const std::shared_ptr<Device>& device, int64_t count, double timeoutSeconds) {
    // The frames handed out stay Python's: the pool holds them all, and some to receive into.
    constexpr int64_t kReceiving = 8;
    constexpr int64_t kMostFrames = 100000;
    if (count < 1 || count > kMostFrames)
        RaiseError(LxResult(LxResultCode::INVALID_PARAMETER),
                   "n must be from 1 to " + std::to_string(kMostFrames) + ", not " + std::to_string(count),
                   "");
    Stream stream(device, static_cast<uint32_t>(count + kReceiving), timeoutSeconds);
    py::list frames;
    try {
        while (static_cast<int64_t>(frames.size()) < count)
            frames.append(py::cast(stream.Next()));
    } catch (py::stop_iteration&) {
        RaiseError(LxResult(LxResultCode::STATE_ERROR),
                   "the stream closed after " + std::to_string(frames.size()) + " of " +
                       std::to_string(count) + " frames: the camera was closed",
                   "");
    }
    stream.Close();
    return frames;
}

py::object Stream::Statistics() const {
    return py::module_::import("json").attr("loads")(Text(m_acquisition.GetStatistics().ToJson().str()));
}

}  // namespace LxPython
