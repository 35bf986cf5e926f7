// --json of discover, on Aravis's fake GigE Vision camera.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "FakeCamera.h"
#include "ToolRunner.h"

namespace {

TEST(ToolJsonGev, DiscoverListsTheCamera) {
    GevTest::FakeCamera camera;
    std::string why;
    bool skip = false;
    if (!camera.Start(why, skip)) {
        if (skip)
            GTEST_SKIP() << why;
        FAIL() << why;
    }
    const LxTest::ToolRun run = LxTest::RunTool({"--json", "discover", "--address", "127.0.0.1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json devices = nlohmann::json::parse(run.out);
    ASSERT_EQ(devices.size(), 1u) << run.out;
    EXPECT_EQ(devices[0]["address"], "127.0.0.1");
    EXPECT_EQ(devices[0]["serial_number"], camera.Serial());
    EXPECT_EQ(devices[0]["vendor_name"], "Aravis");
    for (const char* key : {"mac_address", "model_name", "user_defined_name"})
        EXPECT_TRUE(devices[0].contains(key)) << key;
    camera.Stop();

    const LxTest::ToolRun none =
        LxTest::RunTool({"--json", "discover", "--address", "127.0.0.1", "--timeout", "300"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(nlohmann::json::parse(none.out)["code_name"], "TIMEOUT") << none.out;
}

}  // namespace
