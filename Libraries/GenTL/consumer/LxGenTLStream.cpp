#include "LxGenTLStream.h"

#include <algorithm>

#include "DeviceState.h"
#include "InfoReader.h"
#include "LxGenParameterArray.h"
#include "LxGenTLDevice.h"
#include "LxResultCodes.h"
#include "ProducerSession.h"
#include "SafeCall.h"
#include "StreamState.h"

namespace LxGenTLLib {

using namespace GenTLAbi;

namespace {

// At most this many buffers are announced, whatever the options or the producer ask for.
constexpr uint64_t kMaxBuffers = 1024;

}  // namespace

LxResult StreamState::Failed(const LxResult& result, const char* doing) const {
    return LxResult(result.GetCode(), result.GetSecondCode(),
                    std::string("cannot ") + doing + " " + name + ": " + result.GetDescription().str());
}

LxResult StreamState::Open(LxGenTLDevice& openedDevice, const LxGenTLStreamOptions& streamOptions) {
    return Open(*openedDevice.State(), openedDevice.GetParameters(), streamOptions);
}

LxResult StreamState::Open(DeviceState& device, LxGenParameterArray* parameters,
                           const LxGenTLStreamOptions& streamOptions) {
    Close();
    if (!device.IsOpen())
        return LxResult(LxResultCode::STATE_ERROR, "the device is not open");
    owner = &device;
    owner->streams.push_back(this);
    session = device.session;
    remote = parameters;
    options = streamOptions;
    name = "the data stream " + std::to_string(options.stream) + " of " + device.name;
    const GenTLFunctions& f = session->Functions();
    if (!session->HasEvents()) {
        const LxResult refused(
            LxResultCode::NOT_SUPPORTED,
            "the producer has no new-buffer event (GCRegisterEvent, EventGetData, EventKill)");
        const LxResult failed = Failed(refused, "open");
        Close();
        return failed;
    }
    uint32_t count = 0;
    LxResult result =
        session->Check("DevGetNumDataStreams", SafeCall(f.DevGetNumDataStreams, device.device, &count));
    if (result.IsOK() && options.stream >= count)
        result = LxResult(LxResultCode::NOT_SUPPORTED,
                          "the device has " + std::to_string(count) + " data streams");
    std::string id;
    if (result.IsOK())
        result = InfoReader::Text(
            session->Library(), "DevGetDataStreamID",
            [&](INFO_DATATYPE*, void* b, size_t* s) {
                return f.DevGetDataStreamID(device.device, options.stream, static_cast<char*>(b), s);
            },
            id);
    if (result.IsOK())
        result = session->Check("DevOpenDataStream",
                                SafeCall(f.DevOpenDataStream, device.device, id.c_str(), &stream));
    if (result.IsOK() && !stream)
        result = ProducerLibrary::Broken("DevOpenDataStream", "it gave no handle");
    if (result.IsOK())
        result =
            session->Check("GCRegisterEvent", SafeCall(f.GCRegisterEvent, stream, EVENT_NEW_BUFFER, &event));
    if (result.IsOK() && !event)
        result = ProducerLibrary::Broken("GCRegisterEvent", "it gave no handle");
    if (!result.IsOK()) {
        const LxResult failed = Failed(result, "open");
        Close();
        return failed;
    }
    nodeMap = std::make_unique<PortNodeMap>(session, stream, name);
    // The payload: as the options say, else the stream's when it defines it, else the device's.
    uint64_t payload = options.bufferSize;
    const auto streamInfo = [&](STREAM_INFO_CMD command, uint64_t otherwise) {
        return InfoReader::UnsignedOr(
            session->Library(), "DSGetInfo",
            [&](INFO_DATATYPE* t, void* b, size_t* s) { return f.DSGetInfo(stream, command, t, b, s); },
            otherwise);
    };
    if (payload == 0 && streamInfo(STREAM_INFO_DEFINES_PAYLOADSIZE, 0) != 0)
        payload = streamInfo(STREAM_INFO_PAYLOAD_SIZE, 0);
    int64_t devicePayload = 0;
    if (payload == 0 && remote && remote->GetIntegerValue("PayloadSize", devicePayload).IsOK() &&
        devicePayload > 0)
        payload = static_cast<uint64_t>(devicePayload);
    if (payload == 0)
        payload = streamInfo(STREAM_INFO_PAYLOAD_SIZE, 0);
    if (payload == 0) {
        Close();
        return Failed(LxResult(LxResultCode::INVALID_PARAMETER,
                               "neither the device nor the stream gives a payload size"),
                      "open");
    }
    options.bufferCount = static_cast<uint32_t>(std::min<uint64_t>(
        kMaxBuffers,
        std::max<uint64_t>({1, options.bufferCount, streamInfo(STREAM_INFO_BUF_ANNOUNCE_MIN, 1)})));
    result = Announce(payload);
    if (!result.IsOK()) {
        const LxResult failed = Failed(result, "announce the buffers of");
        Close();
        return failed;
    }
    pool = std::make_shared<LxFramePool>(options.bufferCount, static_cast<size_t>(payload));
    return LxResult();
}

LxResult StreamState::Announce(uint64_t payload) {
    const GenTLFunctions& f = session->Functions();
    const size_t size = static_cast<size_t>(payload);
    bool ours = !options.producerBuffers;
    for (uint32_t i = 0; i < options.bufferCount; ++i) {
        AnnouncedBuffer buffer;
        if (ours) {
            std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]());
            const GC_ERROR code =
                SafeCall(f.DSAnnounceBuffer, stream, bytes.get(), size, nullptr, &buffer.handle);
            if (code == GC_ERR_SUCCESS && buffer.handle) {
                buffer.memory = bytes.get();
                buffer.size = size;
                memory.push_back(std::move(bytes));
                buffers.push_back(buffer);
                continue;
            }
            // A producer that takes only its own memory gets every buffer from itself.
            if (i > 0)
                return code == GC_ERR_SUCCESS
                           ? ProducerLibrary::Broken("DSAnnounceBuffer", "it gave no handle")
                           : session->Check("DSAnnounceBuffer", code);
            ours = false;
        }
        LxResult result =
            session->Check("DSAllocAndAnnounceBuffer",
                           SafeCall(f.DSAllocAndAnnounceBuffer, stream, size, nullptr, &buffer.handle));
        if (result.IsOK() && !buffer.handle)
            result = ProducerLibrary::Broken("DSAllocAndAnnounceBuffer", "it gave no handle");
        if (!result.IsOK())
            return result;
        buffers.push_back(buffer);  // revoked on failure below
        void* base = nullptr;
        uint64_t given = 0;
        result = InfoReader::Pointer(
            session->Library(), "DSGetBufferInfo",
            [&](INFO_DATATYPE* t, void* b, size_t* s) {
                return f.DSGetBufferInfo(stream, buffer.handle, BUFFER_INFO_BASE, t, b, s);
            },
            base);
        if (result.IsOK())
            result = InfoReader::Unsigned(
                session->Library(), "DSGetBufferInfo",
                [&](INFO_DATATYPE* t, void* b, size_t* s) {
                    return f.DSGetBufferInfo(stream, buffer.handle, BUFFER_INFO_SIZE, t, b, s);
                },
                given);
        if (result.IsOK() && !base)
            result = ProducerLibrary::Broken("DSGetBufferInfo", "its buffer has no memory");
        if (!result.IsOK())
            return result;
        buffers.back().memory = static_cast<uint8_t*>(base);
        buffers.back().size = static_cast<size_t>(std::min<uint64_t>(given, size));
    }
    return LxResult();
}

bool StreamState::EndReceiver() {
    if (!receiver)
        return true;
    if (receiver->Stop(options.stopTimeoutMs))
        return true;
    abandoned = true;
    session->Library().Abandon();
    return false;
}

LxResult StreamState::Release() {
    if (!stream || abandoned)
        return LxResult();
    const GenTLFunctions& f = session->Functions();
    LxResult result = session->Check("DSFlushQueue", SafeCall(f.DSFlushQueue, stream, ACQ_QUEUE_ALL_DISCARD));
    for (const AnnouncedBuffer& buffer : buffers) {
        const LxResult revoked = session->Check(
            "DSRevokeBuffer", SafeCall(f.DSRevokeBuffer, stream, buffer.handle, nullptr, nullptr));
        if (result.IsOK())
            result = revoked;
    }
    buffers.clear();
    return result;
}

LxResult StreamState::Close() {
    LxResult result = Stop();
    if (session && stream && !abandoned) {
        const GenTLFunctions& f = session->Functions();
        const LxResult released = Release();
        if (result.IsOK())
            result = released;
        nodeMap.reset();
        if (event)
            SafeCall(f.GCUnregisterEvent, stream, EVENT_NEW_BUFFER);
        const LxResult closed = session->Check("DSClose", SafeCall(f.DSClose, stream));
        if (result.IsOK())
            result = closed;
    }
    nodeMap.reset();
    std::atomic_store(&receiver, std::shared_ptr<StreamReceiver>());
    if (abandoned) {
        // The producer may still fill them: left to it.
        for (auto& bytes : memory)
            bytes.release();
    }
    memory.clear();
    buffers.clear();
    pool.reset();
    stream = nullptr;
    event = nullptr;
    session.reset();
    remote = nullptr;
    if (owner) {
        auto& streams = owner->streams;
        streams.erase(std::remove(streams.begin(), streams.end(), this), streams.end());
        owner = nullptr;
    }
    abandoned = false;
    started = false;
    return result.IsOK() ? result : Failed(result, "close");
}

LxResult StreamState::Start() {
    if (!stream)
        return LxResult(LxResultCode::STATE_ERROR, "the stream is not open");
    if (started)
        return LxResult();
    if (abandoned)
        return Failed(LxResult(LxResultCode::STATE_ERROR, "the producer did not come back from a wait"),
                      "start");
    const GenTLFunctions& f = session->Functions();
    interrupted = false;
    // Every buffer goes to the producer, those of an earlier run too.
    LxResult result =
        session->Check("DSFlushQueue", SafeCall(f.DSFlushQueue, stream, ACQ_QUEUE_ALL_TO_INPUT));
    if (!result.IsOK())
        return Failed(result, "start");
    const bool lockable = remote && remote->GetInteger("TLParamsLocked") != nullptr;
    if (lockable)
        result = remote->SetIntegerValue("TLParamsLocked", 1);
    if (result.IsOK())
        result = session->Check("DSStartAcquisition", SafeCall(f.DSStartAcquisition, stream,
                                                               ACQ_START_FLAGS_DEFAULT, GENTL_INFINITE));
    if (result.IsOK()) {
        auto receiving =
            std::make_shared<StreamReceiver>(session, stream, event, buffers, pool, options.bufferCount);
        receiving->SetCallback(callback);
        StreamReceiver::Start(receiving);
        std::atomic_store(&receiver, receiving);
        if (remote && remote->GetCommand("AcquisitionStart"))
            result = remote->ExecuteCommand("AcquisitionStart");
        if (!result.IsOK()) {
            SafeCall(f.DSStopAcquisition, stream, ACQ_STOP_FLAGS_DEFAULT);
            EndReceiver();
        }
    }
    if (!result.IsOK()) {
        if (!abandoned)
            SafeCall(f.DSFlushQueue, stream, ACQ_QUEUE_ALL_DISCARD);
        if (lockable)
            remote->SetIntegerValue("TLParamsLocked", 0);
        return Failed(result, "start");
    }
    started = true;
    return LxResult();
}

LxResult StreamState::Stop() {
    if (!started)
        return LxResult();
    started = false;
    const GenTLFunctions& f = session->Functions();
    LxResult result;
    if (remote && remote->GetCommand("AcquisitionStop"))
        result = remote->ExecuteCommand("AcquisitionStop");
    const LxResult stopped =
        session->Check("DSStopAcquisition", SafeCall(f.DSStopAcquisition, stream, ACQ_STOP_FLAGS_DEFAULT));
    if (result.IsOK())
        result = stopped;
    if (!EndReceiver() && result.IsOK())
        result =
            LxResult(LxResultCode::GENERIC_ERROR, "the producer did not come back from waiting for a buffer");
    if (!abandoned)
        SafeCall(f.DSFlushQueue, stream, ACQ_QUEUE_ALL_DISCARD);
    if (remote && remote->GetInteger("TLParamsLocked")) {
        const LxResult unlocked = remote->SetIntegerValue("TLParamsLocked", 0);
        if (result.IsOK())
            result = unlocked;
    }
    return result.IsOK() ? result : Failed(result, "stop");
}

LxResult StreamState::Grab(std::shared_ptr<LxFrame>& frame, uint32_t timeoutMs) {
    if (!stream)
        return LxResult(LxResultCode::STATE_ERROR, "the stream is not open");
    const std::shared_ptr<StreamReceiver> receiving = std::atomic_load(&receiver);
    if (!receiving)
        return LxResult(LxResultCode::STATE_ERROR, "the stream was not started");
    if (!started && receiving->Queued() == 0)
        return LxResult(LxResultCode::STATE_ERROR, "the stream is stopped and holds no frame");
    switch (receiving->Pop(frame, timeoutMs, interrupted)) {
        case StreamReceiver::Wait::Frame:
            return LxResult();
        case StreamReceiver::Wait::Interrupted:
            return LxResult(LxGenTLResultCode::ABORTED, "the wait for a frame was interrupted");
        default: {
            const LxResult failure = receiving->TakeFailure();
            if (!failure.IsOK())
                return Failed(failure, "receive a frame of");
            return LxResult(LxGenTLResultCode::TIMEOUT,
                            "no frame of " + name + " came within " + std::to_string(timeoutMs) + " ms");
        }
    }
}

}  // namespace LxGenTLLib

using LxGenTLLib::StreamState;

LxGenTLStream::LxGenTLStream() : m_state(new StreamState) {}

LxGenTLStream::~LxGenTLStream() {
    delete m_state;
}

LxResult LxGenTLStream::Open(LxGenTLDevice& device, const LxGenTLStreamOptions& options) {
    return m_state->Open(device, options);
}

LxResult LxGenTLStream::Close() {
    return m_state->Close();
}

bool LxGenTLStream::IsOpen() const {
    return m_state->stream != nullptr;
}

LxResult LxGenTLStream::Start() {
    return m_state->Start();
}

LxResult LxGenTLStream::Stop() {
    return m_state->Stop();
}

bool LxGenTLStream::IsStarted() const {
    return m_state->started;
}

LxResult LxGenTLStream::Grab(std::shared_ptr<LxFrame>& frame, uint32_t timeoutMs) {
    return m_state->Grab(frame, timeoutMs);
}

LxResult LxGenTLStream::SetCallback(Callback callback) {
    m_state->callback = callback;
    if (m_state->receiver)
        m_state->receiver->SetCallback(std::move(callback));
    return LxResult();
}

void LxGenTLStream::Interrupt() {
    m_state->interrupted = true;
}

LxGenTLStreamStatistics LxGenTLStream::GetStatistics() const {
    LxGenTLStreamStatistics statistics;
    if (const std::shared_ptr<LxGenTLLib::StreamReceiver> receiving = std::atomic_load(&m_state->receiver))
        statistics = receiving->Statistics();
    if (m_state->session && m_state->stream && !m_state->abandoned) {
        statistics.underruns = LxGenTLLib::InfoReader::UnsignedOr(
            m_state->session->Library(), "DSGetInfo",
            [&](GenTLAbi::INFO_DATATYPE* t, void* b, size_t* s) {
                return m_state->session->Functions().DSGetInfo(m_state->stream,
                                                               GenTLAbi::STREAM_INFO_NUM_UNDERRUN, t, b, s);
            },
            0);
    }
    return statistics;
}

LxGenParameterArray* LxGenTLStream::GetParameters(LxResult* why) {
    if (!m_state->nodeMap) {
        if (why)
            *why = LxResult(LxResultCode::STATE_ERROR, "the stream is not open");
        return nullptr;
    }
    return m_state->nodeMap->Parameters(why);
}

GenApi::CNodeMapRef* LxGenTLStream::GetNodeMap(LxResult* why) {
    if (!m_state->nodeMap) {
        if (why)
            *why = LxResult(LxResultCode::STATE_ERROR, "the stream is not open");
        return nullptr;
    }
    return m_state->nodeMap->NodeMap(why);
}
