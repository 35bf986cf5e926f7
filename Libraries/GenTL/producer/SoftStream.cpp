#include "SoftStream.h"

#include <algorithm>
#include <chrono>

#include "GenApi/GenApi.h"
#include "InfoAnswer.h"
#include "LastError.h"
#include "LxGenICam.h"
#include "LxGenICamVersion.h"
#include "SoftCamera.h"
#include "SoftDevice.h"
#include "SoftProducer.h"

namespace LxSoftProducer {

using namespace GenTLAbi;

namespace {

constexpr auto kShortestPeriod = std::chrono::milliseconds(1);
// How often a stream that runs looks whether the camera started acquiring.
constexpr auto kIdlePoll = std::chrono::milliseconds(2);

uint64_t NowNanoseconds() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

}  // namespace

SoftStream::SoftStream(SoftDevice& device) : SoftModule(Kind::Stream), m_device(device) {}

SoftStream::~SoftStream() {
    Stop();
    m_event.reset();
    m_output->Close();
}

bool SoftStream::Create(std::string& error) {
    const std::vector<ModuleFeature> features = {
        ModuleFeature::Text("StreamID", "Identifier of the data stream",
                            [] { return SoftDevice::kStreamId; }),
        ModuleFeature::Text("StreamType", "Transport layer type of the data stream",
                            [] { return SoftProducer::kTLType; }),
        ModuleFeature::Choice("StreamBufferHandlingMode", "Which filled buffer the consumer gets next",
                              {{"OldestFirst", kOldestFirst}, {"NewestOnly", kNewestOnly}},
                              [this](int64_t mode) { m_handlingMode = mode; }),
        ModuleFeature::Integer("StreamAnnouncedBufferCount", "Buffers announced",
                               [this] { return static_cast<int64_t>(m_buffers.size()); }),
        ModuleFeature::Integer("StreamDeliveredFrameCount", "Frames delivered since the stream opened",
                               [this] { return static_cast<int64_t>(m_delivered.load()); }),
        ModuleFeature::Integer("StreamLostFrameCount", "Frames lost for want of a queued buffer",
                               [this] { return static_cast<int64_t>(m_underruns.load()); }),
        ModuleFeature::Integer("StreamAnnounceBufferMinimum", "Buffers to announce at least",
                               [] { return 1; }),
        ModuleFeature::Integer("StreamIsGrabbing", "Whether the acquisition runs",
                               [this] { return m_started ? 1 : 0; }),
    };
    if (!m_nodeMap.Create("TLDataStream", "StreamInformation", features, error))
        return false;
    m_port = std::make_unique<SoftPort>(
        m_nodeMap.Port(), m_nodeMap.Description(), "TLDataStream.xml",
        PortIdentity{SoftDevice::kStreamId, SoftProducer::kVendor, SoftProducer::kModel,
                     SoftProducer::kTLType, "TLDataStream", LXGENICAM_VERSION_TEXT, "TLPort"});
    return true;
}

GC_ERROR SoftStream::Announce(void* base, size_t size, void* user, BUFFER_HANDLE* handle) {
    if (!base || !handle || size == 0)
        return Fail(GC_ERR_INVALID_PARAMETER, "no memory, no size or no handle given");
    for (const auto& buffer : m_buffers) {
        if (buffer->Base() == base)
            return Fail(GC_ERR_RESOURCE_IN_USE, "that memory is announced already");
    }
    m_buffers.push_back(std::make_unique<SoftBuffer>(base, size, user));
    *handle = m_buffers.back()->Handle();
    return GC_ERR_SUCCESS;
}

GC_ERROR SoftStream::Allocate(size_t size, void* user, BUFFER_HANDLE* handle) {
    if (!handle || size == 0)
        return Fail(GC_ERR_INVALID_PARAMETER, "no size or no handle given");
    m_buffers.push_back(std::make_unique<SoftBuffer>(size, user));
    *handle = m_buffers.back()->Handle();
    return GC_ERR_SUCCESS;
}

bool SoftStream::IsQueued(SoftBuffer* buffer) const {
    return std::find(m_input.begin(), m_input.end(), buffer) != m_input.end() || m_output->Contains(buffer);
}

GC_ERROR SoftStream::Revoke(SoftBuffer* buffer, void** base, void** user) {
    if (IsQueued(buffer))
        return Fail(GC_ERR_BUSY, "the buffer is queued; flush the queues first");
    auto found =
        std::find_if(m_buffers.begin(), m_buffers.end(),
                     [buffer](const std::unique_ptr<SoftBuffer>& each) { return each.get() == buffer; });
    if (base)
        *base = buffer->IsOwned() ? nullptr : buffer->Base();
    if (user)
        *user = buffer->User();
    m_buffers.erase(found);
    return GC_ERR_SUCCESS;
}

GC_ERROR SoftStream::Queue(SoftBuffer* buffer) {
    if (IsQueued(buffer))
        return Fail(GC_ERR_RESOURCE_IN_USE, "the buffer is queued already");
    buffer->newData = false;
    m_input.push_back(buffer);
    return GC_ERR_SUCCESS;
}

GC_ERROR SoftStream::Flush(ACQ_QUEUE_TYPE operation) {
    const auto unqueued = [this] {
        std::vector<SoftBuffer*> found;
        for (const auto& buffer : m_buffers) {
            if (!IsQueued(buffer.get()))
                found.push_back(buffer.get());
        }
        return found;
    };
    switch (operation) {
        case ACQ_QUEUE_INPUT_TO_OUTPUT:
            for (SoftBuffer* buffer : m_input) {
                buffer->newData = false;
                m_output->Push(buffer);
            }
            m_input.clear();
            return GC_ERR_SUCCESS;
        case ACQ_QUEUE_OUTPUT_DISCARD:
            m_output->TakeAll();
            return GC_ERR_SUCCESS;
        case ACQ_QUEUE_ALL_TO_INPUT: {
            const std::vector<SoftBuffer*> loose = unqueued();
            for (SoftBuffer* buffer : m_output->TakeAll())
                m_input.push_back(buffer);
            m_input.insert(m_input.end(), loose.begin(), loose.end());
            return GC_ERR_SUCCESS;
        }
        case ACQ_QUEUE_UNQUEUED_TO_INPUT:
            for (SoftBuffer* buffer : unqueued())
                m_input.push_back(buffer);
            return GC_ERR_SUCCESS;
        case ACQ_QUEUE_ALL_DISCARD:
            m_input.clear();
            m_output->TakeAll();
            return GC_ERR_SUCCESS;
        default:
            return Fail(GC_ERR_INVALID_PARAMETER,
                        "queue operation " + std::to_string(operation) + " is not known");
    }
}

GC_ERROR SoftStream::Start(ACQ_START_FLAGS, uint64_t count) {
    if (m_started)
        return Fail(GC_ERR_RESOURCE_IN_USE, "the acquisition runs already");
    if (m_buffers.empty())
        return Fail(GC_ERR_NO_DATA, "no buffer is announced");
    m_toAcquire = count;
    m_acquired = 0;
    m_deliveredThisActivation = false;
    m_stop = false;
    m_started = true;
    m_thread = std::thread([this] { Run(); });
    return GC_ERR_SUCCESS;
}

// Called with the producer's lock held: the thread gives up waiting for it once asked to stop.
GC_ERROR SoftStream::Stop() {
    if (!m_started)
        return GC_ERR_SUCCESS;
    {
        std::lock_guard<std::mutex> lock(m_pacing);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_started = false;
    return GC_ERR_SUCCESS;
}

namespace {

// A value of the camera's own node map, read from its registers (the consumer writes them through
// the port, past that node map's cache); false when the camera has no such feature.
template <class Node, class Value, class Read>
bool ReadNode(GenApi::INodeMap& nodeMap, const char* name, Value& value, Read read) {
    auto* node = dynamic_cast<Node*>(nodeMap.GetNode(name));
    if (!node)
        return false;
    value = static_cast<Value>(read(*node));
    return true;
}

}  // namespace

bool SoftStream::ReadCamera(ImageFormat& format, double& exposureUs, bool& singleFrame) {
    GenApi::INodeMap& camera = *m_device.Camera().Camera().GetNodeMap();
    const auto integer = [](GenApi::IInteger& node) { return node.GetValue(false, true); };
    const auto choice = [](GenApi::IEnumeration& node) { return node.GetIntValue(false, true); };
    const auto flag = [](GenApi::IBoolean& node) { return node.GetValue(false, true); };
    int64_t active = 0, mode = 0;
    try {
        // Idle, the rest is not needed: this runs every few milliseconds under the producer's lock.
        if (!ReadNode<GenApi::IInteger>(camera, "AcquisitionActive", active, integer) || !active)
            return false;
        const bool read =
            ReadNode<GenApi::IInteger>(camera, "Width", format.width, integer) &&
            ReadNode<GenApi::IInteger>(camera, "Height", format.height, integer) &&
            ReadNode<GenApi::IInteger>(camera, "OffsetX", format.offsetX, integer) &&
            ReadNode<GenApi::IInteger>(camera, "OffsetY", format.offsetY, integer) &&
            ReadNode<GenApi::IBoolean>(camera, "ReverseX", format.reverseX, flag) &&
            ReadNode<GenApi::IBoolean>(camera, "ReverseY", format.reverseY, flag) &&
            ReadNode<GenApi::IEnumeration>(camera, "PixelFormat", format.pixelFormat, choice) &&
            ReadNode<GenApi::IFloat>(camera, "ExposureTime", exposureUs,
                                     [](GenApi::IFloat& node) { return node.GetValue(false, true); }) &&
            ReadNode<GenApi::IEnumeration>(camera, "AcquisitionMode", mode, choice);
        singleFrame = mode == 1;
        return read;
    } catch (const GenICam::GenericException&) {
        return false;
    }
}

void SoftStream::Run() {
    auto next = std::chrono::steady_clock::now();
    while (!m_stop) {
        {
            std::unique_lock<std::mutex> pacing(m_pacing);
            m_wake.wait_until(pacing, next, [this] { return m_stop.load(); });
        }
        std::unique_lock<std::recursive_mutex> lock(SoftProducer::Get().Lock(), std::defer_lock);
        // Polled rather than waited for, so that Stop, which holds the lock, is seen at once.
        while (!m_stop && !lock.try_lock())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (m_stop)
            break;
        ImageFormat format;
        double exposureUs = 0;
        bool singleFrame = false;
        const auto now = std::chrono::steady_clock::now();
        if (!ReadCamera(format, exposureUs, singleFrame)) {
            m_deliveredThisActivation = false;
            next = now + kIdlePoll;
            continue;
        }
        const auto period = std::max<std::chrono::steady_clock::duration>(
            kShortestPeriod, std::chrono::microseconds(static_cast<int64_t>(exposureUs)));
        next = next + period < now ? now + period : next + period;
        if ((singleFrame && m_deliveredThisActivation) ||
            (m_toAcquire != GENTL_INFINITE && m_acquired >= m_toAcquire))
            continue;
        Deliver(format);
    }
}

void SoftStream::Deliver(const ImageFormat& format) {
    if (m_input.empty()) {
        ++m_underruns;
        return;
    }
    SoftBuffer* buffer = m_input.front();
    m_input.pop_front();
    const size_t image = TestPattern::ImageSize(format);
    buffer->frameId = ++m_frameId;
    buffer->filled = TestPattern::Draw(format, buffer->frameId, buffer->Base(), buffer->Size());
    buffer->incomplete = image == 0 || buffer->filled < image;
    buffer->width = format.width;
    buffer->height = format.height;
    buffer->offsetX = format.offsetX;
    buffer->offsetY = format.offsetY;
    buffer->pixelFormat = format.pixelFormat;
    buffer->timestamp = NowNanoseconds();
    buffer->newData = true;
    // The consumer gets the newest frame only: those it has not taken go back to be filled again.
    if (m_handlingMode == kNewestOnly) {
        for (SoftBuffer* older : m_output->TakeAll())
            m_input.push_back(older);
    }
    m_output->Push(buffer);
    ++m_delivered;
    ++m_acquired;
    m_deliveredThisActivation = true;
}

uint64_t SoftStream::PayloadSize() {
    LxDevice& camera = m_device.Camera().Camera();
    camera.GetNodeMap()->InvalidateNodes();
    int64_t payload = 0;
    return camera.GetParameters()->GetIntegerValue("PayloadSize", payload).IsOK()
               ? static_cast<uint64_t>(payload)
               : 0;
}

GC_ERROR SoftStream::GetInfo(STREAM_INFO_CMD command, INFO_DATATYPE* type, void* buffer, size_t* size) {
    switch (command) {
        case STREAM_INFO_ID:
            return AnswerText(SoftDevice::kStreamId, type, buffer, size);
        case STREAM_INFO_NUM_DELIVERED:
            return AnswerValue<uint64_t>(m_delivered, INFO_DATATYPE_UINT64, type, buffer, size);
        case STREAM_INFO_NUM_UNDERRUN:
            return AnswerValue<uint64_t>(m_underruns, INFO_DATATYPE_UINT64, type, buffer, size);
        case STREAM_INFO_NUM_ANNOUNCED:
            return AnswerValue<size_t>(m_buffers.size(), INFO_DATATYPE_SIZET, type, buffer, size);
        case STREAM_INFO_NUM_QUEUED:
            return AnswerValue<size_t>(m_input.size(), INFO_DATATYPE_SIZET, type, buffer, size);
        case STREAM_INFO_NUM_AWAIT_DELIVERY:
            return AnswerValue<size_t>(m_output->Size(), INFO_DATATYPE_SIZET, type, buffer, size);
        case STREAM_INFO_NUM_STARTED:
            return AnswerValue<uint64_t>(m_delivered + m_underruns, INFO_DATATYPE_UINT64, type, buffer, size);
        case STREAM_INFO_PAYLOAD_SIZE:
            return AnswerValue<size_t>(PayloadSize(), INFO_DATATYPE_SIZET, type, buffer, size);
        case STREAM_INFO_IS_GRABBING:
            return AnswerBool(m_started, type, buffer, size);
        case STREAM_INFO_DEFINES_PAYLOADSIZE:
            return AnswerBool(false, type, buffer, size);
        case STREAM_INFO_TLTYPE:
            return AnswerText(SoftProducer::kTLType, type, buffer, size);
        case STREAM_INFO_NUM_CHUNKS_MAX:
            return AnswerValue<size_t>(0, INFO_DATATYPE_SIZET, type, buffer, size);
        case STREAM_INFO_BUF_ANNOUNCE_MIN:
        case STREAM_INFO_BUF_ALIGNMENT:
            return AnswerValue<size_t>(1, INFO_DATATYPE_SIZET, type, buffer, size);
        default:
            return Fail(GC_ERR_NOT_IMPLEMENTED, "stream info " + std::to_string(command) + " is not known");
    }
}

GC_ERROR SoftStream::GetBufferInfo(SoftBuffer* buffer, BUFFER_INFO_CMD command, INFO_DATATYPE* type,
                                   void* data, size_t* size) const {
    const SoftBuffer& b = *buffer;
    switch (command) {
        case BUFFER_INFO_BASE:
            return AnswerValue<void*>(b.Base(), INFO_DATATYPE_PTR, type, data, size);
        case BUFFER_INFO_SIZE:
            return AnswerValue<size_t>(b.Size(), INFO_DATATYPE_SIZET, type, data, size);
        case BUFFER_INFO_USER_PTR:
            return AnswerValue<void*>(b.User(), INFO_DATATYPE_PTR, type, data, size);
        case BUFFER_INFO_TIMESTAMP:
        case BUFFER_INFO_TIMESTAMP_NS:
            return AnswerValue<uint64_t>(b.timestamp, INFO_DATATYPE_UINT64, type, data, size);
        case BUFFER_INFO_NEW_DATA:
            return AnswerBool(b.newData, type, data, size);
        case BUFFER_INFO_IS_QUEUED:
            return AnswerBool(IsQueued(buffer), type, data, size);
        case BUFFER_INFO_IS_ACQUIRING:
            return AnswerBool(false, type, data, size);
        case BUFFER_INFO_IS_INCOMPLETE:
            return AnswerBool(b.incomplete, type, data, size);
        case BUFFER_INFO_TLTYPE:
            return AnswerText(SoftProducer::kTLType, type, data, size);
        case BUFFER_INFO_SIZE_FILLED:
        case BUFFER_INFO_DATA_SIZE:
            return AnswerValue<size_t>(b.filled, INFO_DATATYPE_SIZET, type, data, size);
        case BUFFER_INFO_WIDTH:
            return AnswerValue<size_t>(b.width, INFO_DATATYPE_SIZET, type, data, size);
        case BUFFER_INFO_HEIGHT:
        case BUFFER_INFO_DELIVERED_IMAGEHEIGHT:
            return AnswerValue<size_t>(b.height, INFO_DATATYPE_SIZET, type, data, size);
        case BUFFER_INFO_XOFFSET:
            return AnswerValue<size_t>(b.offsetX, INFO_DATATYPE_SIZET, type, data, size);
        case BUFFER_INFO_YOFFSET:
            return AnswerValue<size_t>(b.offsetY, INFO_DATATYPE_SIZET, type, data, size);
        case BUFFER_INFO_XPADDING:
        case BUFFER_INFO_YPADDING:
        case BUFFER_INFO_IMAGEOFFSET:
        case BUFFER_INFO_DELIVERED_CHUNKPAYLOADSIZE:
            return AnswerValue<size_t>(0, INFO_DATATYPE_SIZET, type, data, size);
        case BUFFER_INFO_FRAMEID:
            return AnswerValue<uint64_t>(b.frameId, INFO_DATATYPE_UINT64, type, data, size);
        case BUFFER_INFO_IMAGEPRESENT:
            return AnswerBool(b.filled > 0, type, data, size);
        case BUFFER_INFO_PAYLOADTYPE:
            return AnswerValue<size_t>(PAYLOAD_TYPE_IMAGE, INFO_DATATYPE_SIZET, type, data, size);
        case BUFFER_INFO_PIXELFORMAT:
            return AnswerValue<uint64_t>(b.pixelFormat, INFO_DATATYPE_UINT64, type, data, size);
        case BUFFER_INFO_PIXELFORMAT_NAMESPACE:
            return AnswerValue<uint64_t>(PIXELFORMAT_NAMESPACE_PFNC_32BIT, INFO_DATATYPE_UINT64, type, data,
                                         size);
        case BUFFER_INFO_DATA_LARGER_THAN_BUFFER:
            return AnswerBool(b.incomplete && b.filled == b.Size(), type, data, size);
        case BUFFER_INFO_CONTAINS_CHUNKDATA:
            return AnswerBool(false, type, data, size);
        default:
            return Fail(GC_ERR_NOT_IMPLEMENTED, "buffer info " + std::to_string(command) + " is not known");
    }
}

GC_ERROR SoftStream::BufferId(uint32_t index, BUFFER_HANDLE* handle) const {
    if (!handle)
        return Fail(GC_ERR_INVALID_PARAMETER, "no handle given");
    if (index >= m_buffers.size())
        return Fail(GC_ERR_INVALID_INDEX, std::to_string(m_buffers.size()) + " buffers are announced");
    *handle = m_buffers[index]->Handle();
    return GC_ERR_SUCCESS;
}

GC_ERROR SoftStream::RegisterEvent(EVENT_HANDLE* handle) {
    if (!handle)
        return Fail(GC_ERR_INVALID_PARAMETER, "no handle given");
    if (m_event)
        return Fail(GC_ERR_RESOURCE_IN_USE, "the new-buffer event is registered already");
    m_event = std::make_unique<SoftEvent>(m_output);
    *handle = m_event->Handle();
    return GC_ERR_SUCCESS;
}

GC_ERROR SoftStream::UnregisterEvent() {
    if (!m_event)
        return Fail(GC_ERR_NOT_AVAILABLE, "the new-buffer event is not registered");
    m_event.reset();
    return GC_ERR_SUCCESS;
}

SoftBuffer* SoftStream::FindBuffer(void* handle) const {
    for (const auto& buffer : m_buffers) {
        if (buffer->Handle() == handle)
            return buffer.get();
    }
    return nullptr;
}

}  // namespace LxSoftProducer
