// lxgenicam info: the lines it prints of one feature, and its exit code.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "ToolRunner.h"

namespace {

const std::string kCamera = LX_SOURCE_DIR "/tests/tool/InfoCamera.xml";

struct InfoCase {
    const char* name;
    std::string description;
    const char* feature;
    int exitCode;
    const char* out;  // regular expression standard output must contain
    const char* err;  // regular expression standard error must contain
};

void PrintTo(const InfoCase& c, std::ostream* os) {
    *os << c.name;
}

class ToolInfoTest : public testing::TestWithParam<InfoCase> {};

TEST_P(ToolInfoTest, PrintsTheFeature) {
    const InfoCase& c = GetParam();
    const LxTest::ToolRun run = LxTest::RunTool({"--xml", c.description, "info", c.feature});
    EXPECT_EQ(run.exitCode, c.exitCode) << "stderr:\n" << run.err;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(c.out))) << "stdout:\n" << run.out;
    EXPECT_TRUE(std::regex_search(run.err, std::regex(c.err))) << "stderr:\n" << run.err;
}

const InfoCase kCases[] = {
    {"StandardNameSpace", kCamera, "Gain", 0, "\nname space: +Standard\n", "^$"},
    {"CustomNameSpace", kCamera, "TapSelector", 0, "\nname space: +Custom\n", "^$"},
    {"NameSpaceCustomWhenNotGiven", kCamera, "VendorBoost", 0, "\nname space: +Custom\n", "^$"},
    {"SelectedBy", kCamera, "Gain", 0, "\nselected by: +GainSelector TapSelector\n", "^$"},
    {"Selects", kCamera, "TapSelector", 0, "\nselects: +Gain VendorBoost\n", "^$"},
    {"SelectedByNothing", kCamera, "GainSelector", 0, "^(?![\\s\\S]*selected by)[\\s\\S]*\nselects: +Gain\n", "^$"},
    {"DeviceCannotBeOpened", "/nonexistent/InfoCamera.xml", "Gain", 1, "^$", "cannot load the description"},
};

INSTANTIATE_TEST_SUITE_P(Info, ToolInfoTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<InfoCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
