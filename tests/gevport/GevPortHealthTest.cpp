// The port when its device goes away, comes back, restarts or is taken over: what it refuses at
// once, what brings it back, and when it knows its control lost.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "GvcpPeer.h"
#include "LxGevPort.h"
#include "LxResultCodes.h"
#include "PeerTestSupport.h"

namespace {
using GevTest::Beats;
using GevTest::Device;
using GevTest::GvcpPeer;
using GevTest::IsReadOf;
using GevTest::IsWriteOf;
using GevTest::Options;
using GevTest::Text;
using Reply = GvcpPeer::Reply;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kTarget = 0x100;
// The peer's heartbeat time-out: a beat every 333 ms, and room for a slow machine's pauses.
constexpr uint32_t kHeartbeatMs = 1000;

size_t ReadsOf(const GvcpPeer& peer, uint32_t address) {
    size_t reads = 0;
    for (const GvcpPeer::Command& command : peer.Received())
        reads += IsReadOf(command, address);
    return reads;
}

// Asks the port until its state is no longer the one given (or two seconds passed); the last answer.
LxResult CheckUntilNot(LxGevPort& port, const std::function<bool(const LxResult&)>& still) {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    LxResult state = port.CheckDevice();
    while (still(state) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        state = port.CheckDevice();
    }
    return state;
}

bool StoppedAnswering(const LxResult& state) {
    return Text(state).find("stopped answering") != std::string::npos;
}

// A device that leaves one register unanswered, then everything, then answers again.
enum class Silence { None, Target, All };

struct SilenceCase {
    const char* name;
    LxGevAccess access;
    int allSilentMs;  // after the unanswered read, nothing is answered for that long
    int32_t code;     // of a read once the device answers again (and a heartbeat could reach it)
    const char* text;
};

void PrintTo(const SilenceCase& c, std::ostream* out) {
    *out << c.name;
}

const SilenceCase kSilenceCases[] = {
    {"a monitoring port stays refused until reopened", LxGevAccess::Monitor, 0, LxGevResultCode::TIMEOUT,
     "stopped answering: No answer"},
    {"control comes back with an answered heartbeat", LxGevAccess::Control, 0, LxResultCode::OK, ""},
    {"control is lost when the silence outlasts the heartbeat time-out", LxGevAccess::Control, 1300,
     LxGevResultCode::CONTROL_LOST, "answered nothing for"},
};

class GevPortSilence : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(GevPortSilence, WhatFollowsAnUnansweredCommand) {
    const SilenceCase& c = GetParam();
    GvcpPeer peer;
    peer.SetRegister(GvcpPeer::kHeartbeat, kHeartbeatMs);
    std::atomic<Silence> silence{Silence::None};
    peer.SetScript([&](const GvcpPeer::Command& command) {
        if (silence == Silence::All || (silence == Silence::Target && IsReadOf(command, kTarget)))
            return std::vector<Reply>{};
        return peer.Serve(command);
    });
    LxGevPort port;
    ASSERT_TRUE(port.Open("127.0.0.1", c.access, Options(peer)).IsOK());

    silence = Silence::Target;
    uint32_t value = 0;
    const LxResult unanswered = port.ReadRegister(kTarget, value);
    ASSERT_EQ(unanswered.GetCode(), LxGevResultCode::TIMEOUT) << Text(unanswered);
    silence = Silence::All;
    // What follows fails at once, without a word to the device.
    const size_t sent = ReadsOf(peer, kTarget);
    const LxResult refused = port.ReadRegister(kTarget, value);
    EXPECT_EQ(refused.GetCode(), LxGevResultCode::TIMEOUT);
    EXPECT_EQ(Text(refused).find(Device(peer) + " stopped answering: " + Text(unanswered)), 0u)
        << Text(refused);
    EXPECT_EQ(ReadsOf(peer, kTarget), sent);
    EXPECT_EQ(port.CheckDevice().GetCode(), LxGevResultCode::TIMEOUT);

    std::this_thread::sleep_for(std::chrono::milliseconds(c.allSilentMs));
    silence = Silence::None;
    if (c.access == LxGevAccess::Monitor)
        std::this_thread::sleep_for(
            std::chrono::milliseconds(2 * kHeartbeatMs / 3));  // no heartbeat to wait for
    else
        CheckUntilNot(port, StoppedAnswering);
    const LxResult after = port.ReadRegister(kTarget, value);
    EXPECT_EQ(after.GetCode(), c.code) << Text(after);
    EXPECT_NE(Text(after).find(c.text), std::string::npos) << Text(after);
    if (c.access == LxGevAccess::Monitor) {
        port.Close();
        ASSERT_TRUE(port.Open("127.0.0.1", c.access, Options(peer)).IsOK());
        EXPECT_TRUE(port.ReadRegister(kTarget, value).IsOK());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GevPortSilence, ::testing::ValuesIn(kSilenceCases),
                         GevTest::NamedAfterCase());

// Control lost while the device answers.
struct LossCase {
    const char* name;
    // What happens to the device; delayed makes it answer the next read of kTarget late.
    std::function<void(GvcpPeer&, std::atomic<bool>& delayed)> event;
    std::function<LxResult(LxGevPort&)> request;  // the first request after it
    uint16_t status;                              // the second code of the loss
    const char* text;
};

void PrintTo(const LossCase& c, std::ostream* out) {
    *out << c.name;
}

LxResult ReadTarget(LxGevPort& port) {
    uint32_t value = 0;
    return port.ReadRegister(kTarget, value);
}

const LossCase kLossCases[] = {
    {"the device restarted", [](GvcpPeer& peer, std::atomic<bool>&) { peer.Restart(); },
     [](LxGevPort& port) {
         // The next heartbeat finds no application in control.
         CheckUntilNot(port, [](const LxResult& state) { return state.IsOK(); });
         return ReadTarget(port);
     },
     0, "shows no application in control (privilege register 0x00000000): it may have restarted"},
    {"another application took control", [](GvcpPeer& peer, std::atomic<bool>&) { peer.TakeOver(); },
     [](LxGevPort& port) { return port.WriteRegister(kTarget, 7); }, 0x8006,
     "refused WRITEREG of 0x00000100 with GEV_STATUS_ACCESS_DENIED (0x8006)"},
    {"nothing reached the device for longer than its heartbeat time-out",
     [](GvcpPeer&, std::atomic<bool>& delayed) { delayed = true; },
     [](LxGevPort& port) {
         // The heartbeat waits for this read, which the device answers late: then nothing of the
         // port has reached the device for that long.
         EXPECT_TRUE(ReadTarget(port).IsOK());
         return ReadTarget(port);
     },
     0, "nothing of this port reached"},
};

class GevPortControlLoss : public ::testing::TestWithParam<LossCase> {};

TEST_P(GevPortControlLoss, IsKnownAndRefusesEverythingAfter) {
    const LossCase& c = GetParam();
    GvcpPeer peer;
    peer.SetRegister(GvcpPeer::kHeartbeat, kHeartbeatMs);
    std::atomic<bool> delayed{false};
    peer.SetScript([&](const GvcpPeer::Command& command) {
        std::vector<Reply> replies = peer.Serve(command);
        if (IsReadOf(command, kTarget) && delayed.exchange(false))
            replies.front().delayMs = static_cast<int>(kHeartbeatMs) + 300;
        return replies;
    });
    LxGevPort port;
    // One sending that waits long enough for the late answer.
    ASSERT_TRUE(port.Open("127.0.0.1", LxGevAccess::Control, Options(peer, 2 * kHeartbeatMs, 1)).IsOK());
    std::atomic<int> losses{0};
    port.SetControlLostHandler([&] { ++losses; });

    c.event(peer, delayed);
    const LxResult lost = c.request(port);
    EXPECT_EQ(lost.GetCode(), LxGevResultCode::CONTROL_LOST) << Text(lost);
    EXPECT_EQ(lost.GetSecondCode(), c.status);
    EXPECT_EQ(Text(lost).find("Control of the device was lost: "), 0u) << Text(lost);
    EXPECT_NE(Text(lost).find(c.text), std::string::npos) << Text(lost);

    // Everything after is refused the same way without a word to the device, which the port no
    // longer controls: no write, not even the release of the control on Close.
    const size_t sent = peer.Received().size();
    EXPECT_EQ(Text(ReadTarget(port)), Text(lost));
    EXPECT_EQ(Text(port.WriteRegister(kTarget, 8)), Text(lost));
    EXPECT_EQ(Text(port.CheckDevice()), Text(lost));
    EXPECT_EQ(losses.load(), 1);
    EXPECT_TRUE(port.Close().IsOK());
    const std::vector<GvcpPeer::Command> received = peer.Received();
    for (size_t i = sent; i < received.size(); ++i)
        EXPECT_FALSE(received[i].message == 0x0082 || IsReadOf(received[i], kTarget));
    // Reopened, the port takes control again.
    peer.Restart();
    ASSERT_TRUE(port.Open("127.0.0.1", LxGevAccess::Control, Options(peer)).IsOK());
    EXPECT_TRUE(port.WriteRegister(kTarget, 9).IsOK());
}

INSTANTIATE_TEST_SUITE_P(Cases, GevPortControlLoss, ::testing::ValuesIn(kLossCases),
                         GevTest::NamedAfterCase());

// Some devices refuse a write to a protected register with the status of a write without control.
// While the device still shows this port in control and takes its request for control again, such
// a refusal is the register's, and the port goes on.
TEST(GevPortControlKept, AWriteRefusedForAccessWhileInControlIsTheRegistersRefusal) {
    GvcpPeer peer;
    peer.SetRegister(GvcpPeer::kHeartbeat, kHeartbeatMs);
    peer.Protect(kTarget, 0x8006);
    LxGevPort port;
    ASSERT_TRUE(port.Open("127.0.0.1", LxGevAccess::Control, Options(peer)).IsOK());
    std::atomic<int> losses{0};
    port.SetControlLostHandler([&] { ++losses; });
    const LxResult refused = port.WriteRegister(kTarget, 7);
    EXPECT_EQ(refused.GetCode(), LxGevResultCode::DEVICE_ERROR) << Text(refused);
    EXPECT_EQ(refused.GetSecondCode(), 0x8006);
    EXPECT_EQ(losses.load(), 0);
    EXPECT_TRUE(port.CheckDevice().IsOK()) << Text(port.CheckDevice());
    EXPECT_TRUE(port.WriteRegister(kTarget + 4, 8).IsOK());
    EXPECT_TRUE(port.Close().IsOK());
}

// Another application holds control, as devices keep it: the privilege goes once the heartbeat
// time-out passes without a read of the privilege register from anyone (so Aravis's fake camera
// counts them), and requests for control are refused or ignored meanwhile.
struct HolderCase {
    const char* name;
    bool ignores;      // the device ignores requests for control instead of refusing them
    bool holderAlive;  // the holder keeps beating
    uint32_t waitLimitMs;
    int32_t code;
    const char* text;  // after the device's name
};

void PrintTo(const HolderCase& c, std::ostream* out) {
    *out << c.name;
}

const HolderCase kHolderCases[] = {
    {"a holder gone away, requests refused", false, false, 10000, LxResultCode::OK, ""},
    {"a holder gone away, requests ignored", true, false, 10000, LxResultCode::OK, ""},
    {"a holder that stays, requests refused", false, true, 10000, LxGevResultCode::ACCESS_DENIED,
     " is controlled by another application, also when asked again after its heartbeat time-out of 300 ms"},
    {"a holder that stays, requests ignored", true, true, 10000, LxGevResultCode::ACCESS_DENIED,
     " is controlled by another application (it ignored the request for control), also when asked again "
     "after its heartbeat time-out of 300 ms"},
    {"a wait longer than allowed", false, false, 200, LxGevResultCode::ACCESS_DENIED,
     " is controlled by another application"},
};

class GevPortControlHeld : public ::testing::TestWithParam<HolderCase> {};

TEST_P(GevPortControlHeld, IsAskedForAgainAfterTheHeartbeatTimeOut) {
    const HolderCase& c = GetParam();
    constexpr auto kTimeout = std::chrono::milliseconds(300);
    GvcpPeer peer;
    peer.SetRegister(GvcpPeer::kHeartbeat, static_cast<uint32_t>(kTimeout.count()));
    peer.TakeOver();
    std::mutex mutex;
    auto lastBeat = Clock::now();
    bool held = true;
    peer.SetScript([&](const GvcpPeer::Command& command) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (c.holderAlive)
                lastBeat = Clock::now();
            if (held && Clock::now() - lastBeat > kTimeout) {
                held = false;
                peer.Restart();
            }
            if (IsReadOf(command, GvcpPeer::kPrivilege))
                lastBeat = Clock::now();
            if (held && c.ignores && IsWriteOf(command, GvcpPeer::kPrivilege))
                return std::vector<Reply>{};
        }
        return peer.Serve(command);  // refuses the writes of others while another holds control
    });
    LxGevPortOptions options = Options(peer);
    options.controlWaitLimitMs = c.waitLimitMs;
    LxGevPort port;
    const LxResult result = port.Open("127.0.0.1", LxGevAccess::Control, options);
    EXPECT_EQ(result.GetCode(), c.code) << Text(result);
    if (!result.IsOK()) {
        EXPECT_EQ(Text(result), Device(peer) + c.text);
    }
    EXPECT_EQ(port.IsOpen(), result.IsOK());
    // Asked again, it was after a silence of the heartbeat time-out.
    const std::vector<GvcpPeer::Command> received = peer.Received();
    size_t requests = 0;
    Clock::duration longestSilence{};
    for (size_t i = 0; i < received.size(); ++i) {
        requests += IsWriteOf(received[i], GvcpPeer::kPrivilege);
        if (i > 0)
            longestSilence = std::max(longestSilence, received[i].at - received[i - 1].at);
    }
    if (c.waitLimitMs > kTimeout.count()) {
        EXPECT_GE(longestSilence, kTimeout);
        EXPECT_EQ(requests, (c.ignores ? 2u : 1u) + (result.IsOK() ? 1u : (c.ignores ? 2u : 1u)));
    } else {
        EXPECT_EQ(requests, 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GevPortControlHeld, ::testing::ValuesIn(kHolderCases),
                         GevTest::NamedAfterCase());

// A heartbeat time-out that the application writes to the device through the port: the heartbeat
// beats to it, and the port judges the loss of control by it.
TEST(GevPortHeartbeat, KeepsToATimeOutWrittenThroughThePort) {
    const struct {
        const char* name;
        uint32_t capability;
        std::function<LxResult(LxGevPort&, uint32_t)> write;
    } cases[] = {
        {"as a register", 0,
         [](LxGevPort& port, uint32_t value) { return port.WriteRegister(0x938, value); }},
        {"in a block of memory", 0x2,
         [](LxGevPort& port, uint32_t value) {
             const uint8_t bytes[8] = {
                 0, 0, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value), 0, 0, 0, 0};
             return port.WriteMemory(0x938, bytes, sizeof bytes);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GvcpPeer peer;
        peer.SetRegister(GvcpPeer::kCapability, c.capability);
        LxGevPort port;
        ASSERT_TRUE(port.Open("127.0.0.1", LxGevAccess::Control, Options(peer)).IsOK());
        EXPECT_EQ(port.GetHeartbeatTimeout(), 3000u);
        ASSERT_TRUE(c.write(port, 300).IsOK());
        EXPECT_EQ(port.GetHeartbeatTimeout(), 300u);
        // A beat every 100 ms from now on, instead of every second.
        const size_t beats = Beats(peer);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_GE(Beats(peer) - beats, 3u);
        EXPECT_TRUE(port.CheckDevice().IsOK());
    }
}

}  // namespace
