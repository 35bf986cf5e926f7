// Frames through the data stream of lxgenicam-soft.cti: the test pattern checked pixel by pixel in
// each image format, the rate the exposure sets, the lock of the image while acquiring, buffers
// too small, the producer's own buffers, the ways Grab ends, callbacks and the stream module.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "GenTLTestSupport.h"
#include "LxGenICam.h"
#include "LxGenTL.h"
#include "LxPixelFormat.h"
#include "TestPattern.h"

using LxGenTLTest::kSoftCti;
using LxSoftProducer::ImageFormat;

namespace {

// A camera of the software producer set to an image, and its stream.
class StreamFixture {
public:
    explicit StreamFixture(const ImageFormat& format,
                           const LxGenTLStreamOptions& options = LxGenTLStreamOptions(),
                           double exposureUs = 2000) {
        EXPECT_TRUE(device.Open(kSoftCti).IsOK());
        LxGenParameterArray& p = *device.GetParameters();
        EXPECT_TRUE(p.SetEnumValue("PixelFormat", LxPixelFormat::Name(format.pixelFormat)).IsOK());
        EXPECT_TRUE(p.SetIntegerValue("Width", format.width).IsOK());
        EXPECT_TRUE(p.SetIntegerValue("Height", format.height).IsOK());
        EXPECT_TRUE(p.SetIntegerValue("OffsetX", format.offsetX).IsOK());
        EXPECT_TRUE(p.SetIntegerValue("OffsetY", format.offsetY).IsOK());
        EXPECT_TRUE(p.SetBooleanValue("ReverseX", format.reverseX).IsOK());
        EXPECT_TRUE(p.SetBooleanValue("ReverseY", format.reverseY).IsOK());
        EXPECT_TRUE(p.SetFloatValue("ExposureTime", exposureUs).IsOK());
        const LxResult opened = stream.Open(device, options);
        EXPECT_TRUE(opened.IsOK()) << opened.GetDescription().str();
    }
    LxGenTLDevice device;
    LxGenTLStream stream;
};

ImageFormat Format(uint32_t pixelFormat, uint32_t width, uint32_t height, uint32_t offsetX = 0,
                   uint32_t offsetY = 0, bool reverseX = false, bool reverseY = false) {
    ImageFormat format;
    format.pixelFormat = pixelFormat;
    format.width = width;
    format.height = height;
    format.offsetX = offsetX;
    format.offsetY = offsetY;
    format.reverseX = reverseX;
    format.reverseY = reverseY;
    return format;
}

// Whether every pixel holds the pattern; the first that does not is reported.
::testing::AssertionResult HoldsPattern(const LxFrame& frame, const ImageFormat& format) {
    const uint32_t bits = format.pixelFormat == LxPixelFormat::Mono10   ? 10
                          : format.pixelFormat == LxPixelFormat::Mono12 ? 12
                          : format.pixelFormat == LxPixelFormat::Mono16 ? 16
                                                                        : 8;
    const uint32_t mask = (1u << bits) - 1;
    const uint32_t bytes = frame.BitsPerPixel() / 8;
    for (uint32_t y = 0; y < format.height; ++y) {
        for (uint32_t x = 0; x < format.width; ++x) {
            const uint8_t* pixel = frame.Data() + y * frame.LineStride() + x * bytes;
            for (uint32_t channel = 0; channel < (bytes == 3 ? 3u : 1u); ++channel) {
                const uint32_t expected =
                    LxSoftProducer::TestPattern::Value(format, x, y, frame.frameId, channel) &
                    (bytes == 3 ? 0xFF : mask);
                const uint32_t got = bytes == 2 ? pixel[0] | (pixel[1] << 8) : pixel[channel];
                if (got != expected)
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") channel " << channel << " of frame "
                           << frame.frameId << " is " << got << ", not " << expected;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

struct PatternCase {
    const char* name;
    ImageFormat format;
};

class GenTLPatternTest : public testing::TestWithParam<PatternCase> {};

TEST_P(GenTLPatternTest, FramesHoldThePatternOfTheImageSet) {
    const ImageFormat& format = GetParam().format;
    StreamFixture camera(format);
    ASSERT_TRUE(camera.stream.Start().IsOK());
    uint64_t lastId = 0, lastTime = 0;
    for (int i = 0; i < 3; ++i) {
        std::shared_ptr<LxFrame> frame;
        const LxResult grabbed = camera.stream.Grab(frame, 2000);
        ASSERT_TRUE(grabbed.IsOK()) << grabbed.GetDescription().str();
        EXPECT_TRUE(frame->IsComplete());
        EXPECT_EQ(frame->width, format.width);
        EXPECT_EQ(frame->height, format.height);
        EXPECT_EQ(frame->offsetX, format.offsetX);
        EXPECT_EQ(frame->offsetY, format.offsetY);
        EXPECT_EQ(frame->pixelFormat, format.pixelFormat);
        EXPECT_EQ(frame->payloadType, 1u);
        EXPECT_EQ(frame->Size(), LxSoftProducer::TestPattern::ImageSize(format));
        EXPECT_GT(frame->frameId, lastId);
        EXPECT_GE(frame->timestamp, lastTime);
        EXPECT_TRUE(HoldsPattern(*frame, format));
        lastId = frame->frameId;
        lastTime = frame->timestamp;
    }
    ASSERT_TRUE(camera.stream.Stop().IsOK());
    const LxGenTLStreamStatistics statistics = camera.stream.GetStatistics();
    EXPECT_GE(statistics.framesComplete, 3u);
    EXPECT_EQ(statistics.framesIncomplete, 0u);
}

const PatternCase kPatternCases[] = {
    {"Mono8WithOffsets", Format(LxPixelFormat::Mono8, 64, 32, 16, 4)},
    {"Mono10", Format(LxPixelFormat::Mono10, 32, 8)},
    {"Mono12ReversedX", Format(LxPixelFormat::Mono12, 48, 16, 32, 0, true)},
    {"Mono16ReversedY", Format(LxPixelFormat::Mono16, 32, 8, 0, 2, false, true)},
    {"RGB8ReversedBoth", Format(LxPixelFormat::RGB8, 32, 4, 16, 2, true, true)},
};

INSTANTIATE_TEST_SUITE_P(Formats, GenTLPatternTest, testing::ValuesIn(kPatternCases),
                         [](const testing::TestParamInfo<PatternCase>& info) {
                             return std::string(info.param.name);
                         });

int FramesIn(LxGenTLStream& stream, std::chrono::milliseconds span) {
    int frames = 0;
    const auto end = std::chrono::steady_clock::now() + span;
    std::shared_ptr<LxFrame> frame;
    while (std::chrono::steady_clock::now() < end) {
        if (stream.Grab(frame, 50).IsOK())
            ++frames;
    }
    return frames;
}

// One frame per ExposureTime: a tenth of the exposure gives several times the frames.
TEST(GenTLStreamTest, TheExposureSetsTheRate) {
    StreamFixture camera(Format(LxPixelFormat::Mono8, 16, 2), LxGenTLStreamOptions(), 40000);
    ASSERT_TRUE(camera.stream.Start().IsOK());
    const int slow = FramesIn(camera.stream, std::chrono::milliseconds(400));
    ASSERT_TRUE(camera.stream.Stop().IsOK());
    ASSERT_TRUE(camera.device.GetParameters()->SetFloatValue("ExposureTime", 4000).IsOK());
    ASSERT_TRUE(camera.stream.Start().IsOK());
    const int fast = FramesIn(camera.stream, std::chrono::milliseconds(400));
    EXPECT_GE(slow, 4);
    EXPECT_LE(slow, 12);
    EXPECT_GE(fast, 2 * slow);
}

TEST(GenTLStreamTest, TheImageIsLockedWhileAcquiring) {
    StreamFixture camera(Format(LxPixelFormat::Mono8, 64, 8));
    LxGenParameterArray& p = *camera.device.GetParameters();
    ASSERT_TRUE(camera.stream.Start().IsOK());
    EXPECT_TRUE(camera.stream.IsStarted());
    int64_t locked = 0;
    ASSERT_TRUE(p.GetIntegerValue("TLParamsLocked", locked).IsOK());
    EXPECT_EQ(locked, 1);
    EXPECT_FALSE(p.SetIntegerValue("Width", 32).IsOK());
    ASSERT_TRUE(camera.stream.Stop().IsOK());
    ASSERT_TRUE(p.GetIntegerValue("TLParamsLocked", locked).IsOK());
    EXPECT_EQ(locked, 0);
    EXPECT_TRUE(p.SetIntegerValue("Width", 32).IsOK());
    // Started again with the new size, the frames follow it and their ids go on.
    ASSERT_TRUE(camera.stream.Close().IsOK());
    ASSERT_TRUE(camera.stream.Open(camera.device).IsOK());
    ASSERT_TRUE(camera.stream.Start().IsOK());
    std::shared_ptr<LxFrame> frame;
    ASSERT_TRUE(camera.stream.Grab(frame, 2000).IsOK());
    EXPECT_EQ(frame->width, 32u);
}

TEST(GenTLStreamTest, BuffersSmallerThanTheImageGiveIncompleteFrames) {
    LxGenTLStreamOptions options;
    options.bufferSize = 64 * 8 / 2;
    StreamFixture camera(Format(LxPixelFormat::Mono8, 64, 8), options);
    ASSERT_TRUE(camera.stream.Start().IsOK());
    std::shared_ptr<LxFrame> frame;
    ASSERT_TRUE(camera.stream.Grab(frame, 2000).IsOK());
    EXPECT_FALSE(frame->IsComplete());
    EXPECT_EQ(frame->Size(), options.bufferSize);
    ASSERT_EQ(frame->missing.size(), 1u);
    EXPECT_EQ(frame->missing[0].offset, options.bufferSize);
    EXPECT_EQ(frame->missing[0].size, 64u * 8 - options.bufferSize);
    EXPECT_GE(camera.stream.GetStatistics().framesIncomplete, 1u);
}

TEST(GenTLStreamTest, TheProducersOwnBuffersWorkAlike) {
    LxGenTLStreamOptions options;
    options.producerBuffers = true;
    options.bufferCount = 3;
    const ImageFormat format = Format(LxPixelFormat::Mono8, 48, 6);
    StreamFixture camera(format, options);
    ASSERT_TRUE(camera.stream.Start().IsOK());
    for (int i = 0; i < 5; ++i) {
        std::shared_ptr<LxFrame> frame;
        ASSERT_TRUE(camera.stream.Grab(frame, 2000).IsOK());
        EXPECT_TRUE(HoldsPattern(*frame, format));
    }
}

TEST(GenTLStreamTest, GrabEndsByFrameTimeOutInterruptOrState) {
    StreamFixture camera(Format(LxPixelFormat::Mono8, 16, 2));
    std::shared_ptr<LxFrame> frame;
    EXPECT_EQ(camera.stream.Grab(frame, 10).GetCode(), LxResultCode::STATE_ERROR);
    // A single frame, then nothing until the next start.
    ASSERT_TRUE(camera.device.GetParameters()->SetEnumValue("AcquisitionMode", "SingleFrame").IsOK());
    ASSERT_TRUE(camera.stream.Start().IsOK());
    EXPECT_TRUE(camera.stream.Grab(frame, 2000).IsOK());
    const LxResult nothing = camera.stream.Grab(frame, 150);
    EXPECT_EQ(nothing.GetCode(), LxGenTLResultCode::TIMEOUT) << nothing.GetDescription().str();
    camera.stream.Interrupt();
    EXPECT_EQ(camera.stream.Grab(frame, 2000).GetCode(), LxGenTLResultCode::ABORTED);
    ASSERT_TRUE(camera.stream.Stop().IsOK());
    EXPECT_EQ(camera.stream.Grab(frame, 10).GetCode(), LxResultCode::STATE_ERROR);
    // Interrupt from another thread ends a wait under way.
    ASSERT_TRUE(camera.stream.Start().IsOK());
    EXPECT_TRUE(camera.stream.Grab(frame, 2000).IsOK());
    std::thread interrupter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        camera.stream.Interrupt();
    });
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(camera.stream.Grab(frame, 5000).GetCode(), LxGenTLResultCode::ABORTED);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    interrupter.join();
}

TEST(GenTLStreamTest, FramesLeftAfterStopAreStillGrabbed) {
    StreamFixture camera(Format(LxPixelFormat::Mono8, 16, 2), LxGenTLStreamOptions(), 1000);
    ASSERT_TRUE(camera.stream.Start().IsOK());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(camera.stream.Stop().IsOK());
    std::shared_ptr<LxFrame> frame;
    int left = 0;
    while (camera.stream.Grab(frame, 10).IsOK())
        ++left;
    EXPECT_GT(left, 0);
    EXPECT_LE(left, 8);  // the queue holds as many frames as there are buffers
}

TEST(GenTLStreamTest, ACallbackGetsTheFramesInstead) {
    StreamFixture camera(Format(LxPixelFormat::Mono8, 16, 2), LxGenTLStreamOptions(), 1000);
    std::atomic<int> frames{0};
    ASSERT_TRUE(camera.stream
                    .SetCallback([&](const std::shared_ptr<LxFrame>& frame) {
                        if (frame->IsComplete())
                            ++frames;
                    })
                    .IsOK());
    ASSERT_TRUE(camera.stream.Start().IsOK());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (frames < 5 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(frames, 5);
    ASSERT_TRUE(camera.stream.SetCallback(nullptr).IsOK());
    std::shared_ptr<LxFrame> frame;
    EXPECT_TRUE(camera.stream.Grab(frame, 2000).IsOK());
    // A callback that throws leaves the stream running.
    std::atomic<int> thrown{0};
    ASSERT_TRUE(camera.stream
                    .SetCallback([&](const std::shared_ptr<LxFrame>&) {
                        ++thrown;
                        throw std::runtime_error("the application's bug");
                    })
                    .IsOK());
    while (thrown < 3 && std::chrono::steady_clock::now() < end + std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(thrown, 3);
    ASSERT_TRUE(camera.stream.SetCallback(nullptr).IsOK());
    EXPECT_TRUE(camera.stream.Grab(frame, 2000).IsOK());
}

TEST(GenTLStreamTest, TheStreamModuleHasItsOwnNodeMap) {
    LxGenTLStreamOptions options;
    options.bufferCount = 5;
    StreamFixture camera(Format(LxPixelFormat::Mono8, 16, 2), options);
    LxResult why;
    LxGenParameterArray* stream = camera.stream.GetParameters(&why);
    ASSERT_NE(stream, nullptr) << why.GetDescription().str();
    LxString text;
    ASSERT_TRUE(stream->GetStringValue("StreamID", text).IsOK());
    EXPECT_EQ(text.str(), "Stream0");
    int64_t announced = 0;
    ASSERT_TRUE(stream->GetIntegerValue("StreamAnnouncedBufferCount", announced).IsOK());
    EXPECT_EQ(announced, 5);
    ASSERT_TRUE(stream->SetEnumValue("StreamBufferHandlingMode", "NewestOnly").IsOK());
    ASSERT_TRUE(stream->GetEnumValue("StreamBufferHandlingMode", text).IsOK());
    EXPECT_EQ(text.str(), "NewestOnly");
    ASSERT_TRUE(camera.stream.Start().IsOK());
    std::shared_ptr<LxFrame> frame;
    EXPECT_TRUE(camera.stream.Grab(frame, 2000).IsOK());
    int64_t delivered = 0;
    ASSERT_TRUE(stream->GetIntegerValue("StreamDeliveredFrameCount", delivered).IsOK());
    EXPECT_GE(delivered, 1);
}

// Closing the device first closes its running stream; the stream object stays usable for Close.
TEST(GenTLStreamTest, ClosingTheDeviceClosesItsStream) {
    auto camera = std::make_unique<StreamFixture>(Format(LxPixelFormat::Mono8, 16, 2));
    ASSERT_TRUE(camera->stream.Start().IsOK());
    camera->device.Close();
    EXPECT_FALSE(camera->stream.IsOpen());
    EXPECT_FALSE(camera->stream.IsStarted());
    std::shared_ptr<LxFrame> frame;
    EXPECT_EQ(camera->stream.Grab(frame, 10).GetCode(), LxResultCode::STATE_ERROR);
    EXPECT_TRUE(camera->stream.Close().IsOK());
    // The device's destruction, before the stream's, closes it too.
    LxGenTLStream stream;
    {
        LxGenTLDevice device;
        ASSERT_TRUE(device.Open(kSoftCti).IsOK());
        ASSERT_TRUE(stream.Open(device).IsOK());
        ASSERT_TRUE(stream.Start().IsOK());
    }
    EXPECT_FALSE(stream.IsOpen());
}

}  // namespace
