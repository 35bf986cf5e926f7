// --json of discover, on Aravis's fake GigE Vision camera.
#include <gtest/gtest.h>

#include <algorithm>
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
    ASSERT_TRUE(devices.is_array()) << run.out;
    const auto ours = std::find_if(devices.begin(), devices.end(), [&](const nlohmann::json& device) {
        return device["serial_number"] == camera.Serial();
    });
    ASSERT_NE(ours, devices.end()) << run.out;
    EXPECT_EQ((*ours)["address"], "127.0.0.1");
    EXPECT_EQ((*ours)["vendor_name"], "Aravis");
    for (const char* key : {"mac_address", "model_name", "user_defined_name"})
        EXPECT_TRUE(ours->contains(key)) << key;
}

}  // namespace
