// LxAcquisition on devices without a stream, and without a device: what it refuses and why, and
// the statistics' own arithmetic and JSON form.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "LxDevices.h"
#include "LxGenICam.h"
#include "SimulatedCamera.h"

namespace {

struct NoStreamCase {
    const char* name;
    LxDeviceSource source;
    const char* why;  // the whole refusal
};

void PrintTo(const NoStreamCase& c, std::ostream* os) {
    *os << c.name;
}

class AcquisitionNoStreamTest : public testing::TestWithParam<NoStreamCase> {};

TEST_P(AcquisitionNoStreamTest, IsRefusedWithTheReason) {
    const NoStreamCase& c = GetParam();
    LxDevice device;
    ASSERT_TRUE(device.Open(c.source).IsOK());
    LxAcquisition acquisition;
    const LxResult result = acquisition.Open(device);
    EXPECT_EQ(result.GetCode(), LxResultCode::NOT_SUPPORTED);
    EXPECT_EQ(result.GetDescription().str(), c.why);
    const LxResult asked = LxAcquisition::Supports(device);
    EXPECT_EQ(asked.GetCode(), LxResultCode::NOT_SUPPORTED);
    EXPECT_EQ(asked.GetDescription().str(), c.why);
    EXPECT_FALSE(acquisition.IsOpen());
    EXPECT_EQ(acquisition.GetName().str(), "");
    // The device is as it was.
    int64_t width = 0;
    EXPECT_TRUE(device.GetParameters()->GetIntegerValue("Width", width).IsOK());
}

const NoStreamCase kNoStreamCases[] = {
    {"SoftwareCamera", LxDeviceSource::SoftwareCamera(),
     "cannot acquire images from the software camera: it simulates the features of a camera, not its "
     "sensor, and has no image stream"},
    {"Description", LxDeviceSource::Description(LX_SOURCE_DIR "/tests/tool/Camera.xml"),
     "cannot acquire images from the description " LX_SOURCE_DIR
     "/tests/tool/Camera.xml: a description over memory has registers but no image stream"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, AcquisitionNoStreamTest, testing::ValuesIn(kNoStreamCases),
                         [](const testing::TestParamInfo<NoStreamCase>& info) { return info.param.name; });

TEST(AcquisitionNoStreamTest, CameraLinkCameraHasItsImagesElsewhere) {
    CameraLinkTest::SimulatedCamera camera;
    CameraLinkTest::SetUpStandardDevice(camera, 1024, 1024);
    std::ifstream in(LX_SOURCE_DIR "/tests/tool/SerialCamera.xml", std::ios::binary);
    CameraLinkTest::ServeDescription(camera, std::string(std::istreambuf_iterator<char>(in), {}));
    LxDevice device;
    ASSERT_TRUE(device.Open(LxDeviceSource::CameraLink(camera.Path())).IsOK());
    LxAcquisition acquisition;
    const LxResult result = acquisition.Open(device);
    EXPECT_EQ(result.GetCode(), LxResultCode::NOT_SUPPORTED);
    EXPECT_NE(result.GetDescription().str().find("through a frame grabber"), std::string::npos)
        << result.GetDescription().str();
}

// Every operation of an acquisition that is not open, before and after a device was there.
TEST(AcquisitionStateTest, NotOpenRefusesAndClosesQuietly) {
    LxAcquisition acquisition;
    LxDevice closed;
    EXPECT_EQ(acquisition.Open(closed).GetCode(), LxResultCode::STATE_ERROR);
    EXPECT_EQ(LxAcquisition::Supports(closed).GetCode(), LxResultCode::STATE_ERROR);
    EXPECT_EQ(acquisition.Start().GetCode(), LxResultCode::STATE_ERROR);
    std::shared_ptr<LxFrame> frame;
    EXPECT_EQ(acquisition.Grab(frame, 0).GetCode(), LxResultCode::STATE_ERROR);
    EXPECT_EQ(frame, nullptr);
    EXPECT_TRUE(acquisition.Stop().IsOK());
    EXPECT_TRUE(acquisition.Close().IsOK());
    acquisition.Interrupt();
    EXPECT_FALSE(acquisition.IsStarted());
    EXPECT_EQ(acquisition.GetTimestampFrequency(), 0u);
    const LxAcquisitionStatistics statistics = acquisition.GetStatistics();
    EXPECT_EQ(statistics.framesComplete, 0u);
    EXPECT_EQ(statistics.seconds, 0.0);
}

TEST(AcquisitionStatisticsTest, AveragesAndJson) {
    LxAcquisitionStatistics statistics;
    EXPECT_EQ(statistics.AverageFramesPerSecond(), 0.0) << "no run, no rate";
    EXPECT_EQ(statistics.AverageMibPerSecond(), 0.0);
    statistics.framesComplete = 7;
    statistics.framesIncomplete = 3;
    statistics.framesLost = 2;
    statistics.packetsReceived = 1234;
    statistics.resendRequests = 5;
    statistics.bytes = 5u << 20;
    statistics.framesPerSecond = 9.5;
    statistics.seconds = 2.0;
    EXPECT_DOUBLE_EQ(statistics.AverageFramesPerSecond(), 5.0) << "incomplete frames count as frames";
    EXPECT_DOUBLE_EQ(statistics.AverageMibPerSecond(), 2.5);

    const nlohmann::json json = nlohmann::json::parse(statistics.ToJson().str());
    EXPECT_EQ(json.at("frames_complete"), 7);
    EXPECT_EQ(json.at("frames_incomplete"), 3);
    EXPECT_EQ(json.at("frames_lost"), 2);
    EXPECT_EQ(json.at("frames_dropped"), 0);
    EXPECT_EQ(json.at("packets_received"), 1234);
    EXPECT_EQ(json.at("packets_missing"), 0);
    EXPECT_EQ(json.at("packets_resent"), 0);
    EXPECT_EQ(json.at("resend_requests"), 5);
    EXPECT_EQ(json.at("bytes"), 5 << 20);
    EXPECT_EQ(json.at("frames_per_second"), 9.5);
    EXPECT_EQ(json.at("mib_per_second"), 0.0);
    EXPECT_EQ(json.at("seconds"), 2.0);
    EXPECT_EQ(json.at("average_frames_per_second"), 5.0);
    EXPECT_EQ(json.at("average_mib_per_second"), 2.5);
    EXPECT_EQ(json.size(), 14u);
}

}  // namespace
