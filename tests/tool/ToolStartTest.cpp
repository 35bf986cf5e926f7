// What the tool loads when: libcurl, libzip and libpng only when a road needs them, and the HTTP
// server (with Debian's libcpp-httplib.so.0.11, its TLS and compression) only for serve, with a
// clear error when they cannot be loaded then. Their place is taken by files that are no libraries: a
// tool that loaded them at start would not start at all.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "TempFolder.h"
#include "ToolRunner.h"
#include "ZipImage.h"

namespace {

class ToolStartTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"libcurl.so.4", "libzip.so.4", "libpng16.so.16", "libcpp-httplib.so.0.11"})
            std::ofstream(m_broken.Path(name)) << "no library\n";
        ::setenv("LD_LIBRARY_PATH", m_broken.Folder().c_str(), 1);
        ::setenv("LXGENICAM_LOG_LEVEL", "error", 1);
    }
    void TearDown() override {
        ::unsetenv("LD_LIBRARY_PATH");
        ::unsetenv("LXGENICAM_LOG_LEVEL");
    }
    LxTest::TempFolder m_broken;
};

TEST_F(ToolStartTest, StartsWithoutTheLibrariesOfSingleRoads) {
    const LxTest::ToolRun run = LxTest::RunTool({"version"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const LxTest::ToolRun plain =
        LxTest::RunTool({"--xml", LX_SOURCE_DIR "/tests/tool/Camera.xml", "get", "Width"});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
}

TEST_F(ToolStartTest, SaysWhatARoadNeeds) {
    const std::string zipped = m_broken.Path("camera.zip");
    std::ifstream in(LX_SOURCE_DIR "/tests/tool/Camera.xml", std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(zipped, std::ios::binary) << Zip("Camera.xml", xml);
    const struct {
        const char* name;
        std::string location;
        const char* error;
    } cases[] = {
        {"an HTTP location", "http://127.0.0.1:9/Camera.xml",
         "HTTP retrieval needs libcurl (libcurl.so.4, Debian package libcurl4): cannot load libcurl.so.4"},
        {"a zipped description", zipped,
         "Zipped descriptions need libzip (libzip.so.4, Debian package libzip4): cannot load libzip.so.4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LxTest::ToolRun run = LxTest::RunTool({"--xml", c.location, "get", "Width"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
}

// Frames of the GenTL producer's software camera: a PNG file needs libpng, a PGM file nothing.
TEST_F(ToolStartTest, PngFilesNeedLibpng) {
    const LxTest::ToolRun png =
        LxTest::RunTool({"--gentl", "lxgenicam-soft", "grab", "-o", m_broken.Path("frame.png")});
    EXPECT_EQ(png.exitCode, 1);
    EXPECT_NE(png.err.find("PNG files need libpng (libpng16.so.16, Debian package libpng16-16): cannot load "
                           "libpng16.so.16"),
              std::string::npos)
        << png.err;
    const LxTest::ToolRun pgm =
        LxTest::RunTool({"--gentl", "lxgenicam-soft", "grab", "-o", m_broken.Path("frame.pgm")});
    EXPECT_EQ(pgm.exitCode, 0) << pgm.err;
}

TEST_F(ToolStartTest, ServeSaysWhyItsModuleDoesNotLoad) {
    const LxTest::ToolRun run = LxTest::RunTool({"serve", "--port", "0"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("lxgenicam: serve is not available: cannot load "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("lxgenicam-serve.so: "), std::string::npos) << run.err;
}

// A tool copied without its serve module runs every other command, and says what serve lacks.
TEST(ToolModuleTest, ServeWithoutItsModule) {
    LxTest::TempFolder folder;
    const std::string copy = folder.Path("lxgenicam");
    {
        std::ifstream in(LXGENICAM_TOOL, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
    }
    ASSERT_EQ(::chmod(copy.c_str(), 0755), 0);
    EXPECT_EQ(LxTest::RunProgram(copy.c_str(), {"get", "Width"}).exitCode, 0);
    const LxTest::ToolRun run = LxTest::RunProgram(copy.c_str(), {"serve", "--port", "0"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(
        run.err.find("lxgenicam: serve is not available: its module lxgenicam-serve.so is not installed"),
        std::string::npos)
        << run.err;
}

}  // namespace
