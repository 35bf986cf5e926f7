#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "LxExport.h"
#include "LxFrame.h"
#include "LxGenTLResultCodes.h"
#include "LxResult.h"

class LxGenParameterArray;
class LxGenTLDevice;

namespace GenApi {
class CNodeMapRef;
}

namespace LxGenTLLib {
class StreamState;
}

struct LxGenTLStreamOptions {
    uint32_t stream = 0;       // which data stream of the device
    uint32_t bufferCount = 8;  // buffers announced to the producer, and frames in the pool
    uint64_t bufferSize = 0;   // bytes of each; 0 takes the payload size (PayloadSize, else the stream's)
    // Buffers the producer allocates (DSAllocAndAnnounceBuffer) instead of ours (DSAnnounceBuffer).
    // Ours are used unless this is set or the producer refuses them.
    bool producerBuffers = false;
    // How long Stop and Close wait for a wait in the producer to end before giving it up (and
    // keeping the producer loaded for good, since its code may still run).
    uint32_t stopTimeoutMs = 2000;
};

struct LxGenTLStreamStatistics {
    uint64_t framesComplete = 0;
    uint64_t framesIncomplete = 0;  // the producer said incomplete, or filled less than the image
    uint64_t framesLost = 0;        // never handed out: no free frame in the pool
    uint64_t framesDropped = 0;     // finished, but replaced in the queue before the application took them
    uint64_t underruns = 0;         // frames the producer lost for want of a queued buffer
    uint64_t bytes = 0;             // payload bytes of the frames handed out
    double framesPerSecond = 0;     // since the start
};

// The images of a GenTL device through one of its data streams: buffers announced and queued,
// the acquisition started (TLParamsLocked, DSStartAcquisition, AcquisitionStart), and every
// buffer the producer fills (its new-buffer event, on a thread of the stream) copied into a
// pooled LxFrame and queued again at once. Frames come out by Grab or a callback. Stop and Close
// flush the queues and revoke the buffers on every way out, failures included.
//
//     LxGenTLDevice camera;
//     camera.Open("lxgenicam-soft");
//     LxGenTLStream stream;
//     LxResult result = stream.Open(camera);
//     if (result.IsOK())
//         result = stream.Start();
//     std::shared_ptr<LxFrame> frame;
//     if (result.IsOK() && stream.Grab(frame, 1000).IsOK())
//         LxImageWriter::Write(*frame, "frame.png");
//
// Open, Start, Stop and Close use the device's parameters: call them from the thread that uses
// those. Grab, Interrupt and GetStatistics may be called from any thread.
class LX_EXPORT LxGenTLStream {
public:
    using Callback = std::function<void(const std::shared_ptr<LxFrame>& frame)>;

    LxGenTLStream();
    virtual ~LxGenTLStream();
    LxGenTLStream(const LxGenTLStream&) = delete;
    LxGenTLStream& operator=(const LxGenTLStream&) = delete;

    // Opens the data stream and announces its buffers. NOT_SUPPORTED for a producer without the
    // new-buffer event, or a device without that stream. The device must stay open while the
    // stream is.
    LxResult Open(LxGenTLDevice& device, const LxGenTLStreamOptions& options = LxGenTLStreamOptions());
    LxResult Close();
    bool IsOpen() const;

    LxResult Start();
    LxResult Stop();
    bool IsStarted() const;

    // The oldest frame, waiting up to timeoutMs: TIMEOUT when none came, ABORTED after Interrupt,
    // STATE_ERROR when the stream is not open or stopped with nothing left; the producer's error
    // when its event failed.
    LxResult Grab(std::shared_ptr<LxFrame>& frame, uint32_t timeoutMs);
    LxResult SetCallback(Callback callback);
    // Ends every wait of Grab (ABORTED) until the next Start. Async-signal-safe.
    void Interrupt();

    LxGenTLStreamStatistics GetStatistics() const;
    // The data stream module's own node map and parameters; null with why when it does not load.
    LxGenParameterArray* GetParameters(LxResult* why = nullptr);
    GenApi::CNodeMapRef* GetNodeMap(LxResult* why = nullptr);

private:
    LxGenTLLib::StreamState* m_state;
};
