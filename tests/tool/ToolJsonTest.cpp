// The tool's --json: one JSON document on standard output for tree, get, info, files and version,
// the same feature objects everywhere, and {"error", "code_name"} whenever a command fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ToolRunner.h"

namespace {

using Json = nlohmann::json;

const std::string kCamera = std::string(LX_SOURCE_DIR) + "/tests/tool/Camera.xml";

struct JsonCase {
    const char* label;
    std::vector<std::string> args;  // after --json
    int exitCode;
    Json::value_t document;  // the kind of the document
    const char* codeName;    // of a failure
    const char* firstName;   // the name of the first feature of a list or the object, else ""
};

void PrintTo(const JsonCase& c, std::ostream* os) {
    *os << c.label;
}

class ToolJsonTest : public testing::TestWithParam<JsonCase> {};

TEST_P(ToolJsonTest, PrintsOneDocument) {
    const JsonCase& c = GetParam();
    std::vector<std::string> args{"--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const LxTest::ToolRun run = LxTest::RunTool(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    const Json document = Json::parse(run.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << "not one JSON document: " << run.out;
    EXPECT_EQ(document.type(), c.document) << run.out;
    if (c.exitCode != 0) {
        EXPECT_EQ(document["code_name"], c.codeName) << run.out;
        EXPECT_FALSE(document["error"].get<std::string>().empty());
        EXPECT_FALSE(run.err.empty()) << "the failure still goes to standard error";
    } else if (*c.firstName) {
        const Json& first = document.is_array() ? document.at(0) : document;
        EXPECT_EQ(first["name"], c.firstName) << run.out;
    }
}

const JsonCase kCases[] = {
    {"Tree", {"tree"}, 0, Json::value_t::array, "", "Root"},
    {"TreeOfADescription", {"--xml", kCamera, "tree"}, 0, Json::value_t::array, "", "Root"},
    {"Get", {"get", "Width", "PixelFormat"}, 0, Json::value_t::array, "", "Width"},
    {"Info", {"info", "PixelFormat"}, 0, Json::value_t::object, "", "PixelFormat"},
    {"InfoOfACategory", {"info", "ImageFormatControl"}, 0, Json::value_t::object, "", "ImageFormatControl"},
    {"Files", {"files"}, 0, Json::value_t::array, "", "UserData"},
    {"Version", {"version"}, 0, Json::value_t::object, "", ""},
    {"GetUnknown", {"get", "Width", "Nope"}, 1, Json::value_t::object, "NOT_FOUND", ""},
    {"InfoUnknown", {"info", "Nope"}, 1, Json::value_t::object, "NOT_FOUND", ""},
    {"NoFileAccess", {"--xml", kCamera, "files"}, 1, Json::value_t::object, "NOT_SUPPORTED", ""},
    {"NoDescription",
     {"--xml", "/nonexistent/camera.xml", "tree"},
     1,
     Json::value_t::object,
     "GENICAM_XML_ERROR",
     ""},
    {"RefusedWrite", {"set", "Width=5000"}, 1, Json::value_t::object, "GENAPI_EXCEPTION", ""},
    {"WrongUse", {"tree", "--visibility", "everyone"}, 2, Json::value_t::object, "INVALID_PARAMETER", ""},
    {"UnknownCommand", {"frobnicate"}, 2, Json::value_t::object, "INVALID_PARAMETER", ""},
};

INSTANTIATE_TEST_SUITE_P(Commands, ToolJsonTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<JsonCase>& info) {
                             return std::string(info.param.label);
                         });

TEST(ToolJson, TheFeatureIsTheSameObjectEverywhere) {
    const Json tree = Json::parse(LxTest::RunTool({"--json", "tree"}).out);
    const Json got = Json::parse(LxTest::RunTool({"--json", "get", "Width"}).out);
    const Json info = Json::parse(LxTest::RunTool({"--json", "info", "Width"}).out);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], info);
    const auto inTree =
        std::find_if(tree.begin(), tree.end(), [](const Json& f) { return f["name"] == "Width"; });
    ASSERT_NE(inTree, tree.end());
    EXPECT_EQ(*inTree, info);
    EXPECT_EQ(info["value"], 640);
    EXPECT_EQ(info["inc"], 16);
    // The tree holds each feature once, and those outside the categories too, at their visibility.
    EXPECT_EQ(std::count_if(tree.begin(), tree.end(), [](const Json& f) { return f["name"] == "Width"; }), 1);
    const auto hasLock = [](const Json& features) {
        return std::any_of(features.begin(), features.end(),
                           [](const Json& f) { return f["name"] == "TLParamsLocked"; });
    };
    EXPECT_FALSE(hasLock(tree));
    EXPECT_TRUE(hasLock(Json::parse(LxTest::RunTool({"--json", "tree", "--visibility", "invisible"}).out)));

    const Json files = Json::parse(LxTest::RunTool({"--json", "files"}).out);
    EXPECT_EQ(files, Json::parse(R"([{"name":"UserData","readable":true,"writable":true},
                                     {"name":"ReadMe","readable":true,"writable":false}])"));
    const Json version = Json::parse(LxTest::RunTool({"--json", "version"}).out);
    EXPECT_EQ(version["tool"], version["library"]);
    ASSERT_TRUE(version["libraries"].is_array());
    EXPECT_EQ(version["libraries"][0]["name"], "libLxGenICam64.so");
}

TEST(ToolJson, ARunPrintsADocumentPerCommand) {
    const LxTest::ToolRun run = LxTest::RunTool({"--json", "run"}, "get Width\nset Width=5000\nget Height\n");
    EXPECT_EQ(run.exitCode, 1);
    std::vector<Json> documents;
    size_t start = 0;
    for (size_t end = run.out.find('\n'); end != std::string::npos;
         start = end + 1, end = run.out.find('\n', start))
        documents.push_back(Json::parse(run.out.substr(start, end - start)));
    ASSERT_EQ(documents.size(), 2u) << run.out;
    EXPECT_EQ(documents[0][0]["value"], 640);
    EXPECT_EQ(documents[1]["code_name"], "GENAPI_EXCEPTION");
}

}  // namespace
