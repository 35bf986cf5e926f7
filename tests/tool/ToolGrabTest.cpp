// lxgenicam grab on Aravis's fake camera on 127.0.0.1: the files another program reads, features
// set before the acquisition, the time-out, and Ctrl-C in the middle; and incomplete frames from a
// scripted camera that loses packets.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "FakeCameraFixture.h"
#include "LxGevPort.h"
#include "ScriptedCamera.h"
#include "TempFolder.h"
#include "ToolRunner.h"

namespace {

// Prints one line per image: its format, mode, size and whether its pixels are the fake camera's
// Mono8 pattern, (x + y + frame id) mod 255, when asked to check it.
constexpr const char* kChecker = R"(
import sys
from PIL import Image
pattern = sys.argv[1] == 'pattern'
for path in sys.argv[2:]:
    image = Image.open(path)
    image.load()
    width, height = image.size
    pixels = image.load()
    right = pattern and all((pixels[x, y] - pixels[0, 0] - x - y) % 255 == 0
                            for y in range(height) for x in range(width))
    print(image.format, image.mode, width, height, ('pattern' if right else 'not the pattern') if pattern else '')
)";

class ToolGrabTest : public GevTest::WithFakeCamera {
protected:
    void SetUp() override {
        WithFakeCamera::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0)
            GTEST_SKIP() << "Pillow is not installed (Debian package python3-pil)";
        std::ofstream(m_checker.Path("check.py")) << kChecker;
    }

    std::vector<std::string> Grab(std::vector<std::string> args) {
        args.insert(args.begin(), {"--gev", "127.0.0.1", "grab"});
        return args;
    }

    // What the checker says of the files, one line each.
    std::string Check(const std::vector<std::string>& files, bool pattern = false) {
        std::string command =
            "/usr/bin/python3 " + m_checker.Path("check.py") + (pattern ? " pattern" : " any");
        for (const std::string& file : files)
            command += " " + m_folder.Path(file);
        std::string lines;
        FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
        char line[256];
        while (pipe && std::fgets(line, sizeof line, pipe))
            lines += line;
        if (pipe)
            ::pclose(pipe);
        return lines;
    }

    LxTest::TempFolder m_folder;
    LxTest::TempFolder m_checker;  // apart, so that m_folder holds only what the tool wrote
};

struct FormatCase {
    const char* name;
    std::vector<std::string> features;
    const char* pattern;                // in the folder
    std::vector<std::string> expected;  // the folder's names afterwards
    const char* read;                   // what the checker says of each image
    const char* warning;                // in standard error; "" for none
};

TEST_F(ToolGrabTest, FramesInFilesThatAnotherProgramReads) {
    const FormatCase cases[] = {
        {"Mono8 PNG, the default size",
         {},
         "m%03d.png",
         {"m000.png", "m001.png", "m002.png"},
         "PNG L 512 512 pattern\n",
         ""},
        {"Mono8 PGM, the size set first",
         {"Width=256", "Height=64"},
         "m%d.pgm",
         {"m0.pgm", "m1.pgm", "m2.pgm"},
         "PPM L 256 64 pattern\n",
         ""},
        {"Mono16 PNG",
         {"PixelFormat=Mono16"},
         "w%d.png",
         {"w0.png", "w1.png", "w2.png"},
         "PNG I 256 64 \n",
         ""},
        {"Mono16 PGM",
         {"PixelFormat=Mono16"},
         "w%d.pgm",
         {"w0.pgm", "w1.pgm", "w2.pgm"},
         "PPM I 256 64 \n",
         ""},
        {"RGB8 PNG",
         {"PixelFormat=RGB8"},
         "c%d.png",
         {"c0.png", "c1.png", "c2.png"},
         "PNG RGB 256 64 \n",
         ""},
        {"RGB8 PPM",
         {"PixelFormat=RGB8"},
         "c%d.ppm",
         {"c0.ppm", "c1.ppm", "c2.ppm"},
         "PPM RGB 256 64 \n",
         ""},
        {"Bayer as its grey",
         {"PixelFormat=BayerRG8"},
         "b%%%02d.png",
         {"b%00.png", "b%01.png", "b%02.png"},
         "PNG L 256 64 \n",
         ""},
        {"Colour in a grey format goes raw",
         {"PixelFormat=RGB8"},
         "r%d.pgm",
         {"r0.raw", "r0.txt", "r1.raw", "r1.txt", "r2.raw", "r2.txt"},
         "",
         "lxgenicam: frame 0 written as .*/r0.raw, described beside it: a PGM file holds grey images"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"-n", "3", "-o", m_folder.Path(c.pattern)};
        args.insert(args.end(), c.features.begin(), c.features.end());
        const LxTest::ToolRun run = LxTest::RunTool(Grab(args));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(m_folder.Entries(), c.expected);
        const std::vector<std::string> written = m_folder.Entries();
        std::vector<std::string> images;
        for (const std::string& name : written)
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".txt") != 0)
                images.push_back(name);
        const std::string summary = "3 frames written to " + m_folder.Path(images.front()) + " .. " +
                                    m_folder.Path(images.back()) + "\nframes:  ";
        EXPECT_EQ(run.out.compare(0, summary.size(), summary), 0) << run.out;
        EXPECT_TRUE(std::regex_search(run.out, std::regex("\nframes:  [0-9]+ complete, 0 incomplete")))
            << run.out;
        EXPECT_NE(run.out.find("\npackets: "), std::string::npos) << run.out;
        EXPECT_TRUE(std::regex_search(run.out, std::regex("\nrate:    [0-9.]+ frames/s, [0-9.]+ MiB/s over")))
            << run.out;
        if (*c.read) {
            std::string expected;
            for (size_t i = 0; i < written.size(); ++i)
                expected += c.read;
            EXPECT_EQ(Check(written, std::string(c.read).find("pattern") != std::string::npos), expected);
        } else {
            EXPECT_EQ(std::ifstream(m_folder.Path("r1.raw"), std::ios::ate).tellg(), 256 * 64 * 3);
        }
        if (*c.warning)
            EXPECT_TRUE(std::regex_search(run.err, std::regex(c.warning))) << run.err;
        else
            EXPECT_EQ(run.err, "");
        for (const std::string& name : written)
            std::remove(m_folder.Path(name).c_str());
    }
    // The camera keeps what grab set.
    const LxTest::ToolRun width = LxTest::RunTool({"--gev", "127.0.0.1", "get", "Width", "PixelFormat"});
    EXPECT_EQ(width.out, "256\nRGB8\n") << width.err;
}

// A feature that cannot be set stops the grab before it begins, and a camera that sends nothing
// fails it after the time-out; no file is written either way.
TEST_F(ToolGrabTest, NoFramesNoFiles) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* error;
        double seconds;  // at most
    } cases[] = {
        {"a value out of range", {"Width=99999"}, "Width: .*must be smaller than or equal to", 10},
        {"a feature that is not there", {"Shutter=1"}, "no feature named Shutter", 10},
        {"no trigger within the time-out",
         {"--timeout", "0.3", "TriggerMode=On", "TriggerSource=Software"},
         "^lxgenicam: no frame came within 0.3 s \\(see --timeout\\)\n$",
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"-o", m_folder.Path("f%d.png")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto start = std::chrono::steady_clock::now();
        const LxTest::ToolRun run = LxTest::RunTool(Grab(args));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(std::regex_search(run.err, std::regex(c.error))) << run.err;
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), c.seconds);
        EXPECT_TRUE(m_folder.Entries().empty());
    }
}

// Ctrl-C while frames come and while one is awaited: the tool ends soon with 130, every file it
// wrote is whole, and the camera is left stopped, its channel closed and its control free.
TEST_F(ToolGrabTest, CtrlCStopsCleanly) {
    const struct {
        const char* name;
        std::vector<std::string> features;
        size_t files;  // to wait for before the signal
    } cases[] = {
        {"while frames come", {"Width=256", "Height=64"}, 3},
        {"while waiting for one", {"Width=256", "Height=64", "TriggerMode=On", "TriggerSource=Software"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"-n", "100000", "--timeout", "60", "-o", m_folder.Path("s%05d.png")};
        args.insert(args.end(), c.features.begin(), c.features.end());
        LxTest::ToolProcess tool(Grab(args));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_folder.Entries().size() < c.files && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Long enough for the acquisition to have started.
        std::this_thread::sleep_for(std::chrono::milliseconds(c.files ? 0 : 1000));
        const auto start = std::chrono::steady_clock::now();
        tool.Signal(SIGINT);
        const LxTest::ToolRun run = tool.Finish();
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
        EXPECT_EQ(run.exitCode, 130) << run.err;
        const std::vector<std::string> written = m_folder.Entries();
        EXPECT_GE(written.size(), c.files);
        EXPECT_TRUE(
            std::regex_search(run.out, std::regex("^" + std::to_string(written.size()) + " frames? written")))
            << run.out;
        if (!written.empty()) {
            std::string expected;
            for (size_t i = 0; i < written.size(); ++i)
                expected += "PNG L 256 64 pattern\n";
            EXPECT_EQ(Check(written, true), expected);
        }
        for (const std::string& name : written) {
            EXPECT_TRUE(std::regex_match(name, std::regex("s[0-9]{5}\\.png"))) << name;
            std::remove(m_folder.Path(name).c_str());
        }
        // Nothing streams, the channel is closed, and another application gets control.
        LxGevPort port;
        ASSERT_TRUE(port.Open("127.0.0.1", LxGevAccess::Control).IsOK());
        uint32_t channelPort = 1;
        EXPECT_TRUE(port.ReadRegister(0x0D00, channelPort).IsOK());
        EXPECT_EQ(channelPort, 0u);
        port.Close();
        const LxTest::ToolRun unlocked =
            LxTest::RunTool({"--gev", "127.0.0.1", "set", "Width=256", "Height=64"});
        EXPECT_EQ(unlocked.exitCode, 0) << "the image format is not locked any more: " << unlocked.err;
    }
}

// --json: the summary as one document, also of a grab that failed or was stopped, which then
// says why as every failure's document does.
TEST_F(ToolGrabTest, TheSummaryAsJson) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        size_t frames;
        const char* codeName;  // "" when the grab did what it was asked
        bool interrupt;
    } cases[] = {
        {"written", {"-n", "2", "TriggerMode=Off"}, 0, 2, "", false},
        {"timed out",
         {"--timeout", "0.3", "TriggerMode=On", "TriggerSource=Software"},
         1,
         0,
         "TIMEOUT",
         false},
        {"stopped", {"--timeout", "60", "TriggerMode=On", "TriggerSource=Software"}, 130, 0, "ABORTED", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--json", "--gev", "127.0.0.1",
                                         "grab",   "-o",    m_folder.Path("j%d.pgm")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        LxTest::ToolProcess tool(args);
        if (c.interrupt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            tool.Signal(SIGINT);
        }
        const LxTest::ToolRun run = tool.Finish();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        nlohmann::json summary;
        ASSERT_NO_THROW(summary = nlohmann::json::parse(run.out)) << "one document: " << run.out;
        EXPECT_EQ(summary["frames_written"], c.frames);
        EXPECT_EQ(summary["files"].size(), c.frames);
        if (c.frames) {
            EXPECT_EQ(summary["files"][1], m_folder.Path("j1.pgm"));
        }
        EXPECT_EQ(summary["interrupted"], c.interrupt);
        EXPECT_GE(summary["statistics"]["frames_complete"].get<uint64_t>(), c.frames);
        EXPECT_TRUE(summary["statistics"].contains("average_frames_per_second"));
        if (*c.codeName) {
            EXPECT_EQ(summary["code_name"], c.codeName);
            EXPECT_TRUE(summary["error"].is_string());
        } else {
            EXPECT_FALSE(summary.contains("error")) << run.out;
        }
        for (const std::string& name : m_folder.Entries())
            std::remove(m_folder.Path(name).c_str());
    }
}

// A camera that loses a packet of every frame for good, in the fake camera's place on 127.0.0.1:
// each frame is written all the same, the missing bytes 0, with a warning, and counted incomplete.
TEST(ToolGrabLossTest, IncompleteFramesAreWrittenWithAWarning) {
    GevTest::FakeCamera place;
    std::string why;
    if (!place.Reserve(why))
        GTEST_SKIP() << why;
    GevTest::ScriptedCamera::Setup setup;
    setup.controlPort = 3956;
    setup.frames = 30;
    // The path takes packets of 576 bytes at most, as the tool's stream finds out.
    setup.firesTestPackets = true;
    setup.linkLimit = 576;
    GevTest::ScriptedCamera camera(setup);
    // 64 x 48 Mono8 in packets of 540 bytes: the second holds bytes 540 to 1079.
    camera.SetScript([](uint64_t, uint32_t packet, int) {
        return packet == 2 ? GevTest::ScriptedCamera::Fate::Drop : GevTest::ScriptedCamera::Fate::Send;
    });
    LxTest::TempFolder folder;
    const LxTest::ToolRun run =
        LxTest::RunTool({"--gev", "127.0.0.1", "grab", "-n", "3", "-o", folder.Path("i%d.pgm")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"i0.pgm", "i1.pgm", "i2.pgm"}));
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\nframes:  0 complete, [0-9]+ incomplete")))
        << run.out;
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        const std::string file = folder.Path("i" + std::to_string(index) + ".pgm");
        std::smatch warning;
        ASSERT_TRUE(
            std::regex_search(run.err, warning,
                              std::regex("lxgenicam: frame " + std::to_string(index) +
                                         " \\(block ([0-9]+)\\) is incomplete, 540 bytes in 1 packets "
                                         "missing: written to " +
                                         file + " with those bytes 0\n")))
            << run.err;
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string header = "P5\n64 48\n255\n";
        ASSERT_EQ(bytes.compare(0, header.size(), header), 0);
        std::vector<uint8_t> expected =
            GevTest::ScriptedCamera::Expected(std::stoull(warning[1].str()), 64 * 48);
        std::fill(expected.begin() + 540, expected.begin() + 1080, 0);
        EXPECT_EQ(bytes.substr(header.size()), std::string(expected.begin(), expected.end()));
    }
}

}  // namespace
