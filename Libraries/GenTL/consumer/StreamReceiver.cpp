#include "StreamReceiver.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "GenTLAbi.h"
#include "InfoReader.h"
#include "LxGenTLResultCodes.h"
#include "LxResultCodes.h"
#include "ProducerSession.h"
#include "SafeCall.h"

namespace LxGenTLLib {

using namespace GenTLAbi;

namespace {

// How long one wait in the producer lasts, so that a stop is seen soon even by a producer that
// misses EventKill.
constexpr uint64_t kEventWaitMs = 100;
// Between two failed waits, so that a producer failing at once does not spin the thread.
constexpr auto kAfterFailure = std::chrono::milliseconds(10);

uint32_t Narrow(uint64_t value) {
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

}  // namespace

StreamReceiver::StreamReceiver(std::shared_ptr<ProducerSession> session, void* stream, void* event,
                               std::vector<AnnouncedBuffer> buffers, std::shared_ptr<LxFramePool> pool,
                               size_t queueCapacity)
    : m_session(std::move(session)),
      m_stream(stream),
      m_event(event),
      m_buffers(std::move(buffers)),
      m_pool(std::move(pool)),
      m_capacity(std::max<size_t>(queueCapacity, 1)) {}

void StreamReceiver::Start(const std::shared_ptr<StreamReceiver>& receiver) {
    receiver->m_started = std::chrono::steady_clock::now();
    // The thread holds the receiver, so that it may outlive the stream if left behind.
    receiver->m_thread = std::thread([receiver] { receiver->Run(); });
}

bool StreamReceiver::Stop(uint32_t timeoutMs) {
    m_stop = true;
    SafeCall(m_session->Functions().EventKill, m_event);
    std::unique_lock<std::mutex> lock(m_lock);
    const bool ended =
        m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_done; });
    lock.unlock();
    if (!m_thread.joinable())
        return true;
    if (ended) {
        m_thread.join();
        return true;
    }
    // Still inside the producer: it keeps its own reference to this receiver.
    m_thread.detach();
    return false;
}

void StreamReceiver::Run() {
    const GenTLFunctions& f = m_session->Functions();
    while (!m_stop) {
        EVENT_NEW_BUFFER_DATA data{};
        size_t size = sizeof data;
        const GC_ERROR code = SafeCall(f.EventGetData, m_event, &data, &size, kEventWaitMs);
        if (code == GC_ERR_SUCCESS && size < sizeof data) {
            Failed(ProducerLibrary::Broken(
                "EventGetData", "the new-buffer event's data has " + std::to_string(size) + " bytes"));
            continue;
        }
        if (code == GC_ERR_SUCCESS) {
            Receive(data.BufferHandle);
            continue;
        }
        // An abort is an EventKill's, of this stop or one before that came after its wait.
        if (code == GC_ERR_TIMEOUT || code == GC_ERR_ABORT)
            continue;
        Failed(m_session->Check("EventGetData", code));
        std::this_thread::sleep_for(kAfterFailure);
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_done = true;
    }
    m_changed.notify_all();
}

void StreamReceiver::Failed(const LxResult& failure) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_failure = failure;
}

void StreamReceiver::Requeue(void* handle) {
    const LxResult queued =
        m_session->Check("DSQueueBuffer", SafeCall(m_session->Functions().DSQueueBuffer, m_stream, handle));
    if (!queued.IsOK())
        Failed(queued);
}

void StreamReceiver::Receive(void* handle) {
    auto found = std::find_if(m_buffers.begin(), m_buffers.end(),
                              [handle](const AnnouncedBuffer& buffer) { return buffer.handle == handle; });
    if (found == m_buffers.end()) {
        Failed(ProducerLibrary::Broken("EventGetData", "it handed out a buffer it was never given"));
        return;
    }
    std::shared_ptr<LxFrame> frame = m_pool->Acquire();
    if (frame)
        Fill(*found, *frame);
    Requeue(handle);
    if (!frame) {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_statistics.framesLost;
        return;
    }
    LxGenTLStream::Callback callback;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (frame->IsComplete())
            ++m_statistics.framesComplete;
        else
            ++m_statistics.framesIncomplete;
        m_statistics.bytes += frame->Size();
        callback = m_callback;
        if (!callback) {
            if (m_frames.size() >= m_capacity) {
                m_frames.pop_front();
                ++m_statistics.framesDropped;
            }
            m_frames.push_back(frame);
        }
    }
    if (!callback) {
        m_changed.notify_all();
        return;
    }
    // What the application's callback throws ends here, not the stream's thread.
    try {
        callback(frame);
    } catch (const std::exception& error) {
        Failed(
            LxResult(LxResultCode::GENERIC_ERROR, std::string("the frame callback threw: ") + error.what()));
    } catch (...) {
        Failed(LxResult(LxResultCode::GENERIC_ERROR, "the frame callback threw"));
    }
}

// The buffer's description as the producer gives it, checked against the buffer: a size beyond
// it is cut to it and the frame marked incomplete.
void StreamReceiver::Fill(const AnnouncedBuffer& buffer, LxFrame& frame) {
    const GenTLFunctions& f = m_session->Functions();
    const ProducerLibrary& library = m_session->Library();
    const auto info = [&](BUFFER_INFO_CMD command, uint64_t otherwise) {
        return InfoReader::UnsignedOr(
            library, "DSGetBufferInfo",
            [&](INFO_DATATYPE* t, void* b, size_t* s) {
                return f.DSGetBufferInfo(m_stream, buffer.handle, command, t, b, s);
            },
            otherwise);
    };
    bool incomplete = info(BUFFER_INFO_IS_INCOMPLETE, 0) != 0;
    uint64_t filled = info(BUFFER_INFO_SIZE_FILLED, buffer.size);
    if (filled > buffer.size) {
        filled = buffer.size;
        incomplete = true;
    }
    uint64_t offset = std::min<uint64_t>(info(BUFFER_INFO_IMAGEOFFSET, 0), filled);
    frame.payloadType = Narrow(info(BUFFER_INFO_PAYLOADTYPE, PAYLOAD_TYPE_IMAGE));
    frame.width = Narrow(info(BUFFER_INFO_WIDTH, 0));
    frame.height = Narrow(info(BUFFER_INFO_HEIGHT, 0));
    frame.offsetX = Narrow(info(BUFFER_INFO_XOFFSET, 0));
    frame.offsetY = Narrow(info(BUFFER_INFO_YOFFSET, 0));
    frame.paddingX = Narrow(info(BUFFER_INFO_XPADDING, 0));
    frame.paddingY = Narrow(info(BUFFER_INFO_YPADDING, 0));
    frame.pixelFormat = Narrow(info(BUFFER_INFO_PIXELFORMAT, 0));
    frame.frameId = info(BUFFER_INFO_FRAMEID, 0);
    frame.timestamp = info(BUFFER_INFO_TIMESTAMP, 0);
    // A multi-part buffer gives its first part as the image, where the producer describes parts.
    if (frame.payloadType == PAYLOAD_TYPE_MULTI_PART && f.DSGetNumBufferParts && f.DSGetBufferPartInfo) {
        uint32_t parts = 0;
        if (SafeCall(f.DSGetNumBufferParts, m_stream, buffer.handle, &parts) == GC_ERR_SUCCESS && parts > 0) {
            const auto part = [&](BUFFER_PART_INFO_CMD command, uint64_t otherwise) {
                return InfoReader::UnsignedOr(
                    library, "DSGetBufferPartInfo",
                    [&](INFO_DATATYPE* t, void* b, size_t* s) {
                        return f.DSGetBufferPartInfo(m_stream, buffer.handle, 0, command, t, b, s);
                    },
                    otherwise);
            };
            void* base = nullptr;
            const LxResult located = InfoReader::Pointer(
                library, "DSGetBufferPartInfo",
                [&](INFO_DATATYPE* t, void* b, size_t* s) {
                    return f.DSGetBufferPartInfo(m_stream, buffer.handle, 0, BUFFER_PART_INFO_BASE, t, b, s);
                },
                base);
            const uint8_t* start = static_cast<const uint8_t*>(base);
            if (located.IsOK() && start >= buffer.memory && start <= buffer.memory + filled) {
                offset = static_cast<uint64_t>(start - buffer.memory);
                filled =
                    std::min<uint64_t>(filled, offset + part(BUFFER_PART_INFO_DATA_SIZE, filled - offset));
                frame.width = Narrow(part(BUFFER_PART_INFO_WIDTH, frame.width));
                frame.height = Narrow(part(BUFFER_PART_INFO_HEIGHT, frame.height));
                frame.offsetX = Narrow(part(BUFFER_PART_INFO_XOFFSET, frame.offsetX));
                frame.offsetY = Narrow(part(BUFFER_PART_INFO_YOFFSET, frame.offsetY));
                frame.paddingX = Narrow(part(BUFFER_PART_INFO_XPADDING, frame.paddingX));
                frame.pixelFormat = Narrow(part(BUFFER_PART_INFO_DATA_FORMAT, frame.pixelFormat));
                frame.payloadType = PAYLOAD_TYPE_IMAGE;
            }
        }
    }
    const size_t bytes = static_cast<size_t>(filled - offset);
    std::memcpy(frame.Data(), buffer.memory + offset, std::min(bytes, frame.Capacity()));
    frame.SetSize(std::min(bytes, frame.Capacity()));
    // An image that needs more than came is incomplete; what is missing reads 0.
    const size_t image = frame.payloadType == PAYLOAD_TYPE_IMAGE ? frame.ImageSize() : 0;
    if (image > frame.Size()) {
        incomplete = true;
        const size_t have = frame.Size();
        const size_t end = std::min(image, frame.Capacity());
        std::memset(frame.Data() + have, 0, end - have);
        LxMissingRange missing;
        missing.offset = have;
        missing.size = image - have;
        frame.missing.push_back(missing);
        frame.SetSize(end);
    }
    frame.status = incomplete ? LxFrameStatus::Incomplete : LxFrameStatus::Complete;
}

StreamReceiver::Wait StreamReceiver::Pop(std::shared_ptr<LxFrame>& frame, uint32_t timeoutMs,
                                         const std::atomic<bool>& interrupted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        if (interrupted)
            return Wait::Interrupted;
        if (!m_frames.empty()) {
            frame = std::move(m_frames.front());
            m_frames.pop_front();
            return Wait::Frame;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return Wait::TimedOut;
        // Short slices: Interrupt only sets a flag, as a signal handler may.
        m_changed.wait_for(lock, std::min<std::chrono::steady_clock::duration>(
                                     deadline - now, std::chrono::milliseconds(20)));
    }
}

void StreamReceiver::SetCallback(LxGenTLStream::Callback callback) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_callback = std::move(callback);
}

LxResult StreamReceiver::TakeFailure() {
    std::lock_guard<std::mutex> lock(m_lock);
    const LxResult failure = m_failure;
    m_failure = LxResult();
    return failure;
}

LxGenTLStreamStatistics StreamReceiver::Statistics() const {
    std::lock_guard<std::mutex> lock(m_lock);
    LxGenTLStreamStatistics statistics = m_statistics;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
    if (seconds > 0)
        statistics.framesPerSecond = (statistics.framesComplete + statistics.framesIncomplete) / seconds;
    return statistics;
}

size_t StreamReceiver::Queued() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_frames.size();
}

}  // namespace LxGenTLLib
