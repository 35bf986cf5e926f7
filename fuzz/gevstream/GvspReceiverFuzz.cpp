// Feeds arbitrary datagrams to the stream receiver as its thread takes them from the socket:
// scattered into the buffers it predicts (frame buffers for the packets it expects), classified,
// put together into frames, resent packets asked for and frames given up as time passes. Every
// frame handed out must describe its buffer truthfully.
//
// Input: 8 bytes of settings (flags: extended ids, resend, the source port known, the records
// are IPv4 packets as a packet socket's ring hands them over; the packet size; 3 bytes of buffer
// size; buffer count and frames in flight; the time-outs), then records: a control byte (bits
// 0-5: milliseconds that pass before it; bit 6: from another source than the camera, unless the
// packet tells; bit 7: the last of its batch), a 16-bit big-endian length and the datagram (or
// the packet, whose datagrams to any port but kStreamPort are skipped as the ring skips them).
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "GvspReceiver.h"
#include "ReceivedDatagram.h"

using namespace LxGevStreamLib;

namespace {

constexpr uint32_t kCamera = 0x7F000001;  // never used for sending: the receiver's socket stays closed
constexpr uint16_t kSourcePort = 20202;
constexpr uint16_t kStreamPort = 50000;

struct Input {
    const uint8_t* data;
    size_t size;
    bool ring = false;
    size_t at = 0;

    bool More() const { return at + 3 <= size; }
};

// What every frame handed out must hold to.
void Check(const LxFrame& frame) {
    if (frame.Size() > frame.Capacity() || frame.IsComplete() != frame.missing.empty())
        __builtin_trap();
    uint64_t end = 0;
    for (const LxMissingRange& range : frame.missing) {
        if (range.offset < end || range.offset + range.size > frame.Size() ||
            range.firstPacket > range.lastPacket)
            __builtin_trap();
        end = range.offset + range.size;
    }
}

// Puts the next records into the messages as recvmmsg would, up to the end of a batch.
int Receive(Input& input, mmsghdr* messages, unsigned count, std::chrono::milliseconds& elapsed) {
    unsigned taken = 0;
    while (taken < count && input.More()) {
        const uint8_t control = input.data[input.at];
        size_t length = static_cast<size_t>(input.data[input.at + 1]) << 8 | input.data[input.at + 2];
        input.at += 3;
        length = std::min(length, input.size - input.at);
        const uint8_t* datagram = input.data + input.at;
        input.at += length;
        elapsed += std::chrono::milliseconds(control & 0x3F);
        if (input.ring) {
            if (!TakeRingPacket(datagram, length, kStreamPort, messages[taken]))
                continue;
        } else {
            GevStreamTest::Receive(messages[taken], datagram, length, control & 0x40 ? kCamera + 1 : kCamera,
                                   kSourcePort);
        }
        ++taken;
        if (control & 0x80)
            break;
    }
    return static_cast<int>(taken);
}

void Drain(GvspReceiver& receiver) {
    std::shared_ptr<LxFrame> frame;
    while (receiver.Pop(frame, 0) == FrameQueue::Wait::Frame)
        Check(*frame);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8)
        return 0;
    ReceiverSettings settings;
    settings.cameraAddress = kCamera;
    settings.extendedIds = data[0] & 1;
    settings.resend = data[0] & 2;
    settings.sourcePort = data[0] & 4 ? kSourcePort : 0;
    settings.packetSize = 64 + (static_cast<uint32_t>(data[1] << 8 | data[2]) % 8937);
    settings.bufferSize = 1 + (static_cast<size_t>(data[3]) << 16 | data[4] << 8 | data[5]) % 65536;
    settings.bufferCount = 2 + (data[6] & 0x0F) % 7;
    settings.framesInFlight = 1 + (data[6] >> 4) % 4;
    settings.frameTimeoutMs = 1 + data[7];
    settings.resendTimeoutMs = 1 + data[7] % 16;
    settings.resendTries = data[7] % 5;
    GvspReceiver receiver;
    std::string error;
    if (!receiver.Prepare(settings, error))
        return 0;
    Input input{data + 8, size - 8, (data[0] & 8) != 0};
    const auto start = GvspReceiver::Clock::now();
    std::chrono::milliseconds elapsed(0);
    while (input.More()) {
        receiver.TakeBatch(
            [&](mmsghdr* messages, unsigned count) { return Receive(input, messages, count, elapsed); },
            start + elapsed);
        receiver.Tick(start + elapsed);
        // The application holds on to nothing: each frame goes back to the pool at once.
        Drain(receiver);
    }
    // Long after: every frame still in progress is given up and handed out.
    receiver.Tick(start + elapsed + std::chrono::seconds(10));
    Drain(receiver);
    return 0;
}
