// LxDevice on a GigE Vision camera: Aravis's fake camera on 127.0.0.1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeCameraFixture.h"
#include "LxDevices.h"
#include "LxGenICam.h"
#include "LxGev.h"

namespace {

// Options that ask for control once and soon give up: the fake camera ignores a request for
// control that it cannot grant.
LxGevPortOptions Impatient() {
    LxGevPortOptions options;
    options.controlWaitLimitMs = 0;
    options.answerTimeoutMs = 100;
    options.attempts = 1;
    return options;
}

// Another application's view: a port that asks for control.
LxResult TakeControl() {
    LxGevPort port;
    const LxResult result = port.Open("127.0.0.1", LxGevAccess::Control, Impatient());
    port.Close();
    return result;
}

using DeviceGevCameraTest = GevTest::WithFakeCamera;

TEST_F(DeviceGevCameraTest, OpensTheCameraAndReleasesItsControl) {
    LxDevice device;
    const LxResult opened = device.Open(LxDeviceSource::GigEVision("127.0.0.1"));
    ASSERT_TRUE(opened.IsOK()) << opened.GetDescription().str();
    EXPECT_EQ(device.GetKind(), LxDeviceKind::GigEVision);
    EXPECT_EQ(device.GetName().str(), "GigE Vision device 127.0.0.1");
    ASSERT_NE(device.GetGevDevice(), nullptr);
    EXPECT_EQ(device.GetGevPort(), device.GetGevDevice()->GetPort());
    EXPECT_EQ(device.GetPort(), static_cast<GenApi::IPort*>(device.GetGevPort()));
    EXPECT_EQ(device.GetParameters(), device.GetGevDevice()->GetParameters());
    EXPECT_EQ(device.GetNodeMap(), device.GetGevDevice()->GetNodeMap()->_Ptr);
    LxString vendor;
    ASSERT_TRUE(device.GetParameters()->GetStringValue("DeviceVendorName", vendor).IsOK());
    EXPECT_EQ(vendor.str(), "Aravis");
    EXPECT_TRUE(device.CheckUsable().IsOK());
    EXPECT_TRUE(device.TakeTransferError().IsOK());

    // The description as the camera gives it, from the location it names.
    std::vector<uint8_t> bytes;
    const LxResult described = device.GetDescription(bytes);
    ASSERT_TRUE(described.IsOK()) << described.GetDescription().str();
    const std::string start(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 5));
    EXPECT_TRUE(start == "<?xml" || start.compare(0, 2, "PK") == 0) << start;

    // The device holds control while open, and gives it up on Close.
    EXPECT_EQ(TakeControl().GetCode(), LxGevResultCode::ACCESS_DENIED);
    EXPECT_TRUE(device.Close().IsOK());
    EXPECT_TRUE(device.Close().IsOK());
    EXPECT_EQ(device.GetGevDevice(), nullptr);
    EXPECT_EQ(device.GetGevPort(), nullptr);
    EXPECT_TRUE(TakeControl().IsOK());

    // So does a device destroyed while open.
    {
        LxDevice held;
        ASSERT_TRUE(held.Open(LxDeviceSource::GigEVision("127.0.0.1")).IsOK());
    }
    EXPECT_TRUE(TakeControl().IsOK());

    // A camera held by another is refused with the port's reason.
    LxGevPort other;
    ASSERT_TRUE(other.Open("127.0.0.1", LxGevAccess::Control).IsOK());
    const LxResult refused =
        device.Open(LxDeviceSource::GigEVision("127.0.0.1", LxGevAccess::Control, Impatient()));
    EXPECT_EQ(refused.GetCode(), LxGevResultCode::ACCESS_DENIED);
    EXPECT_EQ(refused.GetDescription().str().rfind("cannot open the GigE Vision device 127.0.0.1: ", 0), 0u)
        << refused.GetDescription().str();
    // Monitoring needs no control.
    const LxResult monitored = device.Open(LxDeviceSource::GigEVision("127.0.0.1", LxGevAccess::Monitor));
    EXPECT_TRUE(monitored.IsOK()) << monitored.GetDescription().str();
    other.Close();
}

// Holds the place of the fake camera with no camera in it: nothing answers on 127.0.0.1.
// The description is kept as Open retrieved it: showing it asks the camera nothing more, so it
// comes whole even from a camera that is gone since.
TEST_F(DeviceGevCameraTest, TheDescriptionComesAsOpenRetrievedIt) {
    LxDevice device;
    ASSERT_TRUE(device.Open(LxDeviceSource::GigEVision("127.0.0.1")).IsOK());
    std::vector<uint8_t> first;
    ASSERT_TRUE(device.GetDescription(first).IsOK());
    ASSERT_GT(first.size(), 100u);
    m_camera.Kill();
    std::vector<uint8_t> again;
    const LxResult described = device.GetDescription(again);
    ASSERT_TRUE(described.IsOK()) << described.GetDescription().str();
    EXPECT_EQ(again, first);
    device.Close();
    EXPECT_EQ(device.GetGevDevice(), nullptr);
    LxGevDevice closed;
    EXPECT_EQ(closed.GetDescription(again).GetCode(), LxResultCode::STATE_ERROR);
}

TEST(DeviceGevTest, NoCameraAtTheAddress) {
    GevTest::FakeCamera emptyPlace;
    std::string why;
    if (!emptyPlace.Reserve(why))
        GTEST_SKIP() << why;
    LxGevPortOptions options;
    options.answerTimeoutMs = 100;
    options.attempts = 1;
    LxDevice device;
    const LxResult result =
        device.Open(LxDeviceSource::GigEVision("127.0.0.1", LxGevAccess::Control, options));
    EXPECT_EQ(result.GetCode(), LxGevResultCode::TIMEOUT);
    EXPECT_EQ(result.GetDescription().str().rfind("cannot open the GigE Vision device 127.0.0.1: ", 0), 0u)
        << result.GetDescription().str();
    EXPECT_FALSE(device.IsOpen());
}

}  // namespace
