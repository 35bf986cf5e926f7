#pragma once

#include <cstdint>
#include <memory>

#include "LxExport.h"
#include "LxFrame.h"
#include "LxGenTLStream.h"
#include "LxGevStream.h"
#include "LxResult.h"
#include "LxString.h"

class LxDevice;

namespace LxDevicesLib {
class AcquisitionImpl;
}

// How an acquisition receives frames.
struct LX_EXPORT LxAcquisitionOptions {
    // Frames in the pool: being received, queued and held by the application.
    uint32_t bufferCount = 8;
    // Bytes per frame; 0 takes the device's PayloadSize.
    uint64_t bufferSize = 0;
    // The rest of a GigE Vision stream's setup (packet size, resends, time-outs); its buffer
    // fields are replaced by the two above.
    LxGevStreamOptions gev;
    // The rest of a GenTL data stream's setup (which stream, whose buffers); its buffer fields
    // are replaced by the two above.
    LxGenTLStreamOptions gentl;
};

// What an acquisition counted since it was last started (after Close, until the next Open).
// Counts of packets are 0 for transports that do not tell them.
struct LX_EXPORT LxAcquisitionStatistics {
    uint64_t framesComplete = 0;
    uint64_t framesIncomplete = 0;  // handed out with missing data
    uint64_t framesLost = 0;        // never handed out
    uint64_t framesDropped = 0;     // finished, but replaced in the queue before the application took them
    uint64_t packetsReceived = 0;
    uint64_t packetsMissing = 0;  // in the incomplete frames
    uint64_t packetsResent = 0;
    uint64_t resendRequests = 0;
    uint64_t bytes = 0;          // payload bytes of the frames handed out
    double framesPerSecond = 0;  // over the last second
    double mibPerSecond = 0;
    double seconds = 0;  // acquiring: from Start until Stop, or until now

    // Frames and MiB per second over the whole run (0 before a run).
    double AverageFramesPerSecond() const;
    double AverageMibPerSecond() const;
    // One JSON object, for every face: the counts by their names above in snake case
    // ("frames_complete" ...), "frames_per_second", "mib_per_second", "seconds" and the averages
    // ("average_frames_per_second", "average_mib_per_second").
    LxString ToJson() const;
};

// The images of a device: its stream opened towards this host, started and stopped with the
// device's acquisition, and frames (LxFrame, the one type every source gives) handed out one by
// one: a GigE Vision camera's stream channel, or a data stream of a GenTL producer's device.
// Devices without a stream (the software camera, a description over memory, a Camera Link
// camera's serial line) refuse Open with NOT_SUPPORTED.
//
//     LxAcquisition acquisition;
//     LxResult result = acquisition.Open(device);
//     if (result.IsOK())
//         result = acquisition.Start();                  // TLParamsLocked = 1, AcquisitionStart
//     std::shared_ptr<LxFrame> frame;
//     if (result.IsOK() && acquisition.Grab(frame, 1000).IsOK())
//         LxImageWriter::Write(*frame, "frame.png");
//     // Close, the destructor, or closing the device stops the acquisition and closes the stream.
//
// A device has at most one acquisition open. Open, Start, Stop and Close use the device's port
// and parameters: call them from the thread that uses the device. Grab, Interrupt and
// GetStatistics may be called from any thread. Frames stay valid after the acquisition and the
// device are gone.
class LX_EXPORT LxAcquisition {
public:
    LxAcquisition();
    virtual ~LxAcquisition();
    LxAcquisition(const LxAcquisition&) = delete;
    LxAcquisition& operator=(const LxAcquisition&) = delete;

    // OK when the device has a stream to open, else why Open would refuse it (NOT_SUPPORTED, or
    // STATE_ERROR for a closed device); opens nothing.
    static LxResult Supports(const LxDevice& device);

    // Opens the device's stream; the device must stay open (closing it closes the acquisition
    // first). STATE_ERROR when the device is closed or already has an acquisition open,
    // NOT_SUPPORTED when it has no stream, else the transport's reasons.
    LxResult Open(LxDevice& device, const LxAcquisitionOptions& options = LxAcquisitionOptions());
    // Stops the acquisition when it runs and closes the stream. Closing a closed one is OK.
    LxResult Close();
    bool IsOpen() const;

    // The device's acquisition: TLParamsLocked to 1 (where it has it), then AcquisitionStart;
    // the statistics start anew.
    LxResult Start();
    // AcquisitionStop, then TLParamsLocked to 0; frames finished before stay for Grab.
    LxResult Stop();
    bool IsStarted() const;

    // The oldest finished frame, waiting up to timeoutMs: TIMEOUT when none came, ABORTED
    // (LxGevStreamResultCode::ABORTED) after Interrupt, STATE_ERROR when not open, or stopped
    // with nothing left to hand out.
    LxResult Grab(std::shared_ptr<LxFrame>& frame, uint32_t timeoutMs);
    // Ends every wait of Grab (ABORTED) until the next Start. Async-signal-safe: for a
    // program's SIGINT handler, after which the program stops and closes as usual.
    void Interrupt();

    LxAcquisitionStatistics GetStatistics() const;
    // Ticks per second of the device's frame timestamps; 0 when it does not tell.
    uint64_t GetTimestampFrequency() const;
    // What is acquired from, for people: "stream of GigE Vision device 192.168.1.20"; "" when closed.
    LxString GetName() const;

private:
    LxDevicesLib::AcquisitionImpl* m_impl;
};
