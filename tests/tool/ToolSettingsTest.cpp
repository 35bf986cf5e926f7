// The tool's settings files and scripts as a user meets them: values refused by line, sources
// that would never end, answers that come as the commands do.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "ToolRunner.h"

namespace {

using Folder = LxTest::TempFolder;

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The tool under a time limit, so that a command that never ends fails the test instead of
// holding it.
LxTest::ToolRun RunLimited(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"10", LXGENICAM_TOOL};
    all.insert(all.end(), args.begin(), args.end());
    return LxTest::RunProgram("/usr/bin/timeout", all);
}

TEST(ToolSettings, ALoadRefusesValuesOutOfRangeAndSaysOnWhichLine) {
    Folder folder;
    const std::string settings = folder.Path("camera.settings");
    WriteText(settings, "Height\t99999999\nWidth\t-5\nOffsetX\t32\n");
    const LxTest::ToolRun run = LxTest::RunTool({"load", settings});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(std::regex_search(run.err, std::regex("not restored: line 1: .*Height.*Max 1200")))
        << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex("not restored: line 2: .*Width.*Min 16"))) << run.err;
    EXPECT_EQ(run.err.find("line 3"), std::string::npos) << run.err;
}

TEST(ToolSettings, SourcesThatWouldNeverEndAreRefused) {
    Folder folder;
    const std::string fifo = folder.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::vector<std::string>> rows = {
        {"load", "/dev/zero"},
        {"load", fifo},
        {"run", "/dev/zero"},
        {"run", fifo},
    };
    for (const auto& args : rows) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const LxTest::ToolRun run = RunLimited(args);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(args[1]), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("not a regular file"), std::string::npos) << run.err;
    }
}

// Saved onto a FIFO or a device, the settings go through it; neither is replaced by a file.
TEST(ToolSettings, SaveWritesThroughFifosAndDevices) {
    Folder folder;
    const std::string fifo = folder.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const LxTest::ToolRun unread = RunLimited({"save", fifo});
    EXPECT_EQ(unread.exitCode, 1);
    EXPECT_NE(unread.err.find("no process reads the FIFO"), std::string::npos) << unread.err;
    EXPECT_EQ(LxTest::FileType(fifo), S_IFIFO);
    const std::string device = folder.NullDevice();
    if (device.empty())
        GTEST_SKIP() << "no device nodes can be made here";
    const LxTest::ToolRun toDevice = RunLimited({"save", device});
    EXPECT_EQ(toDevice.exitCode, 0) << toDevice.err;
    EXPECT_EQ(LxTest::FileType(device), S_IFCHR);
}

// The script from standard input, and from a file that is standard input, as a program that
// talks to the tool through pipes gives it.
TEST(ToolSettings, RunAnswersEachCommandBeforeTheNextComes) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"run"}, {"run", "/dev/stdin"}}) {
        SCOPED_TRACE(args.back());
        LxTest::ToolProcess tool(args);
        tool.Write("get Width\n");
        EXPECT_TRUE(tool.WaitForOutput("640\n", 5000)) << "the answer waited for the end of the run";
        tool.Write("set Width=320\nget Width\n");
        EXPECT_TRUE(tool.WaitForOutput("640\n320\n", 5000));
        const LxTest::ToolRun run = tool.Finish();
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "640\n320\n");
    }
}

// After a copy, file get has closed the file, and the camera tells of that close. The file
// operations one by one are tested beside the camera, in tests/devices.
TEST(ToolSoftwareCameraFiles, TheCloseAfterACopy) {
    Folder folder;
    const LxTest::ToolRun run =
        LxTest::RunTool({"run"}, "file get ReadMe " + folder.Path("readme.txt") +
                                     "\nget FileOperationResult FileOperationStatus\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "0\nSuccess\n");
}

// file get replaces the local file only with a complete copy, and writes through a device.
TEST(ToolSoftwareCameraFiles, FileGetReplacesTheLocalFileWhole) {
    Folder folder;
    const std::string copy = folder.Path("readme.txt");
    WriteText(copy, "an older copy");
    const LxTest::ToolRun got = LxTest::RunTool({"file", "get", "ReadMe", copy});
    EXPECT_EQ(got.exitCode, 0) << got.err;
    std::ifstream in(copy, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("This is a file on lxgenicam's built-in software camera.\n", 0), 0u) << text;

    const std::string fifo = folder.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const LxTest::ToolRun unread = RunLimited({"file", "get", "ReadMe", fifo});
    EXPECT_EQ(unread.exitCode, 1);
    EXPECT_NE(unread.err.find("Could not open local file (it is a FIFO that no process reads)"),
              std::string::npos)
        << unread.err;
    EXPECT_EQ(LxTest::FileType(fifo), S_IFIFO);
}

// What stands in the way of a local file is said, not only that it could not be opened.
TEST(ToolSoftwareCameraFiles, ALocalFileThatCannotBeUsedSaysWhy) {
    Folder folder;
    const struct {
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {{"file", "get", "ReadMe", folder.Path("missing/copy.txt")},
         "(the folder " + folder.Path("missing") + " does not exist)"},
        {{"file", "get", "ReadMe", folder.Folder()}, "(it is a folder)"},
        {{"file", "put", folder.Path("absent.bin"), "UserData"}, "(No such file or directory)"},
        {{"file", "put", folder.Folder(), "UserData"}, "(it is a folder)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[2] + " " + c.args[3]);
        const LxTest::ToolRun run = RunLimited(c.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("Could not open local file " + c.reason), std::string::npos) << run.err;
    }
}

}  // namespace
