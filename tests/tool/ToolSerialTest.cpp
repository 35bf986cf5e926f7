// The tool on a Camera Link camera: a GenCP device simulated on a pseudo-terminal by this test,
// serving a description of a few features and files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "SimulatedCamera.h"
#include "ToolRunner.h"

namespace {

namespace Layout = CameraLinkTest::Layout;

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ToolSerialTest : public testing::Test {
protected:
    void SetUp() override {
        CameraLinkTest::SetUpStandardDevice(m_camera, 1024, 1024);
        CameraLinkTest::ServeDescription(m_camera, ReadText(LX_SOURCE_DIR "/tests/tool/SerialCamera.xml"));
    }
    LxTest::ToolRun Run(const std::vector<std::string>& args, const std::string& input = "") {
        std::vector<std::string> all{"--serial", m_camera.Path()};
        all.insert(all.end(), args.begin(), args.end());
        return LxTest::RunTool(all, input);
    }

    CameraLinkTest::SimulatedCamera m_camera;
};

TEST_F(ToolSerialTest, TreeGetAndSet) {
    const LxTest::ToolRun tree = Run({"tree"});
    EXPECT_EQ(tree.exitCode, 0) << tree.err;
    EXPECT_NE(tree.out.find("    Width                  integer      RW  640\n"), std::string::npos)
        << tree.out;
    EXPECT_NE(tree.out.find("  DeviceTemperature        integer      RO  37\n"), std::string::npos)
        << tree.out;
    EXPECT_NE(tree.out.find("  FileAccessControl\n"), std::string::npos) << tree.out;

    const LxTest::ToolRun values = Run({"get", "Width", "Gain", "PixelFormat"});
    EXPECT_EQ(values.exitCode, 0) << values.err;
    EXPECT_EQ(values.out, "640\n1.5\nMono8\n");

    const LxTest::ToolRun written = Run({"set", "Width=800", "PixelFormat=Mono16"});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(m_camera.LoadNumber(Layout::kWidth, 4), 800u);
    EXPECT_EQ(m_camera.LoadNumber(Layout::kPixelFormat, 4), 2u);
    // The camera keeps what was written; the baud rate may be given after a colon.
    const LxTest::ToolRun read = LxTest::RunTool({"--serial", m_camera.Path() + ":115200", "get", "Width"});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, "800\n");
}

TEST_F(ToolSerialTest, SaveAndLoadSettings) {
    char path[] = "/tmp/lxgenicam-serial-settings-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const LxTest::ToolRun restored =
        Run({"run"}, std::string("set Width=1024 Gain=2.5\nsave ") + path + "\nset Width=320 Gain=1\nload " +
                         path + "\nget Width Gain\n");
    const std::string settings = ReadText(path);
    std::remove(path);
    EXPECT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_EQ(restored.out, "1024\n2.5\n");
    EXPECT_NE(settings.find("Width\t1024"), std::string::npos) << settings;
    EXPECT_EQ(m_camera.LoadNumber(Layout::kWidth, 4), 1024u);
}

TEST_F(ToolSerialTest, FilesOfTheCamera) {
    const LxTest::ToolRun files = Run({"files"});
    EXPECT_EQ(files.exitCode, 0) << files.err;
    EXPECT_EQ(files.out, "UserData  rw\nLog  r-\n");
}

TEST_F(ToolSerialTest, CamerasThatCannotBeReached) {
    struct Row {
        std::vector<std::string> args;
        int exitCode;
        const char* err;
    } rows[] = {
        {{"--serial", "/nonexistent/ttyUSB7", "get", "Width"},
         1,
         "cannot open the Camera Link device on /nonexistent/ttyUSB7: Connect failed"},
        {{"--serial", m_camera.Path() + ":1234", "get", "Width"}, 1, "'1234' is not a supported baud rate"},
        {{"--serial", "/dev/null", "get", "Width"}, 1, "is not a serial port"},
        {{"--serial", m_camera.Path(), "--gev", "127.0.0.1", "get", "Width"},
         2,
         "give only one of --xml, --gev and --serial"},
        {{"--serial", m_camera.Path(), "xml"}, 1, "description of a Camera Link device is not kept"},
    };
    for (const Row& row : rows) {
        const LxTest::ToolRun run = LxTest::RunTool(row.args);
        EXPECT_EQ(run.exitCode, row.exitCode) << row.err << '\n' << run.err;
        EXPECT_NE(run.err.find(row.err), std::string::npos) << run.err;
    }
    // A camera that does not answer: the tool ends with a time-out.
    m_camera.SetAnswer(CameraLinkTest::SimulatedCamera::Answer::Silent);
    const LxTest::ToolRun silent = Run({"get", "Width"});
    EXPECT_EQ(silent.exitCode, 1);
    EXPECT_NE(silent.err.find("no acknowledge within 500 ms"), std::string::npos) << silent.err;
}

TEST(ToolSerialHelp, HelpNamesTheOption) {
    const LxTest::ToolRun help = LxTest::RunTool({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--serial PATH[:BAUD]"), std::string::npos) << help.out;
}

}  // namespace
