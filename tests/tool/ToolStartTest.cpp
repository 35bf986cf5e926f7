// What the tool loads when: libcurl and libzip only when a road needs them, with a clear error
// when they cannot be loaded then. Their place is taken by files that are no libraries: a tool
// that loaded them at start would not start at all.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <string>

#include "TempFolder.h"
#include "ToolRunner.h"
#include "ZipImage.h"

namespace {

class ToolStartTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"libcurl.so.4", "libzip.so.4"})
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

TEST_F(ToolStartTest, StartsWithoutLibcurlAndLibzip) {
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

}  // namespace
