#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "LxExport.h"
#include "LxFrame.h"
#include "LxGevStreamResultCodes.h"
#include "LxResult.h"
#include "LxString.h"

class LxGevDevice;
class LxGevPort;
class LxGenParameterArray;

namespace LxGevStreamLib {
class GevStreamImpl;
}

// How a stream is set up and how hard it tries to complete frames. Times in milliseconds.
struct LX_EXPORT LxGevStreamOptions {
    uint32_t channel = 0;  // the camera's stream channel
    // The channel's packet size, IP and UDP headers included; 0 negotiates the largest the path
    // takes (with test packets when the camera fires them, else the link's MTU, else the
    // camera's own value), up to maxPacketSize when that is not 0.
    uint32_t packetSize = 0;
    uint32_t maxPacketSize = 0;
    int64_t packetDelay = -1;  // GevSCPD in the camera's timestamp ticks; -1 leaves it as it is
    uint32_t bufferCount = 8;  // frames in the pool: being received, queued and held by the application
    uint64_t bufferSize = 0;   // bytes per frame; 0 takes the camera's PayloadSize
    int socketBufferBytes = 8 << 20;  // and the size of the packet ring, when the stream takes one
    // Missing packets are asked for again (PACKETRESEND) when the camera can resend: each up to
    // resendTries times, resendTimeoutMs apart, and in all at most resendBudget times the frame's
    // packets.
    bool packetResend = true;
    uint32_t resendTries = 3;
    uint32_t resendTimeoutMs = 10;
    double resendBudget = 0.25;
    // A frame no packet of which came for this long is given up and handed out incomplete.
    uint32_t frameTimeoutMs = 200;
    LxString localAddress;  // the address to receive on; empty: the one the route to the camera leaves from
    // Where the packets are taken from. Ring: a packet socket's memory-mapped ring, which hands
    // them over in blocks without a system call per batch (less CPU per frame on small packets);
    // it takes CAP_NET_RAW, and Open fails without. Socket: the stream's UDP socket. Auto: the
    // ring when the process may open one, else the socket.
    enum class ReceivePath { Auto, Socket, Ring };
    ReceivePath receivePath = ReceivePath::Auto;
};

struct LX_EXPORT LxGevStreamStatistics {
    uint64_t framesComplete = 0;
    uint64_t framesIncomplete = 0;  // handed out with missing data
    uint64_t framesLost = 0;        // never handed out: skipped block ids, no free buffer
    uint64_t framesDropped = 0;     // finished, but replaced in the queue before the application took them
    uint64_t packetsReceived = 0;
    uint64_t packetsMissing = 0;  // in the incomplete frames
    uint64_t packetsResent = 0;   // that came after a resend request or marked as resent
    uint64_t packetsDuplicate = 0;
    uint64_t packetsLate = 0;     // for frames already handed out or lost
    uint64_t packetsIgnored = 0;  // malformed, from elsewhere, for no frame this stream takes
    uint64_t resendRequests = 0;
    uint64_t packetsRequested = 0;
    uint64_t bytes = 0;          // payload bytes of the frames handed out
    double framesPerSecond = 0;  // over the last second
    double mibPerSecond = 0;
};

// The images of a GigE Vision camera: sets up one of its stream channels towards this host,
// receives the stream on a thread of its own (packets straight into pooled frame buffers,
// missing ones asked for again) and hands out frames, complete or marked incomplete with what
// is missing, by Grab or by a callback.
//
//     LxGevDevice camera;
//     camera.Open("192.168.1.20");
//     LxGevStream stream;
//     LxResult result = stream.Open(camera);
//     if (result.IsOK())
//         result = stream.Start();
//     std::shared_ptr<LxFrame> frame;
//     if (result.IsOK() && stream.Grab(frame, 1000).IsOK())
//         LxImageWriter::Write(*frame, "frame.png");
//     // Close, or the destructor, stops the acquisition and closes the channel.
//
// Open, Start, Stop and Close use the camera's port and parameters: call them from the thread
// that uses those. Grab, Interrupt and GetStatistics may be called from any thread.
class LX_EXPORT LxGevStream {
public:
    using Callback = std::function<void(const std::shared_ptr<LxFrame>& frame)>;

    LxGevStream();
    virtual ~LxGevStream();
    LxGevStream(const LxGevStream&) = delete;
    LxGevStream& operator=(const LxGevStream&) = delete;

    // Points the channel at this host (GevSCDA, GevSCPHostPort, packet size and delay, by the
    // features where the camera has them, else by the bootstrap registers) and starts receiving.
    // The device stays the caller's and must stay open while the stream is. NOT_SUPPORTED for a
    // channel the camera does not have; on failure nothing stays set up.
    LxResult Open(LxGevDevice& device, const LxGevStreamOptions& options = LxGevStreamOptions());
    // The same with the port and the camera's parameters (null: bootstrap registers only, and
    // Start and Stop cannot command the acquisition).
    LxResult Open(LxGevPort* port, LxGenParameterArray* parameters,
                  const LxGevStreamOptions& options = LxGevStreamOptions());
    // Stops the acquisition when it runs, closes the channel (its port set to 0) and ends the
    // thread; frames still held by the application stay valid. Closing a closed stream is OK.
    LxResult Close();
    bool IsOpen() const;

    // TLParamsLocked to 1 (where the camera has it), then AcquisitionStart. On failure the lock
    // is taken back.
    LxResult Start();
    // AcquisitionStop, then TLParamsLocked to 0; frames already finished stay for Grab.
    LxResult Stop();
    bool IsStarted() const;

    // The oldest finished frame, waiting up to timeoutMs: TIMEOUT when none came, ABORTED after
    // Interrupt, STATE_ERROR when the stream is not open, or stopped with nothing left to hand out.
    LxResult Grab(std::shared_ptr<LxFrame>& frame, uint32_t timeoutMs);
    // Frames go to the callback, on a thread of the stream, instead of to Grab; an empty
    // callback ends that. The callback may keep the frame as long as it likes.
    LxResult SetCallback(Callback callback);
    // Ends every wait of Grab (ABORTED) until the next Start. Async-signal-safe: for a program's
    // SIGINT handler, after which the program closes the stream as usual.
    void Interrupt();

    LxGevStreamStatistics GetStatistics() const;
    // The channel's packet size in use, the local port the stream arrives on, and the camera's
    // timestamp ticks per second (0 when it does not tell).
    uint32_t GetPacketSize() const;
    uint16_t GetLocalPort() const;
    uint64_t GetTimestampFrequency() const;
    // Where the open stream takes its packets from: Socket or Ring (Auto when not open).
    LxGevStreamOptions::ReceivePath GetReceivePath() const;

private:
    LxGevStreamLib::GevStreamImpl* m_impl;
};
