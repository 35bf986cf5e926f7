// The tool on a GigE Vision device: Aravis's fake camera on 127.0.0.1.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>

#include "FakeCamera.h"
#include "FakeCameraFixture.h"
#include "LxGevPort.h"
#include "ToolRunner.h"

namespace {

// A camera that is gone is given up after 1.5 s per command instead of the tool's 10 s: the tools
// run by the tests take it from the environment.
void ShortenRequestTime() {
    ::setenv("LXGENICAM_GEV_REQUEST_TIMEOUT_MS", "1500", 1);
}

class ToolGevTest : public GevTest::WithFakeCamera {
protected:
    void SetUp() override {
        ShortenRequestTime();
        GevTest::WithFakeCamera::SetUp();
    }

    // Gives the camera a shorter heartbeat time-out, which the tools keep to from then on: what
    // takes it, a stop or a restart, is quick to have.
    void ShortenHeartbeat(uint32_t milliseconds = kHeartbeatMs) {
        LxGevPortOptions options;
        options.heartbeatTimeoutMs = milliseconds;
        LxGevPort port;
        ASSERT_TRUE(port.Open("127.0.0.1", LxGevAccess::Control, options).IsOK());
        ASSERT_TRUE(port.Close().IsOK());
    }

    static constexpr int kHeartbeatMs = 1000;
};

int SecondsSince(std::chrono::steady_clock::time_point start) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count());
}

TEST_F(ToolGevTest, DiscoverAsksOneAddress) {
    const LxTest::ToolRun run = LxTest::RunTool({"discover", "--address", "127.0.0.1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("127.0.0.1"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(m_camera.Serial()), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Aravis"), std::string::npos) << run.out;
}

TEST_F(ToolGevTest, GetSetAndTreeOnTheCamera) {
    const LxTest::ToolRun vendor = LxTest::RunTool({"--gev", "127.0.0.1", "get", "DeviceVendorName"});
    EXPECT_EQ(vendor.exitCode, 0) << vendor.err;
    EXPECT_EQ(vendor.out, "Aravis\n");

    const LxTest::ToolRun written = LxTest::RunTool({"--gev", "127.0.0.1", "set", "Width=256"});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    // The camera keeps what was written: a second run of the tool reads it back.
    const LxTest::ToolRun read = LxTest::RunTool({"--gev", "127.0.0.1", "get", "Width"});
    EXPECT_EQ(read.out, "256\n") << read.err;

    const LxTest::ToolRun tree = LxTest::RunTool({"--gev", "127.0.0.1", "tree"});
    EXPECT_EQ(tree.exitCode, 0) << tree.err;
    EXPECT_NE(tree.out.find("DeviceVendorName"), std::string::npos);

    const LxTest::ToolRun info = LxTest::RunTool({"--gev", "127.0.0.1", "info", "Width"});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("value:"), std::string::npos) << info.out;
    const LxTest::ToolRun xml = LxTest::RunTool({"--gev", "127.0.0.1", "xml"});
    EXPECT_EQ(xml.exitCode, 0) << xml.err;
    EXPECT_EQ(xml.out.compare(0, 5, "<?xml"), 0);

    // Settings saved from the camera come back after a change.
    char path[] = "/tmp/lxgenicam-gev-settings-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const LxTest::ToolRun restored =
        LxTest::RunTool({"--gev", "127.0.0.1", "run"}, std::string("set Width=512\nsave ") + path +
                                                           "\nset Width=128\nload " + path + "\nget Width\n");
    std::remove(path);
    EXPECT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_EQ(restored.out, "512\n");
}

// The example program that opens a camera by its address.
TEST_F(ToolGevTest, ExampleProgramReadsAFeature) {
    const LxTest::ToolRun run = LxTest::RunProgram(GEV_FEATURE_EXAMPLE, {"127.0.0.1", "DeviceVendorName"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "DeviceVendorName = Aravis\n");
}

// A camera switched off in the middle of a run: the next command fails with a time-out, and the
// tool ends soon instead of waiting for ever, the features after the first unanswered one costing
// nothing more.
struct GoneCase {
    const char* name;
    const char* commands;
    const char* text;  // in the error besides the time-out
};

class ToolGevGoneTest : public ToolGevTest, public testing::WithParamInterface<GoneCase> {};

TEST_P(ToolGevGoneTest, FailsWhenTheCameraStopsAnswering) {
    LxTest::ToolProcess tool({"--gev", "127.0.0.1", "run"});
    tool.Write("get DeviceVendorName\n");
    ASSERT_TRUE(tool.WaitForOutput("Aravis\n"));
    m_camera.Kill();
    const auto start = std::chrono::steady_clock::now();
    tool.Write(GetParam().commands);
    const LxTest::ToolRun run = tool.Finish();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(GetParam().text), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("No answer from 127.0.0.1"), std::string::npos) << run.err;
    EXPECT_LT(SecondsSince(start), 15) << "a silent camera is not waited for feature by feature";
}

INSTANTIATE_TEST_SUITE_P(Commands, ToolGevGoneTest,
                         testing::Values(GoneCase{"Set", "set Width=128\nget DeviceModelName\n", "Width"},
                                         GoneCase{"Get", "get Width\n", "Width"},
                                         GoneCase{"Tree", "tree\n", "could not be read from the device"}),
                         [](const testing::TestParamInfo<GoneCase>& info) { return info.param.name; });

// A camera switched off and on between the commands of a script: the tool has lost its control,
// and says so instead of giving the value it read before or writing without control.
TEST_F(ToolGevTest, ARestartedCameraIsNotUsedAsBefore) {
    const struct {
        const char* name;
        const char* command;
    } cases[] = {{"a value read before", "get Width"}, {"a write", "set Width=256"}};
    ShortenHeartbeat();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LxTest::ToolProcess tool({"--gev", "127.0.0.1", "run"});
        tool.Write("set Width=128\nget Width\n");
        ASSERT_TRUE(tool.WaitForOutput("128\n"));
        std::string why;
        ASSERT_TRUE(m_camera.Restart(why)) << why;
        // A heartbeat of the tool finds that no one controls the camera.
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * kHeartbeatMs));
        tool.Write(std::string(c.command) + "\n");
        const LxTest::ToolRun run = tool.Finish();
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "128\n");
        EXPECT_NE(run.err.find("Control of the device was lost: 127.0.0.1 shows no application in control"),
                  std::string::npos)
            << run.err;
        // The new camera has its first width: nothing was written to it.
        const LxTest::ToolRun width = LxTest::RunTool({"--gev", "127.0.0.1", "get", "Width"});
        EXPECT_EQ(width.out, "512\n") << width.err;
        ShortenHeartbeat();
    }
}

// The tool stopped for longer than the heartbeat time-out and resumed: the camera let go of it.
TEST_F(ToolGevTest, AStoppedToolKnowsItsControlLost) {
    ShortenHeartbeat();
    LxTest::ToolProcess tool({"--gev", "127.0.0.1", "run"});
    tool.Write("get Width\n");
    ASSERT_TRUE(tool.WaitForOutput("\n"));
    tool.Signal(SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kHeartbeatMs));
    tool.Signal(SIGCONT);
    tool.Write("get Width\n");
    const LxTest::ToolRun run = tool.Finish();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Control of the device was lost: nothing of this port reached 127.0.0.1"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("No answer"), std::string::npos) << run.err;
}

// A tool killed while it held control: the next one gets control once the camera let go of the
// dead one, instead of keeping it alive by asking.
TEST_F(ToolGevTest, ControlOfAKilledToolIsTakenOver) {
    // Longer than the tool's first request for control with all its attempts.
    ShortenHeartbeat(2000);
    LxTest::ToolProcess holder({"--gev", "127.0.0.1", "run"});
    holder.Write("get Width\n");
    ASSERT_TRUE(holder.WaitForOutput("\n"));
    holder.Signal(SIGKILL);
    holder.Finish();
    const LxTest::ToolRun next = LxTest::RunTool({"--gev", "127.0.0.1", "set", "Width=256"});
    EXPECT_EQ(next.exitCode, 0) << next.err;
}

// Holds the place of the fake camera with no camera in it: nothing answers on 127.0.0.1.
TEST(ToolGevAddressTest, NoCameraAtTheAddress) {
    ShortenRequestTime();
    GevTest::FakeCamera emptyPlace;
    std::string why;
    if (!emptyPlace.Reserve(why))
        GTEST_SKIP() << why;
    const LxTest::ToolRun run = LxTest::RunTool({"--gev", "127.0.0.1", "get", "Width"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot open the GigE Vision device 127.0.0.1"), std::string::npos) << run.err;
    const LxTest::ToolRun wrong = LxTest::RunTool({"--gev", "camera-one", "get", "Width"});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.err.find("no IPv4 address"), std::string::npos) << wrong.err;
}

}  // namespace
