// The port, discovery and the road against Aravis's fake camera on 127.0.0.1, an independent
// implementation of the device side.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FakeCamera.h"
#include "GvcpChannel.h"
#include "LxGenICam.h"
#include "LxGev.h"
#include "NodeAnswer.h"

namespace {

class FakeCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        bool skip = false;
        if (!camera.Start(why, skip)) {
            if (skip)
                GTEST_SKIP() << why;
            FAIL() << why;
        }
    }

    static LxGevPortOptions Fast() {
        LxGevPortOptions options;
        options.answerTimeoutMs = 100;
        options.attempts = 2;
        return options;
    }

    GevTest::FakeCamera camera;
};

TEST_F(FakeCameraTest, DiscoveryFindsIt) {
    LxGevDeviceInfo info;
    const LxResult result = LxGevDiscovery::DiscoverAddress("127.0.0.1", info, 1000);
    ASSERT_TRUE(result.IsOK()) << result.GetDescription().GetAscii();
    EXPECT_EQ(info.address, "127.0.0.1");
    EXPECT_EQ(info.vendorName, "Aravis");
    EXPECT_EQ(info.modelName, "Fake");
    EXPECT_EQ(info.serialNumber, camera.Serial().c_str());
    EXPECT_EQ(info.macAddress.GetLength(), 17u);
}

// The GigE Vision port's single reads and writes, without its stacked reads.
class OneAtATime : public GenApi::IPort {
public:
    explicit OneAtATime(LxGevPort& port) : m_port(port) {}
    GenApi::EAccessMode GetAccessMode() const override { return m_port.GetAccessMode(); }
    void Read(void* buffer, int64_t address, int64_t length) override {
        m_port.Read(buffer, address, length);
    }
    void Write(const void* buffer, int64_t address, int64_t length) override {
        m_port.Write(buffer, address, length);
    }

private:
    LxGevPort& m_port;
};

// Every node answers the same read ahead in stacked reads as read one register at a time.
TEST_F(FakeCameraTest, ValuesReadAheadAreThoseReadOneAtATime) {
    LxGevDevice device;
    const LxResult opened = device.Open("127.0.0.1", LxGevAccess::Control, Fast());
    ASSERT_TRUE(opened.IsOK()) << opened.GetDescription().GetAscii();
    OneAtATime plain(*device.GetPort());
    LxGenICamLib::NodeMapFactory factory;
    std::unique_ptr<GenApi::CNodeMapRef> alone(
        factory.CreateURL(device.GetXMLLocation().str(), &plain, true));
    ASSERT_TRUE(alone);
    GenApi::node_vector batched, single;
    device.GetNodeMap()->_Ptr->GetNodes(batched);
    alone->_Ptr->GetNodes(single);
    ASSERT_EQ(batched.size(), single.size());
    std::vector<std::string> expected;
    for (GenApi::INode* node : single)
        expected.push_back(LxTest::NodeAnswer(node));
    GenApi::CReadBatch batch(device.GetNodeMap()->_Ptr, batched);
    for (size_t i = 0; i < batched.size(); ++i)
        EXPECT_EQ(LxTest::NodeAnswer(batched[i]), expected[i]) << batched[i]->GetName();
}

TEST_F(FakeCameraTest, TheRoadToItsParameters) {
    LxGevDevice device;
    const LxResult opened = device.Open("127.0.0.1");
    ASSERT_TRUE(opened.IsOK()) << opened.GetDescription().GetAscii();
    EXPECT_EQ(device.GetXMLLocation().str().compare(0, 6, "Local:"), 0) << device.GetXMLLocation().GetAscii();
    LxGenParameterArray& parameters = *device.GetParameters();
    LxString vendor;
    EXPECT_TRUE(parameters.GetStringValue("DeviceVendorName", vendor).IsOK());
    EXPECT_EQ(vendor, "Aravis");

    int64_t width = 0, min = 0, max = 0;
    ASSERT_TRUE(parameters.GetIntegerRange("Width", min, max).IsOK());
    const int64_t wanted = min + (max - min) / 2 / 16 * 16;
    const LxResult written = parameters.SetIntegerValue("Width", wanted);
    EXPECT_TRUE(written.IsOK()) << written.GetDescription().GetAscii();
    EXPECT_TRUE(parameters.GetIntegerValue("Width", width).IsOK());
    EXPECT_EQ(width, wanted);
    // The camera has it, not only the node map: a second device object reads it back.
    LxGevDevice monitor;
    ASSERT_TRUE(monitor.Open("127.0.0.1", LxGevAccess::Monitor).IsOK());
    EXPECT_TRUE(monitor.GetParameters()->GetIntegerValue("Width", width).IsOK());
    EXPECT_EQ(width, wanted);
    EXPECT_FALSE(monitor.GetParameters()->SetIntegerValue("Width", min).IsOK());
    EXPECT_EQ(device.Close().GetCode(), 0);
}

TEST_F(FakeCameraTest, ASecondPortIsRefusedControl) {
    LxGevPortOptions options = Fast();
    options.heartbeatTimeoutMs = 600;  // which the second port waits out before asking again
    LxGevPort first, second;
    ASSERT_TRUE(first.Open("127.0.0.1", LxGevAccess::Control, options).IsOK());
    const LxResult refused = second.Open("127.0.0.1", LxGevAccess::Control, Fast());
    EXPECT_EQ(refused.GetCode(), LxGevResultCode::ACCESS_DENIED) << refused.GetDescription().GetAscii();
    EXPECT_NE(refused.GetDescription().str().find("controlled by another application"), std::string::npos);
    ASSERT_TRUE(second.Open("127.0.0.1", LxGevAccess::Monitor, Fast()).IsOK());
    uint32_t privilege = 0;
    EXPECT_TRUE(second.ReadRegister(0x0A00, privilege).IsOK());
    EXPECT_NE(privilege, 0u);
    second.Close();

    EXPECT_TRUE(first.Close().IsOK());
    EXPECT_TRUE(second.Open("127.0.0.1", LxGevAccess::Control, Fast()).IsOK());
}

TEST_F(FakeCameraTest, TheHeartbeatKeepsControl) {
    LxGevPortOptions options = Fast();
    options.heartbeatTimeoutMs = 600;
    LxGevPort first, second;
    ASSERT_TRUE(first.Open("127.0.0.1", LxGevAccess::Control, options).IsOK());
    EXPECT_EQ(first.GetHeartbeatTimeout(), 600u);
    // Two and a half time-outs without a command of the owner: only its heartbeat keeps control.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(second.Open("127.0.0.1", LxGevAccess::Control, Fast()).GetCode(),
              LxGevResultCode::ACCESS_DENIED);
}

// An application that took control and died without releasing it: the camera lets go of it after
// its heartbeat time-out, which the port waits out instead of keeping it alive by asking.
TEST_F(FakeCameraTest, ControlOfAHolderThatDiedIsTaken) {
    LxGevPortLib::GvcpChannel holder;
    ASSERT_TRUE(holder.Open(0x7F000001, LxGevPortLib::Gvcp::kDevicePort).IsOK());
    const uint32_t addresses[] = {0x0A00, 0x0938};
    const uint32_t values[] = {2, 1000};  // control, and a heartbeat time-out of a second
    for (size_t i = 0; i < 2; ++i) {
        std::vector<uint8_t> command =
            LxGevPortLib::Gvcp::WriteRegistersCommand(0, &addresses[i], &values[i], 1);
        LxGevPortLib::Gvcp::Ack ack;
        ASSERT_TRUE(
            holder.Transact(command, {LxGevPortLib::Gvcp::WRITEREG_CMD, addresses[i], 1}, 0, ack).IsOK());
        ASSERT_EQ(ack.status, 0);
    }
    holder.Close();  // gone, without a heartbeat or a release

    LxGevPort port;
    const LxResult opened = port.Open("127.0.0.1", LxGevAccess::Control, Fast());
    EXPECT_TRUE(opened.IsOK()) << opened.GetDescription().GetAscii();
    EXPECT_EQ(port.GetHeartbeatTimeout(), 1000u);
}

TEST_F(FakeCameraTest, ACameraThatDiesGivesATimeout) {
    LxGevDevice device;
    ASSERT_TRUE(device.Open("127.0.0.1", LxGevAccess::Control, Fast()).IsOK());
    camera.Kill();
    uint32_t value = 0;
    const LxResult lost = device.GetPort()->ReadRegister(0x0A00, value);
    EXPECT_EQ(lost.GetCode(), LxGevResultCode::TIMEOUT);
    EXPECT_EQ(lost.GetDescription(),
              "No answer from 127.0.0.1 to READREG of 0x00000A00 (2 attempts of 100 ms)");
    // Through the parameters too, and the close still ends.
    LxGenInteger* width = device.GetParameters()->GetInteger("Width");
    ASSERT_NE(width, nullptr);
    const LxResult failed = width->SetValue(64);
    EXPECT_EQ(failed.GetCode(), LxResultCode::GENAPI_EXCEPTION);
    EXPECT_NE(failed.GetDescription().str().find("No answer from 127.0.0.1 to "), std::string::npos)
        << failed.GetDescription().GetAscii();
    EXPECT_EQ(device.Close().GetCode(), LxGevResultCode::TIMEOUT);
    EXPECT_FALSE(device.GetPort()->IsOpen());
}

}  // namespace
