// LxAcquisition on a GigE Vision camera, Aravis's fake camera on 127.0.0.1: frames and their
// statistics, one acquisition per device, the device closing it, and waits ended from elsewhere.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "FakeCameraFixture.h"
#include "LxDevices.h"
#include "LxGenICam.h"
#include "LxGev.h"

namespace {

class AcquisitionGevTest : public GevTest::WithFakeCamera {
protected:
    void SetUp() override {
        WithFakeCamera::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const LxResult opened = m_device.Open(LxDeviceSource::GigEVision("127.0.0.1"));
        ASSERT_TRUE(opened.IsOK()) << opened.GetDescription().str();
    }

    // The camera waits for a software trigger that never comes: a Grab waits for as long as it may.
    void WaitForTrigger() {
        LxGenParameterArray& parameters = *m_device.GetParameters();
        ASSERT_TRUE(parameters.SetEnumValue("TriggerMode", "On").IsOK());
        ASSERT_TRUE(parameters.SetEnumValue("TriggerSource", "Software").IsOK());
    }

    LxDevice m_device;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(AcquisitionGevTest, FramesAndWhatWasCounted) {
    EXPECT_TRUE(LxAcquisition::Supports(m_device).IsOK());
    LxAcquisition acquisition;
    const LxResult opened = acquisition.Open(m_device);
    ASSERT_TRUE(opened.IsOK()) << opened.GetDescription().str();
    EXPECT_EQ(acquisition.GetName().str(), "stream of the GigE Vision device 127.0.0.1");
    EXPECT_FALSE(acquisition.IsStarted());
    ASSERT_TRUE(acquisition.Start().IsOK());
    EXPECT_TRUE(acquisition.IsStarted());
    std::shared_ptr<LxFrame> frames[3];
    for (std::shared_ptr<LxFrame>& frame : frames) {
        const LxResult grabbed = acquisition.Grab(frame, 2000);
        ASSERT_TRUE(grabbed.IsOK()) << grabbed.GetDescription().str();
        EXPECT_TRUE(frame->IsComplete());
        EXPECT_EQ(frame->width, 512u);
        EXPECT_EQ(frame->height, 512u);
        EXPECT_EQ(frame->PixelFormatName().str(), "Mono8");
    }
    EXPECT_EQ(frames[2]->frameId, frames[0]->frameId + 2);
    ASSERT_TRUE(acquisition.Stop().IsOK());
    EXPECT_FALSE(acquisition.IsStarted());
    const LxAcquisitionStatistics running = acquisition.GetStatistics();
    EXPECT_GE(running.framesComplete, 3u);
    EXPECT_GT(running.packetsReceived, 3u);
    EXPECT_GE(running.bytes, 3u * 512 * 512);
    EXPECT_GT(running.seconds, 0.0);
    EXPECT_GT(running.AverageFramesPerSecond(), 0.0);
    // Stopped, the time stands still.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(acquisition.GetStatistics().seconds, running.seconds);

    ASSERT_TRUE(acquisition.Close().IsOK());
    EXPECT_FALSE(acquisition.IsOpen());
    EXPECT_GE(acquisition.GetStatistics().framesComplete, running.framesComplete)
        << "the counts stay after Close";
    std::shared_ptr<LxFrame> after;
    EXPECT_EQ(acquisition.Grab(after, 0).GetCode(), LxResultCode::STATE_ERROR);
    // The camera's channel is closed and its acquisition unlocked.
    uint32_t port = 1;
    EXPECT_TRUE(m_device.GetGevPort()->ReadRegister(0x0D00, port).IsOK());
    EXPECT_EQ(port, 0u);
    // Frames stay the application's.
    EXPECT_EQ(frames[0]->Size(), 512u * 512u);
}

TEST_F(AcquisitionGevTest, OnePerDevice) {
    LxAcquisition first, second;
    ASSERT_TRUE(first.Open(m_device).IsOK());
    const LxResult refused = second.Open(m_device);
    EXPECT_EQ(refused.GetCode(), LxResultCode::STATE_ERROR);
    EXPECT_EQ(
        refused.GetDescription().str(),
        "cannot acquire images from the GigE Vision device 127.0.0.1: it has an acquisition open already");
    EXPECT_EQ(first.Open(m_device).GetCode(), LxResultCode::STATE_ERROR);
    ASSERT_TRUE(first.Close().IsOK());
    const LxResult reopened = second.Open(m_device);
    EXPECT_TRUE(reopened.IsOK()) << reopened.GetDescription().str();
}

// The device's Close, or its end, takes the acquisition down first: the stream stopped, the
// control released, the frames held still readable, the acquisition closed without a device.
TEST_F(AcquisitionGevTest, TheDeviceClosesItFirst) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed");
        auto device = std::make_unique<LxDevice>();
        ASSERT_TRUE(m_device.Close().IsOK());
        ASSERT_TRUE(device->Open(LxDeviceSource::GigEVision("127.0.0.1")).IsOK());
        LxAcquisition acquisition;
        ASSERT_TRUE(acquisition.Open(*device).IsOK());
        ASSERT_TRUE(acquisition.Start().IsOK());
        std::shared_ptr<LxFrame> frame;
        ASSERT_TRUE(acquisition.Grab(frame, 2000).IsOK());
        if (destroy)
            device.reset();
        else
            EXPECT_TRUE(device->Close().IsOK());
        EXPECT_FALSE(acquisition.IsOpen());
        EXPECT_FALSE(acquisition.IsStarted());
        EXPECT_EQ(frame->Data()[1], (frame->Data()[0] + 1) % 255) << "the pattern, still there";
        EXPECT_TRUE(acquisition.Close().IsOK());
        // Another application may take the camera: it was let go of.
        LxGevPort other;
        EXPECT_TRUE(other.Open("127.0.0.1", LxGevAccess::Control).IsOK());
        other.Close();
    }
}

// Grab waiting on another thread: Interrupt ends the wait until the next Start, and Close ends
// it for good, without waiting for the grab's time-out either time.
TEST_F(AcquisitionGevTest, WaitsEndedFromAnotherThread) {
    WaitForTrigger();
    LxAcquisition acquisition;
    ASSERT_TRUE(acquisition.Open(m_device).IsOK());
    ASSERT_TRUE(acquisition.Start().IsOK());
    const auto grab = [&acquisition] {
        std::shared_ptr<LxFrame> frame;
        return acquisition.Grab(frame, 20000).GetCode();
    };
    auto start = std::chrono::steady_clock::now();
    std::future<int32_t> waiting = std::async(std::launch::async, grab);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    acquisition.Interrupt();
    EXPECT_EQ(waiting.get(), LxGevStreamResultCode::ABORTED);
    EXPECT_LT(SecondsSince(start), 5.0);
    EXPECT_EQ(grab(), LxGevStreamResultCode::ABORTED) << "until the next Start";
    ASSERT_TRUE(acquisition.Stop().IsOK());
    ASSERT_TRUE(acquisition.Start().IsOK());
    std::shared_ptr<LxFrame> frame;
    EXPECT_EQ(acquisition.Grab(frame, 50).GetCode(), LxGevResultCode::TIMEOUT) << "waits again";

    start = std::chrono::steady_clock::now();
    waiting = std::async(std::launch::async, grab);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(acquisition.Close().IsOK());
    const int32_t ended = waiting.get();
    EXPECT_TRUE(ended == LxGevStreamResultCode::ABORTED || ended == LxResultCode::STATE_ERROR) << ended;
    EXPECT_LT(SecondsSince(start), 5.0);
}

}  // namespace
