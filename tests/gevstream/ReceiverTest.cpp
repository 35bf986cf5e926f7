// The receiver's rounds fed without a socket: datagrams that land where the receiver did not
// predict them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "GvspReceiver.h"
#include "ReceivedDatagram.h"

namespace {
using namespace LxGevStreamLib;

constexpr uint32_t kCamera = 0x7F000001;
constexpr uint16_t kSourcePort = 20202;

std::vector<uint8_t> ExtendedHeader(uint64_t block, uint32_t packet, uint8_t format) {
    std::vector<uint8_t> header(20, 0);
    header[4] = static_cast<uint8_t>(0x80 | format);
    for (int i = 0; i < 8; ++i)
        header[8 + i] = static_cast<uint8_t>(block >> (56 - 8 * i));
    for (int i = 0; i < 4; ++i)
        header[16 + i] = static_cast<uint8_t>(packet >> (24 - 8 * i));
    return header;
}

std::vector<uint8_t> StandardHeader(uint16_t block, uint32_t packet, uint8_t format) {
    return {0,
            0,
            static_cast<uint8_t>(block >> 8),
            static_cast<uint8_t>(block),
            format,
            static_cast<uint8_t>(packet >> 16),
            static_cast<uint8_t>(packet >> 8),
            static_cast<uint8_t>(packet)};
}

// Each batch is received in one round.
void Feed(GvspReceiver& receiver, const std::vector<std::vector<uint8_t>>& batch) {
    receiver.TakeBatch(
        [&](mmsghdr* messages, unsigned count) {
            unsigned taken = 0;
            for (; taken < count && taken < batch.size(); ++taken)
                GevStreamTest::Receive(messages[taken], batch[taken].data(), batch[taken].size(), kCamera,
                                       kSourcePort);
            return static_cast<int>(taken);
        },
        GvspReceiver::Clock::now());
}

// A camera with extended ids sends a datagram that is no data packet where one was predicted: the
// standard header, of any length, or its own header cut short. It is ignored, and the frame
// completes from its own packets.
TEST(Receiver, AStrayDatagramWhereADataPacketWasPredicted) {
    const struct {
        const char* name;
        bool extended;
        size_t length;
    } cases[] = {{"the standard header, shorter than the one expected", false, 12},
                 {"the standard header alone", false, 8},
                 {"the standard header with payload", false, 300},
                 {"the extended header cut short", true, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiverSettings settings;
        settings.cameraAddress = kCamera;
        settings.sourcePort = kSourcePort;
        settings.extendedIds = true;
        settings.resend = false;
        settings.packetSize = 576;  // 528 bytes of payload a packet
        settings.bufferSize = 1000;
        GvspReceiver receiver;
        std::string error;
        ASSERT_TRUE(receiver.Prepare(settings, error)) << error;

        std::vector<uint8_t> leader = ExtendedHeader(5, 0, 1);
        leader.resize(20 + 36, 0);
        leader[23] = 1;  // an image
        Feed(receiver, {leader});
        std::vector<uint8_t> stray = c.extended ? ExtendedHeader(5, 1, 3) : StandardHeader(5, 1, 3);
        stray.resize(c.length, 0xEE);
        std::vector<uint8_t> first = ExtendedHeader(5, 1, 3), second = ExtendedHeader(5, 2, 3);
        first.resize(20 + 528, 0x11);
        second.resize(20 + 472, 0x22);
        const std::vector<uint8_t> trailer = ExtendedHeader(5, 3, 2);
        // The stray lands where the first data packet's header was, predicted for the second.
        Feed(receiver, {first});
        Feed(receiver, {stray, second, trailer});
        receiver.Tick(GvspReceiver::Clock::now());

        std::shared_ptr<LxFrame> frame;
        ASSERT_EQ(receiver.Pop(frame, 0), FrameQueue::Wait::Frame);
        EXPECT_TRUE(frame->IsComplete());
        ASSERT_EQ(frame->Size(), 1000u);
        EXPECT_EQ(frame->Data()[0], 0x11);
        EXPECT_EQ(frame->Data()[527], 0x11);
        EXPECT_EQ(frame->Data()[528], 0x22);
        EXPECT_EQ(frame->Data()[999], 0x22);
        double framesPerSecond = 0, bytesPerSecond = 0;
        EXPECT_EQ(receiver.Counters(framesPerSecond, bytesPerSecond).packetsIgnored, 1u);
    }
}

// Frames given up at the same time are handed out in the order the camera sent them.
TEST(Receiver, FramesGivenUpTogetherComeInTheirOrder) {
    ReceiverSettings settings;
    settings.cameraAddress = kCamera;
    settings.sourcePort = kSourcePort;
    settings.resend = false;
    settings.packetSize = 576;  // 540 bytes of payload a packet
    settings.bufferSize = 1000;
    settings.framesInFlight = 4;
    GvspReceiver receiver;
    std::string error;
    ASSERT_TRUE(receiver.Prepare(settings, error)) << error;
    const auto start = GvspReceiver::Clock::now();
    // Each frame's leader and first data packet; neither the rest nor the trailer ever comes.
    for (uint16_t block = 1; block <= 3; ++block) {
        std::vector<uint8_t> leader = StandardHeader(block, 0, 1);
        leader.resize(8 + 36, 0);
        leader[11] = 1;
        std::vector<uint8_t> data = StandardHeader(block, 1, 3);
        data.resize(8 + 540, static_cast<uint8_t>(block));
        Feed(receiver, {leader, data});
    }
    receiver.Tick(start + std::chrono::seconds(10));
    for (uint64_t block = 1; block <= 3; ++block) {
        std::shared_ptr<LxFrame> frame;
        ASSERT_EQ(receiver.Pop(frame, 0), FrameQueue::Wait::Frame);
        EXPECT_EQ(frame->frameId, block);
        EXPECT_FALSE(frame->IsComplete());
    }
}

}  // namespace
