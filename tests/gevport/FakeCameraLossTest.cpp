// Aravis's fake camera over a poor link, in a network namespace of the test's own: a firewall rule
// that drops datagrams at random, or the tests' relay that delays, duplicates and reorders them.
// The road opens and reads every value as over a perfect link, or fails naming the address once
// the request time is spent. Skipped where namespaces cannot be made.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "FakeCamera.h"
#include "LossTestSupport.h"
#include "LossyRelay.h"
#include "LxGenICam.h"
#include "LxGev.h"
#include "NetworkNamespace.h"
#include "PeerTestSupport.h"

namespace {
using GevTest::LinkLoss;

// Loss of the loopback's datagrams to and from the camera, as they arrive: a dropped datagram is
// not reported to its sender, as on a real network.
std::string DropRules(int percent) {
    const std::string drop = percent >= 100
                                 ? std::string(" drop\n")
                                 : " numgen random mod 100 < " + std::to_string(percent) + " drop\n";
    return "table inet lxloss {\n"
           "  chain in {\n"
           "    type filter hook input priority 0; policy accept;\n"
           "    udp dport 3956" +
           drop + "    udp sport 3956" + drop + "  }\n}\n";
}

class FakeCameraInNamespace : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!m_namespace.Enter(why))
            GTEST_SKIP() << why;
        bool skip = false;
        m_camera.reset(new GevTest::FakeCamera);
        if (!m_camera->Start(why, skip, true)) {
            if (skip)
                GTEST_SKIP() << why;
            FAIL() << why;
        }
    }
    void TearDown() override {
        m_camera.reset();  // before its namespace goes
        m_namespace.Leave();
    }

    static LxGevPortOptions Lossy(uint16_t devicePort = 3956, uint32_t requestMs = 5000) {
        LxGevPortOptions options;
        options.devicePort = devicePort;
        options.answerTimeoutMs = 30;
        options.requestTimeoutMs = requestMs;
        return options;
    }

    GevTest::NetworkNamespace m_namespace;
    std::unique_ptr<GevTest::FakeCamera> m_camera;
};

struct LinkCase {
    const char* name;
    int dropPercent;  // by the firewall, each way
    bool relay;       // through the relay, with this loss
    LinkLoss loss;
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.name;
}

const LinkCase kLinkCases[] = {
    {"a firewall drops a fifth each way", 20, false, {}},
    {"a relay delays, duplicates and reorders", 0, true, LinkLoss::Both(0.1, 10, 0.2, 20, 5)},
};

class FakeCameraOverAPoorLink : public FakeCameraInNamespace,
                                public ::testing::WithParamInterface<LinkCase> {};

TEST_P(FakeCameraOverAPoorLink, EveryValueIsAsOverAPerfectOne) {
    const LinkCase& c = GetParam();
    std::map<std::string, std::string> perfect;
    {
        LxGevDevice device;
        ASSERT_TRUE(device.Open("127.0.0.1", LxGevAccess::Control, Lossy()).IsOK());
        perfect = GevTest::ReadableValues(*device.GetParameters());
    }
    ASSERT_EQ(perfect.at("DeviceVendorName"), "Aravis");

    std::unique_ptr<GevTest::LossyRelay> relay;
    if (c.relay) {
        relay.reset(new GevTest::LossyRelay(INADDR_LOOPBACK, 3956, c.loss));
        ASSERT_TRUE(relay->IsOpen());
    }
    if (c.dropPercent) {
        ASSERT_TRUE(m_namespace.Firewall(DropRules(c.dropPercent)));
    }
    LxGevDevice device;
    const LxResult opened =
        device.Open("127.0.0.1", LxGevAccess::Control, Lossy(relay ? relay->Port() : 3956));
    ASSERT_TRUE(opened.IsOK()) << opened.GetDescription().GetAscii();
    EXPECT_EQ(GevTest::ReadableValues(*device.GetParameters()), perfect);
    const LxResult written = device.GetParameters()->SetIntegerValue("Width", 256);
    EXPECT_TRUE(written.IsOK()) << written.GetDescription().GetAscii();
    int64_t width = 0;
    device.GetNodeMap()->_Ptr->InvalidateNodes();
    EXPECT_TRUE(device.GetParameters()->GetIntegerValue("Width", width).IsOK());
    EXPECT_EQ(width, 256);
    EXPECT_TRUE(device.Close().IsOK());
}

INSTANTIATE_TEST_SUITE_P(Cases, FakeCameraOverAPoorLink, ::testing::ValuesIn(kLinkCases),
                         GevTest::NamedAfterCase());

// Everything lost: the road fails once the request time is spent, naming the address.
TEST_F(FakeCameraInNamespace, ALinkThatLosesEverythingTimesOut) {
    ASSERT_TRUE(m_namespace.Firewall(DropRules(100)));
    LxGevDevice device;
    const auto start = std::chrono::steady_clock::now();
    const LxResult opened = device.Open("127.0.0.1", LxGevAccess::Control, Lossy(3956, 300));
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(opened.GetCode(), LxGevResultCode::TIMEOUT);
    const std::string text = opened.GetDescription().str();
    EXPECT_EQ(text.find("No answer from 127.0.0.1 to READREG of 0x00000934 ("), 0u) << text;
    EXPECT_NE(text.find(" attempts in 300 ms)"), std::string::npos) << text;
    EXPECT_LT(spent, std::chrono::milliseconds(800));
    EXPECT_FALSE(device.IsOpen());
}

}  // namespace
