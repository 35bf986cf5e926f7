// The stream against a scripted camera on 127.0.0.1 that loses, reorders, duplicates and holds
// back packets, and answers resend requests or not; through the UDP socket and through the packet
// socket's ring (where this process may open one).
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <signal.h>
#include <sys/syscall.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <tuple>

#include "LxGev.h"
#include "LxGevStream.h"
#include "LxGenICam.h"
#include "LxResultCodes.h"
#include "ScriptedCamera.h"

namespace {
using GevTest::GvcpPeer;
using GevTest::ScriptedCamera;
using Fate = ScriptedCamera::Fate;
using Path = LxGevStreamOptions::ReceivePath;

// With this packet size and frames of 64 × 48 bytes the packet numbers in the tests are fixed:
// leader 0, data 1 to 6, trailer 7. The short time-outs let a test with lost packets end soon.
LxGevStreamOptions FastOptions(Path path = Path::Auto) {
    LxGevStreamOptions options;
    options.resendTimeoutMs = 5;
    options.frameTimeoutMs = 150;
    options.packetSize = 576;
    options.receivePath = path;
    return options;
}

// Tried once per process and remembered. The answer holds as long as the process keeps its
// capabilities, which is one reason why DropNetRaw is called in a child process only.
bool RingAvailable() {
    static const bool available = [] {
        const int probe = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (probe >= 0)
            ::close(probe);
        return probe >= 0;
    }();
    return available;
}

const char* PathName(Path path) {
    return path == Path::Ring ? "ring" : path == Path::Socket ? "socket" : "auto";
}

// Skips the ring where this process may not open a packet socket.
#define LX_SKIP_WITHOUT_RING(path)                \
    if ((path) == Path::Ring && !RingAvailable()) \
    GTEST_SKIP() << "no CAP_NET_RAW: the packet socket's ring cannot be had"

class StreamOnPath : public ::testing::TestWithParam<Path> {
protected:
    void SetUp() override { LX_SKIP_WITHOUT_RING(GetParam()); }
    LxGevStreamOptions Options() const { return FastOptions(GetParam()); }
};

// A camera, the device open on it and a stream open on that.
struct Rig {
    // opened keeps the first failure: the device's, in which case the stream is not opened at all,
    // or else the stream's own result. A test has to check it before it uses the rig.
    explicit Rig(const ScriptedCamera::Setup& setup, const LxGevStreamOptions& options = FastOptions())
        : camera(setup) {
        opened = device.Open("127.0.0.1", LxGevAccess::Control, camera.PortOptions());
        if (opened.IsOK())
            opened = stream.Open(device, options);
    }
    // Every frame handed out until none comes for a while.
    std::vector<std::shared_ptr<LxFrame>> Collect(size_t expected, uint32_t waitMs = 1000) {
        // waitMs is the limit for each frame, not for all of them. A Grab that fails ends the
        // collection, so fewer frames than expected may come back. The result holds on to every
        // frame and its buffer; FloodsOfStrayPacketsChangeNothing, with its longer acquisition,
        // releases each one instead.
        std::vector<std::shared_ptr<LxFrame>> frames;
        std::shared_ptr<LxFrame> frame;
        while (frames.size() < expected && stream.Grab(frame, waitMs).IsOK())
            frames.push_back(frame);
        return frames;
    }

    // The order matters: members are destroyed from the last to the first, so the stream goes
    // while its device is still open, and the device while the camera is still there.
    ScriptedCamera camera;
    LxGevDevice device;
    LxGevStream stream;
    LxResult opened;
};

struct Loss {
    uint64_t block;
    std::set<uint32_t> packets;
};

// Missing packet runs of one frame, as "first-last" texts.
std::vector<std::string> Runs(const LxFrame& frame) {
    // Both ends are included, so a single missing packet 4 reads 4-4; a complete frame gives an
    // empty list.
    std::vector<std::string> runs;
    for (const LxMissingRange& range : frame.missing)
        runs.push_back(std::to_string(range.firstPacket) + "-" + std::to_string(range.lastPacket));
    return runs;
}

// One script for the camera and what the stream must make of it. A block that incomplete does not
// name has to arrive whole. In the packet lists 0 is the leader and, for a default frame, 7 the
// trailer.
struct FaultCase {
    const char* name;
    bool canResend;
    bool extendedIds;
    double budget;
    // first sendings lost, and packets whose every sending is lost
    std::vector<Loss> lostOnce, lostAlways;
    std::vector<Loss> duplicated, held;
    std::map<uint64_t, std::vector<std::string>> incomplete;  // block: missing packet runs
    bool answerUnavailable = false;
};

class StreamFaults : public ::testing::TestWithParam<std::tuple<FaultCase, Path>> {
protected:
    void SetUp() override { LX_SKIP_WITHOUT_RING(std::get<1>(GetParam())); }
};

bool Listed(const std::vector<Loss>& losses, uint64_t block, uint32_t packet) {
    for (const Loss& loss : losses)
        if (loss.block == block && loss.packets.count(packet))
            return true;
    return false;
}

// Each frame is compared with the pattern of its block, in which the bytes the stream reports as
// missing are set to 0. So the test fails on wrong bytes as well as on a report that does not
// match the bytes.
TEST_P(StreamFaults, EveryFrameThatCanBeCompletedIsAndTheOthersSayWhatIsMissing) {
    const FaultCase& c = std::get<0>(GetParam());
    ScriptedCamera::Setup setup;
    setup.canResend = c.canResend;
    setup.extendedIds = c.extendedIds;
    setup.answerUnavailable = c.answerUnavailable;
    LxGevStreamOptions options = FastOptions(std::get<1>(GetParam()));
    options.resendBudget = c.budget;
    Rig rig(setup, options);
    ASSERT_TRUE(rig.opened.IsOK()) << rig.opened.GetDescription().GetAscii();
    EXPECT_EQ(rig.stream.GetReceivePath(), options.receivePath);
    // The case is captured by copy because the sender thread calls the script. lostOnce,
    // duplicated and held apply to the first sending only, so a resend request for those packets
    // is served; lostAlways holds for each sending. Set before Start, the script covers block 1 as
    // well.
    rig.camera.SetScript([c](uint64_t block, uint32_t packet, int sending) {
        if (Listed(c.lostAlways, block, packet) || (sending == 0 && Listed(c.lostOnce, block, packet)))
            return Fate::Drop;
        if (sending == 0 && Listed(c.duplicated, block, packet))
            return Fate::Duplicate;
        if (sending == 0 && Listed(c.held, block, packet))
            return Fate::Late;
        return Fate::Send;
    });
    ASSERT_TRUE(rig.stream.Start().IsOK());
    const std::vector<std::shared_ptr<LxFrame>> frames = rig.Collect(setup.frames);
    ASSERT_EQ(frames.size(), setup.frames);
    std::set<uint64_t> seen;
    const std::vector<uint8_t> zero;
    for (const std::shared_ptr<LxFrame>& frame : frames) {
        SCOPED_TRACE("block " + std::to_string(frame->frameId));
        seen.insert(frame->frameId);
        // A lost leader shows as a first range that starts at packet 0. Width, height, pixel
        // format and timestamp come with the leader alone, so without it they have to read 0. The
        // camera's timestamp is the block id times 1000: 2000 for block 2.
        const bool leader = frame->missing.empty() || frame->missing.front().firstPacket != 0;
        EXPECT_EQ(frame->width, leader ? setup.width : 0);
        EXPECT_EQ(frame->height, leader ? setup.height : 0);
        EXPECT_EQ(frame->pixelFormat, leader ? 0x01080001u : 0);
        EXPECT_EQ(frame->timestamp, leader ? frame->frameId * 1000 : 0);
        ASSERT_EQ(frame->Size(), setup.width * setup.height);
        std::vector<uint8_t> expected = ScriptedCamera::Expected(frame->frameId, frame->Size());
        const auto wanted = c.incomplete.find(frame->frameId);
        if (wanted == c.incomplete.end()) {
            EXPECT_TRUE(frame->IsComplete()) << ::testing::PrintToString(Runs(*frame));
        } else {
            EXPECT_FALSE(frame->IsComplete());
            EXPECT_EQ(Runs(*frame), wanted->second);
            // A missing packet 4 blanks bytes 1620 to 2159, and a run of 6-7 the 372 bytes from
            // 2700 on. Leader and trailer hold no image bytes, so a run of 0-0 must have size 0
            // for the comparison to hold.
            for (const LxMissingRange& range : frame->missing)
                for (uint64_t i = range.offset; i < range.offset + range.size; ++i)
                    expected[i] = 0;  // the missing bytes read 0
        }
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frame->Data())) << "the bytes differ";
    }
    EXPECT_EQ(seen.size(), setup.frames);
    const LxGevStreamStatistics statistics = rig.stream.GetStatistics();
    EXPECT_EQ(statistics.framesIncomplete, c.incomplete.size());
    EXPECT_EQ(statistics.framesComplete, setup.frames - c.incomplete.size());
    if (!c.canResend) {
        // The camera does not announce resending, so the stream must not ask for it.
        EXPECT_EQ(rig.camera.ResendRequests(), 0u);
    }
    if (!c.duplicated.empty()) {
        // A lower limit: size() counts the entries of the list, two for the four packets that are
        // doubled.
        EXPECT_GE(statistics.packetsDuplicate, c.duplicated.size());
    }
    EXPECT_TRUE(rig.stream.Stop().IsOK());
}

// 64 × 48 Mono8 in packets of 576 bytes: data packets 1 to 6 (the last of 372 bytes with standard
// ids), the trailer 7.
INSTANTIATE_TEST_SUITE_P(
    Scripted, StreamFaults,
    ::testing::Combine(
        ::testing::Values(
            FaultCase{"clean", true, false, 0.25, {}, {}, {}, {}, {}},
            FaultCase{"losses answered",
                      true,
                      false,
                      1.0,
                      {{2, {3}}, {3, {0}}, {4, {1, 2}}, {5, {7}}, {6, {6}}},
                      {},
                      {},
                      {},
                      {}},
            FaultCase{"losses answered with extended ids",
                      true,
                      true,
                      1.0,
                      {{2, {3}}, {4, {1, 2, 7}}},
                      {},
                      {},
                      {},
                      {}},
            FaultCase{"reordered", true, false, 1.0, {}, {}, {}, {{2, {2}}, {3, {0, 5}}}, {}},
            FaultCase{"duplicated", true, false, 1.0, {}, {}, {{1, {1, 7}}, {4, {0, 3}}}, {}, {}},
            FaultCase{"a packet never comes", true, false, 1.0, {}, {{3, {4}}}, {}, {}, {{3, {"4-4"}}}},
            FaultCase{"the last data packet and the trailer never come",
                      true,
                      false,
                      1.0,
                      {},
                      {{2, {6, 7}}},
                      {},
                      {},
                      {{2, {"6-7"}}}},
            FaultCase{"the camera cannot send again",
                      false,
                      false,
                      1.0,
                      {{2, {2, 3}}, {5, {0}}},
                      {},
                      {},
                      {},
                      {{2, {"2-3"}}, {5, {"0-0"}}}},
            FaultCase{"the budget asks for one packet",
                      true,
                      false,
                      0.1,
                      {{2, {2, 4, 6}}},
                      {},
                      {},
                      {},
                      {{2, {"4-4", "6-6"}}}},
            FaultCase{"the camera says it has them no more",
                      true,
                      false,
                      1.0,
                      {},
                      {{4, {1, 2, 3}}},
                      {},
                      {},
                      {{4, {"1-3"}}},
                      true}),
        ::testing::Values(Path::Socket, Path::Ring)),
    [](const ::testing::TestParamInfo<std::tuple<FaultCase, Path>>& info) {
        // Only letters, digits and underscores may stand in a test name, so "a packet never comes"
        // on the ring becomes a_packet_never_comes_ring. Case names have to stay distinct after
        // this.
        std::string name =
            std::string(std::get<0>(info.param).name) + "_" + PathName(std::get<1>(info.param));
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// No packet of a later frame follows to show that block 3 is over, so the stream has to end it by
// its own time-out.
TEST_P(StreamOnPath, AFrameThatStopsComingIsGivenUpAfterItsTimeOut) {
    ScriptedCamera::Setup setup;
    setup.frames = 3;
    Rig rig(setup, Options());
    ASSERT_TRUE(rig.opened.IsOK()) << rig.opened.GetDescription().GetAscii();
    // The last frame breaks off after its third data packet, for good.
    rig.camera.SetScript([](uint64_t block, uint32_t packet, int) {
        // The number of the sending is ignored, so packets asked for again are dropped too. The
        // trailer is among them, hence the run 4-7 below.
        return block == 3 && packet > 3 ? Fate::Drop : Fate::Send;
    });
    ASSERT_TRUE(rig.stream.Start().IsOK());
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::shared_ptr<LxFrame>> frames = rig.Collect(3, 2000);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_TRUE(frames[0]->IsComplete());
    EXPECT_TRUE(frames[1]->IsComplete());
    EXPECT_FALSE(frames[2]->IsComplete());
    EXPECT_EQ(Runs(*frames[2]), std::vector<std::string>{"4-7"});
    // Less than the 2000 ms that Collect waits for a single frame: the incomplete frame has to
    // come from the time-out of 150 ms, not at the end of a wait.
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    std::shared_ptr<LxFrame> none;
    EXPECT_EQ(rig.stream.Grab(none, 50).GetCode(), LxGevResultCode::TIMEOUT);
}

// Resident memory of the process in KiB, or 0 if there is no VmRSS line. std::stol skips the
// blanks before the number and stops at the unit.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Stray datagrams are mixed into 20 frames, and the frames, the counters of lost and incomplete
// ones and the memory in use must look as if there had been none.
TEST_P(StreamOnPath, FloodsOfStrayPacketsChangeNothing) {
    // Another sender on this host; closed after the camera, whose thread sends with it.
    struct Socket {
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ~Socket() { ::close(fd); }
    } strangerSocket;
    const int stranger = strangerSocket.fd;
    ScriptedCamera::Setup setup;
    setup.frames = 20;
    Rig rig(setup, Options());
    ASSERT_TRUE(rig.opened.IsOK()) << rig.opened.GetDescription().GetAscii();
    uint64_t stray = 0;
    // Runs after each of the eight packets of a frame with 40 rounds a call, so 320 rounds per
    // frame. It runs on the camera's thread, which alone touches stray.
    rig.camera.Interleave([&](int socket, const sockaddr_in& to, uint64_t block) {
        std::vector<uint8_t> packet(8 + 540, 0xEE);
        for (int i = 0; i < 40; ++i, ++stray) {
            // From the camera's own port: blocks far from any frame in progress, and ids beyond
            // any buffer of a frame in progress.
            GevTest::Put16(packet, 0, 0);
            // In block 1 the first round gives block 1001. The largest sum is 20 + 1000 + 19999 =
            // 21019, which fits in 16 bits, so no stray block wraps round to a real one.
            GevTest::Put16(packet, 2, static_cast<uint16_t>(block + 1000 + stray % 20000));
            GevTest::Put32(packet, 4, 1 + static_cast<uint32_t>(stray % 5000));
            // A third of them pose as leaders, the packets with which a receiver could begin a new
            // frame.
            packet[4] = i % 3 == 0 ? 1 : 3;
            ::sendto(socket, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                     sizeof to);
            GevTest::Put16(packet, 2, static_cast<uint16_t>(block));
            GevTest::Put32(packet, 4, 100000 + static_cast<uint32_t>(i));
            packet[4] = 3;
            ::sendto(socket, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                     sizeof to);
            // From elsewhere: the very packets of the frame, with other bytes.
            GevTest::Put32(packet, 4, 1 + static_cast<uint32_t>(i % 6));
            ::sendto(stranger, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                     sizeof to);
        }
    });
    const long before = ResidentKiB();
    ASSERT_TRUE(rig.stream.Start().IsOK());
    // Each frame checked and given back at once: the pool is smaller than the acquisition.
    size_t frames = 0;
    std::shared_ptr<LxFrame> frame;
    while (frames < setup.frames && rig.stream.Grab(frame, 2000).IsOK()) {
        ++frames;
        SCOPED_TRACE("block " + std::to_string(frame->frameId));
        EXPECT_TRUE(frame->IsComplete()) << ::testing::PrintToString(Runs(*frame));
        const std::vector<uint8_t> expected = ScriptedCamera::Expected(frame->frameId, frame->Size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frame->Data()));
        frame.reset();
    }
    EXPECT_EQ(frames, setup.frames);
    const LxGevStreamStatistics statistics = rig.stream.GetStatistics();
    // The product is 1440. The camera's port sends far more than that, as each round has two
    // strays from it.
    EXPECT_GE(statistics.packetsIgnored, 20u * 40 * 2 * 9 / 10);  // a few may still wait in the socket
    EXPECT_EQ(statistics.framesLost, 0u);
    EXPECT_EQ(statistics.framesIncomplete, 0u);
    // 1600 stray blocks did not make 1600 frames: the buffers were allocated before. The thread
    // sanitizer gives the ring's pages shadow memory as they are read.
    long allowanceKiB = 0;
#if defined(__SANITIZE_THREAD__)
    if (GetParam() == Path::Ring)
        allowanceKiB = 4 * (8 << 10);
#endif
    EXPECT_LT(ResidentKiB() - before, 4 * 1024 + allowanceKiB);
}

TEST_P(StreamOnPath, TheSourceIsLearnedFromTheFirstPacketWhenTheCameraDoesNotTellIt) {
    ScriptedCamera::Setup setup;
    // kScsp then reads 0, so the stream starts without knowing which port the packets come from.
    // The complete frames show that the packet it learns from is not lost.
    setup.tellsSourcePort = false;
    setup.frames = 3;
    Rig rig(setup, Options());
    ASSERT_TRUE(rig.opened.IsOK()) << rig.opened.GetDescription().GetAscii();
    ASSERT_TRUE(rig.stream.Start().IsOK());
    const auto frames = rig.Collect(3);
    ASSERT_EQ(frames.size(), 3u);
    for (const auto& frame : frames)
        EXPECT_TRUE(frame->IsComplete());
}

struct NegotiationCase {
    const char* name;
    bool firesTestPackets;
    // linkLimit and largestAccepted describe the camera's side, the other two are the
    // application's options, where 0 means no limit and no fixed size.
    uint32_t linkLimit, largestAccepted, maxPacketSize, packetSize;
    // A range, since the search need not hit the limit to the byte: 1436 to 1500 will do for a
    // link of 1500.
    uint32_t lowest, highest;  // the size chosen
};

class Negotiation : public ::testing::TestWithParam<NegotiationCase> {};

TEST_P(Negotiation, ThePacketSizeIsTheLargestThatGetsThrough) {
    const NegotiationCase& c = GetParam();
    ScriptedCamera::Setup setup;
    setup.firesTestPackets = c.firesTestPackets;
    setup.linkLimit = c.linkLimit;
    setup.largestAccepted = c.largestAccepted;
    // The camera's own size differs from each limit in the cases, so a result of 1400 shows that
    // it was kept.
    setup.packetSize = 1400;
    setup.frames = 2;
    LxGevStreamOptions options;
    options.maxPacketSize = c.maxPacketSize;
    options.packetSize = c.packetSize;
    Rig rig(setup, options);
    ASSERT_TRUE(rig.opened.IsOK()) << rig.opened.GetDescription().GetAscii();
    ScriptedCamera& camera = rig.camera;
    LxGevStream& stream = rig.stream;
    EXPECT_GE(stream.GetPacketSize(), c.lowest);
    EXPECT_LE(stream.GetPacketSize(), c.highest);
    EXPECT_EQ(camera.peer.Register(ScriptedCamera::kScps) & 0xFFFF, stream.GetPacketSize());
    EXPECT_EQ(camera.peer.Register(ScriptedCamera::kScps) & 0x80000000, 0u)
        << "no test packet is fired any more";
    if (c.firesTestPackets && !c.packetSize) {
        EXPECT_FALSE(camera.TestPacketSizes().empty());
    }
    // And frames come in packets of that size.
    ASSERT_TRUE(stream.Start().IsOK());
    std::shared_ptr<LxFrame> frame;
    ASSERT_TRUE(stream.Grab(frame, 1000).IsOK());
    EXPECT_TRUE(frame->IsComplete());
}

INSTANTIATE_TEST_SUITE_P(
    Scripted, Negotiation,
    ::testing::Values(
        NegotiationCase{"test packets find the link's limit", true, 1500, 65535, 0, 0, 1436, 1500},
        NegotiationCase{"test packets within a limit of the application", true, 9000, 65535, 4000, 0, 4000,
                        4000},
        NegotiationCase{"without test packets the link's MTU", false, 65535, 65535, 0, 0, 65532, 65535},
        NegotiationCase{"a camera that refuses the link's MTU keeps its own", false, 65535, 2000, 0, 0, 1400,
                        1400},
        NegotiationCase{"the application's size", true, 65535, 65535, 0, 1000, 1000, 1000}),
    [](const ::testing::TestParamInfo<NegotiationCase>& info) {
        return "case" + std::to_string(info.index);
    });

TEST_P(StreamOnPath, AcquisitionAndTheChannelAreClosedOnEveryWayOut) {
    ScriptedCamera::Setup setup;
    // At 2 ms from one to the next these take about 2 seconds, so the camera is still sending when
    // the stream is stopped and closed.
    setup.frames = 1000;
    {
        Rig rig(setup, Options());
        ASSERT_TRUE(rig.opened.IsOK()) << rig.opened.GetDescription().GetAscii();
        GvcpPeer& peer = rig.camera.peer;
        EXPECT_EQ(peer.Register(ScriptedCamera::kScda), 0x7F000001u);
        EXPECT_EQ(peer.Register(ScriptedCamera::kScp), rig.stream.GetLocalPort());
        ASSERT_TRUE(rig.stream.Start().IsOK());
        EXPECT_EQ(peer.Register(ScriptedCamera::kLocked), 1u);
        EXPECT_EQ(peer.Register(ScriptedCamera::kAcquisition), 1u);
        std::shared_ptr<LxFrame> frame;
        ASSERT_TRUE(rig.stream.Grab(frame, 1000).IsOK());
        ASSERT_TRUE(rig.stream.Stop().IsOK());
        EXPECT_EQ(peer.Register(ScriptedCamera::kLocked), 0u);
        EXPECT_EQ(peer.Register(ScriptedCamera::kAcquisition), 0u);
        // Started again and closed without Stop: Close has to end the acquisition, release the
        // lock and clear the port by itself.
        ASSERT_TRUE(rig.stream.Start().IsOK());
        ASSERT_TRUE(rig.stream.Close().IsOK());
        EXPECT_EQ(peer.Register(ScriptedCamera::kAcquisition), 0u);
        EXPECT_EQ(peer.Register(ScriptedCamera::kLocked), 0u);
        EXPECT_EQ(peer.Register(ScriptedCamera::kScp), 0u);
        EXPECT_EQ(rig.stream.Grab(frame, 10).GetCode(), LxResultCode::STATE_ERROR);
        // The failed Grab also has to leave the pointer passed to it as it was.
        EXPECT_NE(frame, nullptr) << "a frame the application holds outlives the stream's close";
    }
    // The destructor of a started stream does the same.
    ScriptedCamera camera(setup);
    LxGevDevice device;
    ASSERT_TRUE(device.Open("127.0.0.1", LxGevAccess::Control, camera.PortOptions()).IsOK());
    {
        LxGevStream stream;
        ASSERT_TRUE(stream.Open(device, Options()).IsOK());
        ASSERT_TRUE(stream.Start().IsOK());
    }
    EXPECT_EQ(camera.peer.Register(ScriptedCamera::kAcquisition), 0u);
    EXPECT_EQ(camera.peer.Register(ScriptedCamera::kLocked), 0u);
    EXPECT_EQ(camera.peer.Register(ScriptedCamera::kScp), 0u);
}

TEST(Stream, AStartTheCameraRefusesTakesTheLockBack) {
    ScriptedCamera::Setup setup;
    ScriptedCamera camera(setup);
    // With this register protected the write that starts the acquisition fails. TLParamsLocked
    // must then read 0 and the stream count as not started, as if Start had not been called.
    camera.peer.Protect(ScriptedCamera::kAcquisition);
    LxGevDevice device;
    ASSERT_TRUE(device.Open("127.0.0.1", LxGevAccess::Control, camera.PortOptions()).IsOK());
    LxGevStream stream;
    ASSERT_TRUE(stream.Open(device, FastOptions()).IsOK());
    const LxResult refused = stream.Start();
    EXPECT_FALSE(refused.IsOK());
    EXPECT_NE(refused.GetDescription().str().find("Cannot start the acquisition of 127.0.0.1"),
              std::string::npos)
        << refused.GetDescription().GetAscii();
    EXPECT_FALSE(stream.IsStarted());
    EXPECT_EQ(camera.peer.Register(ScriptedCamera::kLocked), 0u);
    std::shared_ptr<LxFrame> frame;
    EXPECT_EQ(stream.Grab(frame, 10).GetCode(), LxResultCode::STATE_ERROR);
}

TEST(Stream, OpenRefusesWhatCannotWork) {
    ScriptedCamera::Setup setup;
    ScriptedCamera camera(setup);
    LxGevDevice device;
    LxGevStream stream;
    EXPECT_EQ(stream.Open(device).GetCode(), LxResultCode::STATE_ERROR);  // not open
    ASSERT_TRUE(device.Open("127.0.0.1", LxGevAccess::Control, camera.PortOptions()).IsOK());
    LxGevStreamOptions options = FastOptions();
    options.channel = 1;
    const LxResult missing = stream.Open(device, options);
    EXPECT_EQ(missing.GetCode(), LxResultCode::NOT_SUPPORTED);
    EXPECT_NE(missing.GetDescription().str().find("not channel 1"), std::string::npos);
    // A refused Open has to leave the object closed and fit for another try, which the next Open
    // relies on.
    EXPECT_FALSE(stream.IsOpen());
    ASSERT_TRUE(stream.Open(device, FastOptions()).IsOK());
    EXPECT_EQ(stream.Open(device, FastOptions()).GetCode(), LxResultCode::STATE_ERROR);
}

// A signal handler gets no argument of the test's own, so it reaches the stream through this
// pointer, which has to be set before the handler is installed.
LxGevStream* g_interrupted = nullptr;
// May run in the middle of whatever the thread is doing, so Interrupt has to keep to what a signal
// handler is allowed: no locks, no memory allocation.
void OnSignal(int) {
    g_interrupted->Interrupt();
}

TEST_P(StreamOnPath, ASignalHandlerEndsTheWaitAtOnce) {
    ScriptedCamera::Setup setup;
    setup.frames = 0;  // a camera that sends nothing
    Rig rig(setup, Options());
    ASSERT_TRUE(rig.opened.IsOK()) << rig.opened.GetDescription().GetAscii();
    ASSERT_TRUE(rig.stream.Start().IsOK());
    g_interrupted = &rig.stream;
    struct sigaction action {
    }, previous{};
    // sa_flags stays 0, without SA_RESTART, so a system call that is waiting may return early when
    // the signal comes.
    action.sa_handler = OnSignal;
    ::sigaction(SIGUSR1, &action, &previous);
    // The signal is directed at this thread, the one that waits in Grab; the 100 ms give it time
    // to get there.
    const pthread_t waiter = ::pthread_self();
    std::thread signaller([waiter] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::pthread_kill(waiter, SIGUSR1);
    });
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<LxFrame> frame;
    // Ten seconds, against the two allowed below: a wait that merely runs out would fail the test.
    const LxResult result = rig.stream.Grab(frame, 10000);
    const auto took = std::chrono::steady_clock::now() - start;
    signaller.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(result.GetCode(), LxGevStreamResultCode::ABORTED) << result.GetDescription().GetAscii();
    EXPECT_LT(took, std::chrono::seconds(2));
    // The interruption lasts: a later Grab also ends with ABORTED, while Close still works and
    // ends the acquisition.
    EXPECT_EQ(rig.stream.Grab(frame, 10).GetCode(), LxGevStreamResultCode::ABORTED);
    EXPECT_TRUE(rig.stream.Close().IsOK());
    EXPECT_EQ(rig.camera.peer.Register(ScriptedCamera::kAcquisition), 0u);
}

TEST_P(StreamOnPath, FramesToACallback) {
    ScriptedCamera::Setup setup;
    setup.frames = 5;
    Rig rig(setup, Options());
    ASSERT_TRUE(rig.opened.IsOK()) << rig.opened.GetDescription().GetAscii();
    std::mutex mutex;
    std::vector<std::shared_ptr<LxFrame>> frames;
    ASSERT_TRUE(rig.stream
                    .SetCallback([&](const std::shared_ptr<LxFrame>& frame) {
                        // Guards frames, which the callback fills while the test's own thread
                        // looks at the size.
                        std::lock_guard<std::mutex> lock(mutex);
                        frames.push_back(frame);
                    })
                    .IsOK());
    ASSERT_TRUE(rig.stream.Start().IsOK());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (frames.size() == 5 || std::chrono::steady_clock::now() > deadline)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Taken away before the result is read, and without holding the mutex: a callback still under
    // way may need it to finish.
    ASSERT_TRUE(rig.stream.SetCallback(nullptr).IsOK());
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(frames.size(), 5u);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_TRUE(frames[i]->IsComplete());
        EXPECT_EQ(frames[i]->frameId, i + 1);
    }
}

// A UDP socket of the test's own on 127.0.0.x, on a port of the system's choice unless given.
struct Sender {
    // fd is opened by its initializer before this body runs. A bind that fails is noted in bound
    // for the test to check. The parameter hides the member of the same name, hence this->port,
    // which takes the port the system really gave.
    explicit Sender(uint32_t address, uint16_t port = 0) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(address);
        local.sin_port = htons(port);
        bound = ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
        socklen_t length = sizeof local;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
        this->port = ntohs(local.sin_port);
    }
    ~Sender() { ::close(fd); }
    // Takes the datagrams out of the queue as it counts, so a second call starts afresh. One byte
    // of buffer is enough, as the rest of each datagram is discarded; MSG_DONTWAIT ends the loop
    // when the queue is empty.
    size_t Waiting() const {
        size_t count = 0;
        uint8_t byte = 0;
        while (::recv(fd, &byte, 1, MSG_DONTWAIT) >= 0)
            ++count;
        return count;
    }

    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    bool bound = false;
    uint16_t port = 0;
};

// Copies of the frame's own data packets with other bytes, from another address (at the camera's
// port number), from another port of the camera's address, and from the camera to another port:
// none of them gets to the receiver, which counts nothing as ignored.
TEST_P(StreamOnPath, OnlyTheCamerasDatagramsToTheStreamsPortAreTaken) {
    ScriptedCamera::Setup setup;
    Rig rig(setup, Options());
    ASSERT_TRUE(rig.opened.IsOK()) << rig.opened.GetDescription().GetAscii();
    Sender otherAddress(0x7F000002, rig.camera.StreamPort()), otherPort(0x7F000001), bystander(0x7F000001);
    ASSERT_TRUE(otherAddress.bound && otherPort.bound && bystander.bound);
    sockaddr_in elsewhere{};
    elsewhere.sin_family = AF_INET;
    elsewhere.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    elsewhere.sin_port = htons(bystander.port);
    // First called right after the leader, so false copies go out before the real data packets. A
    // receiver that took them would hold 0xEE bytes or count the real packets as duplicates, and
    // the checks below would show it.
    rig.camera.Interleave([&](int camera, const sockaddr_in& to, uint64_t block) {
        std::vector<uint8_t> packet(8 + 540, 0xEE);
        GevTest::Put16(packet, 0, 0);
        GevTest::Put16(packet, 2, static_cast<uint16_t>(block));
        for (uint32_t id = 1; id <= 6; ++id) {
            GevTest::Put32(packet, 4, id);
            packet[4] = 3;
            for (int from : {otherAddress.fd, otherPort.fd})
                ::sendto(from, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                         sizeof to);
            ::sendto(camera, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&elsewhere),
                     sizeof elsewhere);
        }
    });
    ASSERT_TRUE(rig.stream.Start().IsOK());
    const std::vector<std::shared_ptr<LxFrame>> frames = rig.Collect(setup.frames);
    ASSERT_EQ(frames.size(), setup.frames);
    for (const std::shared_ptr<LxFrame>& frame : frames) {
        SCOPED_TRACE("block " + std::to_string(frame->frameId));
        EXPECT_TRUE(frame->IsComplete()) << ::testing::PrintToString(Runs(*frame));
        const std::vector<uint8_t> expected = ScriptedCamera::Expected(frame->frameId, frame->Size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frame->Data()));
    }
    const LxGevStreamStatistics statistics = rig.stream.GetStatistics();
    EXPECT_EQ(statistics.packetsIgnored, 0u);
    EXPECT_EQ(statistics.packetsDuplicate, 0u);
    // Without this the test would also pass if the camera's datagrams to the other port had never
    // left.
    EXPECT_GT(bystander.Waiting(), 0u) << "the datagrams to another port were sent";
}

// This thread's CAP_NET_RAW taken away, and so that of the threads it starts.
bool DropNetRaw() {
    // Pid 0 stands for the calling thread. Version 3 spreads the capabilities over two 32-bit
    // words; CAP_NET_RAW is 13, so word 0 and bit 0x2000. The sets are read first because capset
    // replaces them whole.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    const uint32_t bit = 1u << (CAP_NET_RAW % 32);
    data[CAP_NET_RAW / 32].effective &= ~bit;
    // Once out of the permitted set the capability cannot be taken back by the thread, so this
    // call must not be made in the process that runs the other tests.
    data[CAP_NET_RAW / 32].permitted &= ~bit;
    data[CAP_NET_RAW / 32].inheritable &= ~bit;
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Without CAP_NET_RAW (in a child process), Auto takes the UDP socket and Ring refuses to open.
void StreamWithoutNetRaw() {
    // A packet socket is tried as well, to prove that the capability is really gone. Each step
    // that fails ends the process with its own code, 2 to 5, and 0 means success; std::_Exit
    // leaves at once, without running destructors.
    if (!DropNetRaw() || ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, 0) >= 0) {
        std::fprintf(stderr, "cannot drop CAP_NET_RAW\n");
        std::_Exit(2);
    }
    ScriptedCamera::Setup setup;
    setup.frames = 2;
    Rig ring(setup, FastOptions(Path::Ring));
    const std::string refusal = ring.opened.GetDescription().str();
    if (ring.opened.IsOK() || refusal.find("CAP_NET_RAW") == std::string::npos) {
        std::fprintf(stderr, "Ring opened or said: %s\n", refusal.c_str());
        std::_Exit(3);
    }
    Rig automatic(setup, FastOptions(Path::Auto));
    if (!automatic.opened.IsOK() || automatic.stream.GetReceivePath() != Path::Socket) {
        std::fprintf(stderr, "Auto: %s\n", automatic.opened.GetDescription().GetAscii());
        std::_Exit(4);
    }
    const bool started = automatic.stream.Start().IsOK();
    const std::vector<std::shared_ptr<LxFrame>> frames = automatic.Collect(2);
    if (!started || frames.size() != 2 || !frames[0]->IsComplete() || !frames[1]->IsComplete()) {
        std::fprintf(stderr, "Auto took %zu frames\n", frames.size());
        std::_Exit(5);
    }
    std::fprintf(stderr, "fell back\n");
    std::_Exit(0);
}

TEST(StreamPath, AutoTakesTheSocketWhereTheRingCannotBeHad) {
    // Without the capability to begin with, dropping it would show nothing.
    if (!RingAvailable())
        GTEST_SKIP() << "no CAP_NET_RAW to take away";
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Runs in a child process, so this one keeps its capability for the tests that follow. Both
    // the exit code and the text on stderr have to match.
    EXPECT_EXIT(StreamWithoutNetRaw(), ::testing::ExitedWithCode(0), "fell back");
}

TEST(StreamPath, TheRingWhereItCanBeHad) {
    if (!RingAvailable())
        GTEST_SKIP() << "no CAP_NET_RAW: the packet socket's ring cannot be had";
    ScriptedCamera::Setup setup;
    Rig rig(setup, FastOptions(Path::Auto));
    ASSERT_TRUE(rig.opened.IsOK()) << rig.opened.GetDescription().GetAscii();
    EXPECT_EQ(rig.stream.GetReceivePath(), Path::Ring);
    EXPECT_TRUE(rig.stream.Close().IsOK());
    EXPECT_EQ(rig.stream.GetReceivePath(), Path::Auto);
}

INSTANTIATE_TEST_SUITE_P(Scripted, StreamOnPath, ::testing::Values(Path::Socket, Path::Ring),
                         [](const ::testing::TestParamInfo<Path>& info) { return PathName(info.param); });

}  // namespace
