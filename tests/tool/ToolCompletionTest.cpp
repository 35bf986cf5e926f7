// lxgenicam completion bash: the script sourced in bash and its completion function called as
// bash calls it, for commands, options, feature names and enumeration entries of the device that
// the line being completed names.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ToolRunner.h"

namespace {

const std::string kCamera = std::string(LX_SOURCE_DIR) + "/tests/tool/Camera.xml";

struct CompletionCase {
    const char* label;
    // The words as bash splits the line (at blanks and at '='), the last one being completed.
    std::vector<std::string> words;
    std::set<std::string> offered;  // all of these, and no more unless `atLeast`
    bool atLeast;
};

void PrintTo(const CompletionCase& c, std::ostream* os) {
    *os << c.label;
}

// Sources the script in a new bash and calls _lxgenicam for the line; the replies, one a line.
std::set<std::string> Complete(const std::vector<std::string>& words) {
    std::string line = LXGENICAM_TOOL;
    std::string array = "\"$tool\"";
    for (size_t i = 0; i < words.size(); ++i) {
        const bool glued = words[i] == "=" || (i > 0 && words[i - 1] == "=");
        line += (glued ? "" : " ") + words[i];
        array += " '" + words[i] + "'";
    }
    const std::string script = "tool=\"$1\"; source <(\"$tool\" completion bash) || exit 3; COMP_WORDS=(" +
                               array + "); COMP_CWORD=" + std::to_string(words.size()) + "; COMP_LINE='" +
                               line +
                               "'; COMP_POINT=${#COMP_LINE}; _lxgenicam; printf '%s\\n' \"${COMPREPLY[@]}\"";
    const LxTest::ToolRun run = LxTest::RunProgram("/bin/bash", {"-c", script, "bash", LXGENICAM_TOOL});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::set<std::string> replies;
    std::istringstream lines(run.out);
    for (std::string reply; std::getline(lines, reply);)
        if (!reply.empty())
            replies.insert(reply);
    return replies;
}

class ToolCompletionTest : public testing::TestWithParam<CompletionCase> {};

TEST_P(ToolCompletionTest, Offers) {
    const CompletionCase& c = GetParam();
    const std::set<std::string> offered = Complete(c.words);
    if (!c.atLeast) {
        EXPECT_EQ(offered, c.offered);
        return;
    }
    for (const std::string& expected : c.offered)
        EXPECT_TRUE(offered.count(expected)) << expected << " not offered";
}

const CompletionCase kCases[] = {
    {"Commands", {""}, {"tree", "get", "set", "serve", "completion", "version", "help"}, true},
    {"CommandsByPrefix", {"se"}, {"set", "serve"}, false},
    {"GlobalOptions",
     {"--"},
     {"--xml", "--memory", "--gev", "--serial", "--gentl", "--json", "--help"},
     false},
    {"OptionsOfACommand", {"serve", "--"}, {"--port", "--bind", "--help"}, false},
    {"VisibilityLevels", {"tree", "--visibility", ""}, {"beginner", "expert", "guru", "invisible"}, false},
    {"FeatureNames", {"get", "Wid"}, {"Width"}, false},
    {"CommandsToExecute", {"exec", "Acq"}, {"AcquisitionStart", "AcquisitionStop"}, false},
    {"FeaturesToSet", {"set", "PixelF"}, {"PixelFormat="}, false},
    {"EntriesOfAnEnumeration", {"set", "PixelFormat", "=", "Mono1"}, {"Mono10", "Mono12", "Mono16"}, false},
    {"FeaturesToSetBeforeAGrab", {"grab", "-n", "5", "PixelF"}, {"PixelFormat="}, false},
    {"OptionsOfGrab", {"grab", "--"}, {"--timeout", "--help"}, false},
    {"FeaturesOfTheDeviceNamed",
     {"--xml", kCamera, "get", ""},
     {"Width", "PixelFormat", "Gain", "AcquisitionStart"},
     false},
    {"FeaturesOfTheGenTLDeviceNamed", {"--gentl", "lxgenicam-soft", "get", "Wid"}, {"Width"}, false},
    {"DeviceFiles", {"file", "get", ""}, {"UserData", "ReadMe"}, false},
    {"FileActions", {"file", ""}, {"get", "put"}, false},
    {"Shells", {"completion", ""}, {"bash"}, false},
};

INSTANTIATE_TEST_SUITE_P(Lines, ToolCompletionTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CompletionCase>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
