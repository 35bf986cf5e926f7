// The port and the road over a link that loses, delays, duplicates and reorders datagrams: a relay
// of the tests' own on 127.0.0.1 in front of the scripted device. Commands are sent again with
// their request id within the request time-out, late and repeated acknowledges are ignored, and no
// value is ever wrong; once the request time is spent the command fails naming the address.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "GvcpPeer.h"
#include "LossTestSupport.h"
#include "LossyRelay.h"
#include "LxGenICam.h"
#include "LxGevDevice.h"
#include "LxResultCodes.h"
#include "PeerTestSupport.h"

namespace {
using Clock = std::chrono::steady_clock;
using GevTest::GvcpPeer;
using GevTest::IsReadOf;
using GevTest::IsWriteOf;
using GevTest::LinkLoss;
using GevTest::LossyRelay;
using GevTest::Text;
using Reply = GvcpPeer::Reply;

constexpr uint32_t kXmlAddress = 0x10000;
constexpr uint32_t kValues = 0x1F000;
constexpr int kValueCount = 24;
constexpr uint32_t kTarget = 0x100;

uint32_t ValueAt(int i) {
    return 0x1000 + 37 * static_cast<uint32_t>(i);
}

// A description of kValueCount integers with distinct values, and a vendor name.
std::string Description() {
    std::string features, nodes;
    for (int i = 0; i < kValueCount; ++i) {
        char node[512];
        std::snprintf(node, sizeof node,
                      "  <IntReg Name=\"Value%d\"><Address>0x%X</Address><Length>4</Length>"
                      "<AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign>"
                      "<Endianess>BigEndian</Endianess></IntReg>\n",
                      i, kValues + 4 * static_cast<uint32_t>(i));
        nodes += node;
        features += "<pFeature>Value" + std::to_string(i) + "</pFeature>";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<RegisterDescription ModelName=\"LossyCamera\" VendorName=\"Test\" StandardNameSpace=\"None\" "
           "SchemaMajorVersion=\"1\" SchemaMinorVersion=\"1\" SchemaSubMinorVersion=\"0\" MajorVersion=\"1\" "
           "MinorVersion=\"0\" SubMinorVersion=\"0\" xmlns=\"http://www.genicam.org/GenApi/Version_1_1\">\n"
           "  <Category Name=\"Root\"><pFeature>DeviceVendorName</pFeature>" +
           features +
           "</Category>\n"
           "  <StringReg Name=\"DeviceVendorName\"><Address>0x48</Address><Length>32</Length>"
           "<AccessMode>RO</AccessMode><pPort>Device</pPort></StringReg>\n" +
           nodes + "  <Port Name=\"Device\"/>\n</RegisterDescription>\n";
}

// A device with the description in its memory, its values set.
void Prepare(GvcpPeer& peer) {
    const std::string description = Description();
    peer.SetBytes(kXmlAddress, description.data(), description.size());
    char location[64];
    std::snprintf(location, sizeof location, "local:lossy.xml;%X;%zX", kXmlAddress, description.size());
    peer.SetBytes(0x0200, location, std::string(location).size());
    peer.SetBytes(0x0048, "LossyVendor", 11);
    for (int i = 0; i < kValueCount; ++i)
        peer.SetRegister(kValues + 4 * static_cast<uint32_t>(i), ValueAt(i));
}

LxGevPortOptions Through(const LossyRelay& relay, uint32_t answerMs = 40, uint32_t requestMs = 5000) {
    LxGevPortOptions options;
    options.devicePort = relay.Port();
    options.answerTimeoutMs = answerMs;
    options.requestTimeoutMs = requestMs;
    return options;
}

// Every sending of one request id is the same command: a retry is the command as it was.
void ExpectRetriesAlike(const GvcpPeer& peer) {
    std::map<uint16_t, std::pair<uint16_t, std::vector<uint8_t>>> first;
    for (const GvcpPeer::Command& command : peer.Received()) {
        auto found = first.emplace(command.requestId, std::make_pair(command.message, command.payload)).first;
        EXPECT_EQ(found->second.first, command.message) << "request id " << command.requestId;
        EXPECT_EQ(found->second.second, command.payload) << "request id " << command.requestId;
    }
}

struct LossCase {
    const char* name;
    LinkLoss loss;
    uint32_t answerMs;
};

void PrintTo(const LossCase& c, std::ostream* out) {
    *out << c.name;
}

LinkLoss LateAnswers() {
    LinkLoss loss;
    loss.toHost.delayMs = 25;  // beyond the answer time: every command is sent again
    return loss;
}

const LossCase kLossCases[] = {
    {"a fifth of the datagrams lost each way", LinkLoss::Both(0.2, 0, 0, 0, 7), 40},
    {"answers later than the answer time", LateAnswers(), 15},
    {"datagrams duplicated and reordered", LinkLoss::Both(0, 5, 0.3, 20, 11), 40},
    {"loss, delay, duplicates and reordering at once", LinkLoss::Both(0.2, 5, 0.2, 20, 13), 40},
};

class GevRoadUnderLoss : public ::testing::TestWithParam<LossCase> {};

// Opening (control, bootstrap, description), reading every value, writing one and closing.
TEST_P(GevRoadUnderLoss, EveryValueIsRight) {
    const LossCase& c = GetParam();
    GvcpPeer peer;
    Prepare(peer);
    LossyRelay relay(INADDR_LOOPBACK, peer.Port(), c.loss);
    ASSERT_TRUE(relay.IsOpen());
    LxGevDevice device;
    const LxResult opened = device.Open("127.0.0.1", LxGevAccess::Control, Through(relay, c.answerMs));
    ASSERT_TRUE(opened.IsOK()) << Text(opened);

    std::map<std::string, std::string> expected{{"DeviceVendorName", "LossyVendor"}};
    for (int i = 0; i < kValueCount; ++i)
        expected["Value" + std::to_string(i)] = std::to_string(ValueAt(i));
    EXPECT_EQ(GevTest::ReadableValues(*device.GetParameters()), expected);
    EXPECT_TRUE(device.GetParameters()->SetIntegerValue("Value3", 4242).IsOK());
    EXPECT_EQ(peer.Register(kValues + 12), 4242u);
    EXPECT_TRUE(device.GetPort()->CheckDevice().IsOK()) << Text(device.GetPort()->CheckDevice());

    // The release of control is sent again as well.
    EXPECT_TRUE(device.Close().IsOK());
    peer.WaitIdle();
    EXPECT_EQ(peer.Register(GvcpPeer::kPrivilege), 0u);
    ExpectRetriesAlike(peer);
    const LossyRelay::Counts counts = relay.GetCounts();
    EXPECT_GT(counts.dropped + counts.duplicated + (c.loss.toHost.delayMs ? 1 : 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, GevRoadUnderLoss, ::testing::ValuesIn(kLossCases), GevTest::NamedAfterCase());

// A device that lets the first sendings of every command go unanswered.
std::function<std::vector<Reply>(const GvcpPeer::Command&)> AnswerOnlySending(
    GvcpPeer& peer, int answered, std::map<uint16_t, int>& sendings) {
    return [&peer, answered, &sendings](const GvcpPeer::Command& command) {
        if (++sendings[command.requestId] < answered)
            return std::vector<Reply>{};
        return peer.Serve(command);
    };
}

TEST(GevPortRequestTime, SendingsLostWithinItDoNotSilenceTheDevice) {
    GvcpPeer peer;
    std::map<uint16_t, int> sendings;  // the peer's thread only, until it is idle
    peer.SetScript(AnswerOnlySending(peer, 6, sendings));
    LxGevPortOptions options = GevTest::Options(peer, 20, 0);
    options.requestTimeoutMs = 2000;
    LxGevPort port;
    const LxResult opened = port.Open("127.0.0.1", LxGevAccess::Monitor, options);
    ASSERT_TRUE(opened.IsOK()) << Text(opened);
    peer.SetRegister(kTarget, 77);
    for (int i = 0; i < 3; ++i) {
        uint32_t value = 0;
        const LxResult read = port.ReadRegister(kTarget, value);
        ASSERT_TRUE(read.IsOK()) << Text(read);
        EXPECT_EQ(value, 77u);
    }
    EXPECT_TRUE(port.CheckDevice().IsOK());
    peer.WaitIdle();
    for (const auto& sent : sendings)
        EXPECT_EQ(sent.second, 6) << "request id " << sent.first;
}

// Once the request time is spent the command fails, naming the address, and the device counts as
// one that stopped answering.
struct RequestTimeCase {
    const char* name;
    const char* environment;  // LXGENICAM_GEV_REQUEST_TIMEOUT_MS, or null for none
    uint32_t requestMs;       // LxGevPortOptions::requestTimeoutMs
    uint32_t attempts;
    const char* tries;  // how the time-out tells the sendings
    int spentMs;        // about as long as the command took
};

void PrintTo(const RequestTimeCase& c, std::ostream* out) {
    *out << c.name;
}

const RequestTimeCase kRequestTimeCases[] = {
    {"the option's time", nullptr, 300, 0, "(3 attempts in 300 ms)", 300},
    {"the environment's time", "250", 0, 0, "(3 attempts in 250 ms)", 250},
    {"the option before the environment", "250", 150, 0, "(2 attempts in 150 ms)", 150},
    {"an environment that is no number", "soon", 0, 2, "(2 attempts of 100 ms)", 200},
    {"fewer attempts than fit in the time", nullptr, 5000, 2, "(2 attempts of 100 ms)", 200},
};

class GevPortRequestTimeOut : public ::testing::TestWithParam<RequestTimeCase> {
protected:
    void TearDown() override { ::unsetenv("LXGENICAM_GEV_REQUEST_TIMEOUT_MS"); }
};

TEST_P(GevPortRequestTimeOut, FailsOnceSpent) {
    const RequestTimeCase& c = GetParam();
    if (c.environment)
        ::setenv("LXGENICAM_GEV_REQUEST_TIMEOUT_MS", c.environment, 1);
    GvcpPeer peer;
    peer.SetScript([&peer](const GvcpPeer::Command& command) {
        return IsReadOf(command, kTarget) ? std::vector<Reply>{} : peer.Serve(command);
    });
    LxGevPortOptions options = GevTest::Options(peer, 100, c.attempts);
    options.requestTimeoutMs = c.requestMs;
    LxGevPort port;
    ASSERT_TRUE(port.Open("127.0.0.1", LxGevAccess::Monitor, options).IsOK());
    uint32_t value = 0;
    const Clock::time_point start = Clock::now();
    const LxResult unanswered = port.ReadRegister(kTarget, value);
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(unanswered.GetCode(), LxGevResultCode::TIMEOUT);
    EXPECT_EQ(Text(unanswered),
              "No answer from " + GevTest::Device(peer) + " to READREG of 0x00000100 " + c.tries);
    EXPECT_GE(spent, c.spentMs);
    EXPECT_LT(spent, c.spentMs + 250);
    EXPECT_NE(Text(port.CheckDevice()).find("stopped answering"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, GevPortRequestTimeOut, ::testing::ValuesIn(kRequestTimeCases),
                         GevTest::NamedAfterCase());

// Some devices take only reads of the privilege register for heartbeats. A port kept busy by the
// application, with quick commands one after another or with one command sent again and again,
// still reads it within every heartbeat period.
struct BusyCase {
    const char* name;
    bool targetUnanswered;  // reads of kTarget go unanswered for a while
};

TEST(GevPortHeartbeat, GoesOnWhileThePortIsBusy) {
    const BusyCase cases[] = {{"commands one after another", false},
                              {"one command sent again and again", true}};
    constexpr uint32_t kHeartbeatMs = 600;  // a beat every 200 ms
    for (const BusyCase& c : cases) {
        SCOPED_TRACE(c.name);
        GvcpPeer peer;
        peer.SetRegister(GvcpPeer::kHeartbeat, kHeartbeatMs);
        std::atomic<bool> unanswered{false};
        peer.SetScript([&](const GvcpPeer::Command& command) {
            if (unanswered && IsReadOf(command, kTarget))
                return std::vector<Reply>{};
            return peer.Serve(command);
        });
        LxGevPortOptions options = GevTest::Options(peer, 50, 0);
        options.requestTimeoutMs = 1200;
        LxGevPort port;
        ASSERT_TRUE(port.Open("127.0.0.1", LxGevAccess::Control, options).IsOK());
        const Clock::time_point start = Clock::now();
        unanswered = c.targetUnanswered;
        uint32_t value = 0;
        while (Clock::now() - start < std::chrono::milliseconds(1000))
            port.ReadRegister(kTarget, value);
        const Clock::time_point end = Clock::now();
        port.Close();
        peer.WaitIdle();
        Clock::time_point last = start;
        for (const GvcpPeer::Command& command : peer.Received()) {
            if (!IsReadOf(command, GvcpPeer::kPrivilege) || command.at < start || command.at > end)
                continue;
            EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(command.at - last).count(), 300);
            last = command.at;
        }
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(end - last).count(), 300);
    }
}

// A release of control that is lost is sent again: the next application need not wait out the
// heartbeat time-out.
TEST(GevPortControl, ALostReleaseIsSentAgain) {
    GvcpPeer peer;
    std::atomic<int> releases{0};
    peer.SetScript([&](const GvcpPeer::Command& command) {
        const bool release =
            IsWriteOf(command, GvcpPeer::kPrivilege) && GevTest::Get32(command.payload.data() + 4) == 0;
        if (release && ++releases <= 2)
            return std::vector<Reply>{};
        return peer.Serve(command);
    });
    LxGevPort port;
    ASSERT_TRUE(port.Open("127.0.0.1", LxGevAccess::Control, GevTest::Options(peer, 50, 0)).IsOK());
    EXPECT_EQ(peer.Register(GvcpPeer::kPrivilege), 2u);
    EXPECT_TRUE(port.Close().IsOK());
    EXPECT_EQ(releases.load(), 3);
    EXPECT_EQ(peer.Register(GvcpPeer::kPrivilege), 0u);
}

}  // namespace
