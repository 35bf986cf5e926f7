// The feature browser's server through its JSON interface, with cpp-httplib's client: reading,
// writing and executing features and what each refusal answers, the changes told on the event
// streams (dependent features, polled ones), settings and device files, the checks that keep
// other sites' pages out, many event streams at once, and how the server starts and stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ServeTestSupport.h"

namespace {

using ServeTest::EventStream;
using ServeTest::Json;
using ServeTest::RawConnection;
using ServeTest::ServeProcess;

// The default device has no Brightness, Sharpness, Tuning or polled Counter, so the tests that
// need them serve this description. SERVE_TEST_DIR is a macro given from outside this source, so
// the path does not depend on the working directory.
const std::string kServeCamera = std::string(SERVE_TEST_DIR) + "/ServeCamera.xml";

// How many event streams the server holds open at once.
constexpr size_t FeatureServerStreams() {
    // This has to equal the server's own limit. With a larger number here an Open that must
    // succeed would be refused, and with a smaller one the stream that must be refused would open.
    return 64;
}

// The tool serving a device; each test gets its own, from its first values.
class ServedDevice : public testing::Test {
protected:
    // SetUp calls this without options; a test that needs another device calls it again, and the
    // assignments replace the server and client it had. The new process is constructed before the
    // old one is destroyed, so for a moment both exist and they cannot share a port. The ASSERT
    // leaves only this function: after a failure in SetUp googletest skips the test body, but a
    // body that called Serve itself goes on.
    void Serve(const std::vector<std::string>& deviceOptions = {}) {
        m_server = std::make_unique<ServeProcess>(deviceOptions);
        m_port = m_server->Port();
        ASSERT_GT(m_port, 0) << m_server->Errors();
        m_client = std::make_unique<httplib::Client>("127.0.0.1", m_port);
    }
    void SetUp() override { Serve(); }
    // Runs after each test of the fixture, even one that a failed ASSERT cut short, so every such
    // test also checks that the server it ends with exits with status 0 on SIGTERM. The pointer is
    // null only when no server could be constructed.
    void TearDown() override {
        if (m_server) {
            EXPECT_EQ(m_server->Stop(SIGTERM), 0) << m_server->Errors();
        }
    }

    httplib::Result Put(const std::string& path, const std::string& body,
                        const std::string& type = "application/json", const httplib::Headers& headers = {}) {
        return m_client->Put(path.c_str(), headers, body, type.c_str());
    }
    // The value is JSON text pasted in as it stands, so a string brings its own quotes:
    // "\"Mono16\"" sends {"value": "Mono16"}, while "800" sends a number. Nothing is escaped here.
    httplib::Result Write(const std::string& name, const std::string& value) {
        return Put("/api/features/" + name, "{\"value\": " + value + "}");
    }
    // The body is an empty object, not nothing, because the server answers 411 to a POST without a
    // length and 415 to one that is not JSON.
    httplib::Result Execute(const std::string& name) {
        return m_client->Post(("/api/features/" + name + "/execute").c_str(), "{}", "application/json");
    }
    // A request without any answer gives a null Json and records no failure itself; the caller's
    // comparison then fails. A wrong status is recorded but does not stop the test. Parsing is
    // told not to throw, so a body that is not JSON comes back as a discarded value.
    Json Get(const std::string& path, int status = 200) {
        const httplib::Result result = m_client->Get(path.c_str());
        if (!result)
            return Json();
        EXPECT_EQ(result->status, status) << path << ": " << result->body;
        return Json::parse(result->body, nullptr, false);
    }
    // Asks the server again instead of trusting the answer to a write, so a comparison with it
    // shows what the device now holds.
    Json Value(const std::string& name) { return Get("/api/features/" + name)["value"]; }

    // Declared before the client, so if both are left to the destructor the client goes first and
    // the server after it.
    std::unique_ptr<ServeProcess> m_server;
    std::unique_ptr<httplib::Client> m_client;
    // The port the running server reported. Event streams and raw connections are opened on it,
    // and GuardTest puts it into headers, so it must follow each call of Serve.
    int m_port = 0;
};

// For answers to Put, Write, Execute and Post, parsed as leniently as in Get but without a look at
// the status, which the tests check themselves.
Json Body(const httplib::Result& result) {
    return result ? Json::parse(result->body, nullptr, false) : Json();
}

// Keeps the order of the answer, which the tests of the tree order rely on. A feature without a
// text name makes the conversion throw and so fails the test.
std::vector<std::string> Names(const Json& features) {
    std::vector<std::string> names;
    for (const Json& feature : features)
        names.push_back(feature["name"]);
    return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// ---- reading ----

TEST_F(ServedDevice, ListsEveryFeatureInTreeOrder) {
    const std::vector<std::string> all = Names(Get("/api/features"));
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), "Root");
    // A category comes before what it holds; features outside the categories come last.
    const auto at = [&](const char* name) { return std::find(all.begin(), all.end(), name) - all.begin(); };
    // The comparisons are between positions in the list, so they hold however many features lie in
    // between.
    EXPECT_LT(at("ImageFormatControl"), at("Width"));
    EXPECT_LT(at("Width"), at("PayloadSize"));
    EXPECT_EQ(all.back(), "TLParamsLocked");
    // Exactly one fails both for a missing feature and for one listed twice.
    EXPECT_EQ(std::count(all.begin(), all.end(), "Width"), 1);

    const std::vector<std::string> image = Names(Get("/api/features?category=ImageFormatControl"));
    // A category's list begins with the category itself, which is why its size is one more than
    // the number of features below it.
    EXPECT_EQ(image.front(), "ImageFormatControl");
    EXPECT_TRUE(Has(image, "PixelFormat"));
    EXPECT_FALSE(Has(image, "DeviceVendorName"));
    EXPECT_FALSE(Has(image, "TLParamsLocked"));

    // An unknown name in the list is left out without an error, while an unknown category is a 404
    // and an unknown visibility a 400.
    EXPECT_EQ(Names(Get("/api/features?names=Height,Nope,Width")),
              (std::vector<std::string>{"Height", "Width"}));
    EXPECT_EQ(Get("/api/features?category=Nope", 404)["code_name"], "NOT_FOUND");
    EXPECT_EQ(Get("/api/features?visibility=everyone", 400)["code_name"], "INVALID_PARAMETER");

    const Json width = Get("/api/features/Width");
    // 640 is the width a fresh device starts with. The settings, guard and refusal tests use the
    // same number to show that nothing was changed, so they all depend on it.
    EXPECT_EQ(width["value"], 640);
    EXPECT_EQ(width["max"], 1920);
    EXPECT_EQ(width["unit"], "px");
    EXPECT_EQ(Get("/api/features/Nope", 404)["code_name"], "NOT_FOUND");
    const Json device = Get("/api/device");
    EXPECT_EQ(device["kind"], "software");
    EXPECT_EQ(device["file_access"], true);
}

TEST_F(ServedDevice, VisibilityLeavesOutWhatIsAboveIt) {
    Serve({"--xml", kServeCamera});
    // The spellings differ in case on purpose: "beginner", "Expert" and "guru" must all be
    // understood. The empty level stands for a request without the parameter, which lists even the
    // Guru feature.
    const std::vector<std::pair<std::string, std::vector<bool>>> levels = {
        // Brightness (Beginner), Sharpness (Expert), Tuning (Guru)
        {"beginner", {true, false, false}},
        {"Expert", {true, true, false}},
        {"guru", {true, true, true}},
        {"", {true, true, true}},
    };
    for (const auto& level : levels) {
        // The query is added only for a level that has a name, so the last row asks for plain
        // /api/features.
        const std::vector<std::string> names =
            Names(Get("/api/features" + (level.first.empty() ? "" : "?visibility=" + level.first)));
        EXPECT_EQ(Has(names, "Brightness"), level.second[0]) << level.first;
        EXPECT_EQ(Has(names, "Sharpness"), level.second[1]) << level.first;
        EXPECT_EQ(Has(names, "Tuning"), level.second[2]) << level.first;
    }
}

// ---- writing ----

struct WriteCase {
    // Becomes part of the test's name, where googletest takes only letters, digits and
    // underscores, and it must be unique in the table.
    const char* label;
    const char* feature;
    // Given whole and not built by Write, so that the table can also send bodies that are no
    // object or lack the value.
    const char* body;  // the whole request body
    int status;
    // Not looked at when the status is 200, as the test returns before it compares them.
    const char* codeName;     // of a refusal
    const char* messagePart;  // of a refusal's message
};

// Each row is a test of its own with a fresh server, so no row sees what another wrote and their
// order does not matter.
class WriteTest : public ServedDevice, public testing::WithParamInterface<WriteCase> {};

TEST_P(WriteTest, AnswersAndLeavesTheDeviceAsItSays) {
    const WriteCase& c = GetParam();
    // Reads the feature first, so that a refusal can be compared with what was there. The unknown
    // feature has to answer 404 already here; its answer holds no value, so the last check is
    // passed over for it.
    const Json before =
        Get("/api/features/" + std::string(c.feature), std::string(c.feature) == "Nope" ? 404 : 200);
    const httplib::Result result = Put("/api/features/" + std::string(c.feature), c.body);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status) << result->body;
    const Json answer = Body(result);
    if (c.status == 200) {
        EXPECT_EQ(answer["name"], c.feature);
        // Both sides are parsed JSON, so the comparison is of type and value, not of how a number
        // was spelled.
        EXPECT_EQ(answer["value"], Json::parse(c.body)["value"]);
        EXPECT_EQ(Value(c.feature), answer["value"]);
        return;
    }
    EXPECT_EQ(answer["code_name"], c.codeName) << result->body;
    EXPECT_NE(answer["error"].get<std::string>().find(c.messagePart), std::string::npos) << result->body;
    // A refusal must leave the old value in place. Features whose description carries no value
    // have nothing to compare.
    if (before.contains("value")) {
        EXPECT_EQ(Value(c.feature), before["value"]) << "a refused write changed the device";
    }
}

// The statuses fall into three groups: 400 when the value or body itself is wrong, 409 when the
// feature cannot be written, 404 when it does not exist. Some refusals need a closer look: 32
// hexadecimal digits are 16 bytes, which is not the register's length; 17 is within Width's range
// but off its step; 18446744073709551615 is 2^64 - 1, valid JSON but too large for a signed 64-bit
// integer.
const WriteCase kWrites[] = {
    {"Integer", "Width", R"({"value": 800})", 200, "", ""},
    {"Float", "ExposureTime", R"({"value": 2500.25})", 200, "", ""},
    {"Enumeration", "PixelFormat", R"({"value": "Mono16"})", 200, "", ""},
    {"Boolean", "ReverseX", R"({"value": true})", 200, "", ""},
    {"String", "DeviceUserID", R"({"value": "left camera"})", 200, "", ""},
    {"Register", "FileAccessBuffer", R"({"value": "00112233445566778899aabbccddeeff"})", 400,
     "INVALID_PARAMETER", "bytes, not 16"},
    {"AboveTheMaximum", "Width", R"({"value": 5000})", 400, "GENAPI_EXCEPTION", "5000"},
    {"OffTheIncrement", "Width", R"({"value": 17})", 400, "GENAPI_EXCEPTION", "17"},
    {"BelowTheMinimum", "ExposureTime", R"({"value": 1})", 400, "GENAPI_EXCEPTION", "ExposureTime"},
    {"NoEntry", "PixelFormat", R"({"value": "Mono99"})", 400, "GENAPI_EXCEPTION", "Mono99"},
    {"TextForAnInteger", "Width", R"({"value": "wide"})", 400, "INVALID_PARAMETER", "takes an integer"},
    {"NumberForABoolean", "ReverseX", R"({"value": 1})", 400, "INVALID_PARAMETER", "true or false"},
    {"BeyondInt64", "Width", R"({"value": 18446744073709551615})", 400, "INVALID_PARAMETER", "beyond"},
    {"NotJson", "Width", "800", 400, "INVALID_PARAMETER", "JSON object"},
    {"NoValue", "Width", R"({"width": 800})", 400, "INVALID_PARAMETER", "JSON object"},
    {"ReadOnly", "PayloadSize", R"({"value": 1})", 409, "STATE_ERROR", "read-only"},
    {"Category", "ImageFormatControl", R"({"value": 1})", 409, "STATE_ERROR", "a category has no value"},
    {"Command", "AcquisitionStart", R"({"value": true})", 400, "INVALID_PARAMETER", "execute it"},
    {"Unknown", "Nope", R"({"value": 1})", 404, "NOT_FOUND", "Nope"},
};

INSTANTIATE_TEST_SUITE_P(SoftwareCamera, WriteTest, testing::ValuesIn(kWrites),
                         [](const testing::TestParamInfo<WriteCase>& info) {
                             // Names the test after its row, so a failure reads as the label and
                             // not as an index.
                             return std::string(info.param.label);
                         });

TEST_F(ServedDevice, RegistersAreWrittenAsHexadecimalText) {
    // The length is counted in bytes, so the text needs twice as many digits. It is asked for, not
    // written down here, because a register takes only its exact length.
    const size_t length = Get("/api/features/FileAccessBuffer")["length"];
    std::string hex;
    // Adds two digits per byte, the low half of the index first: index 18 is 0x12 and gives "21",
    // index 26 is 0x1A and gives "A1". Neighbouring bytes differ, so swapped or shifted bytes
    // would show.
    for (size_t i = 0; i < length; ++i)
        hex += "0123456789ABCDEF"[i % 16] + std::string(1, "0123456789ABCDEF"[(i / 16) % 16]);
    const httplib::Result written = Write("FileAccessBuffer", "\"" + hex + "\"");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->status, 200) << written->body;
    // The text was sent in capitals and is expected back in small letters, so it is lowered before
    // the comparison.
    std::transform(hex.begin(), hex.end(), hex.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(Value("FileAccessBuffer"), hex);
    // One digit less leaves half a byte; the next line has the right length but no hexadecimal
    // digits. Both are refused.
    EXPECT_EQ(Write("FileAccessBuffer", "\"" + hex.substr(1) + "\"")->status, 400);
    EXPECT_EQ(Write("FileAccessBuffer", "\"" + std::string(hex.size(), 'g') + "\"")->status, 400);
}

TEST_F(ServedDevice, AFeatureThatCannotBeWrittenNowSaysWhy) {
    // Locks Width by way of another feature. The same reason must then appear in the refusal of
    // the write and in the description of the feature.
    ASSERT_EQ(Write("TLParamsLocked", "1")->status, 200);
    const httplib::Result locked = Write("Width", "800");
    EXPECT_EQ(locked->status, 409);
    EXPECT_NE(Body(locked)["error"].get<std::string>().find("locked by TLParamsLocked"), std::string::npos)
        << locked->body;
    EXPECT_EQ(Get("/api/features/Width")["not_writable_because"], "locked by TLParamsLocked");
    // The lock has to be off again, or the next write would be refused for it and never show the
    // device's own reason.
    ASSERT_EQ(Write("TLParamsLocked", "0")->status, 200);

    // What the device itself refuses comes back with its reason.
    ASSERT_EQ(Execute("AcquisitionStart")->status, 200);
    const httplib::Result refused = Write("Width", "800");
    EXPECT_EQ(refused->status, 409);
    EXPECT_NE(refused->body.find("cannot change while the camera acquires"), std::string::npos)
        << refused->body;
    // Neither of the two refused writes may have reached the device, so Width still has its first
    // value.
    EXPECT_EQ(Value("Width"), 640);
}

TEST_F(ServedDevice, ExecutesCommands) {
    const httplib::Result started = Execute("AcquisitionStart");
    ASSERT_TRUE(started);
    EXPECT_EQ(started->status, 200) << started->body;
    EXPECT_EQ(Body(started)["done"], true);

    // The trigger is a command but the device's state forbids it, hence 409. Width exists but is
    // no command, hence 400, and an unknown name is 404.
    const httplib::Result refused = Execute("TriggerSoftware");
    EXPECT_EQ(refused->status, 409);
    EXPECT_NE(refused->body.find("TriggerMode is Off"), std::string::npos) << refused->body;
    EXPECT_EQ(Execute("Width")->status, 400);
    EXPECT_EQ(Execute("Nope")->status, 404);
}

// ---- changes ----

TEST_F(ServedDevice, ToldEveryChangeAWriteMakes) {
    // The stream is opened before the first write, so the changes that write makes are told while
    // it listens.
    EventStream events(m_port);
    ASSERT_TRUE(events.Open());
    ASSERT_EQ(Write("Width", "800")->status, 200);
    EXPECT_TRUE(events.WaitFor("Width", 800));
    // One byte a pixel at the first height of 480: 800 * 480 is 384000. Mono16 takes two bytes, so
    // the same picture later needs 768000.
    EXPECT_TRUE(events.WaitFor("PayloadSize", 800 * 480));
    // A range that follows from the value written changes too.
    EXPECT_TRUE(events.WaitFor("OffsetX"));
    ASSERT_EQ(Write("PixelFormat", "\"Mono16\"")->status, 200);
    EXPECT_TRUE(events.WaitFor("PayloadSize", 800 * 480 * 2));
    // A selector's change shows the selected feature's value for the new selection.
    ASSERT_EQ(Write("GainSelector", "\"Red\"")->status, 200);
    // The 6 is written while Red is selected, so All still has its gain of 0, and going back to
    // All must tell that value although nobody wrote it.
    ASSERT_EQ(Write("Gain", "6")->status, 200);
    ASSERT_EQ(Write("GainSelector", "\"All\"")->status, 200);
    EXPECT_TRUE(events.WaitFor("Gain", 0));
    // Each change carries the value and also the feature's whole description, and both must speak
    // of the same feature.
    for (const Json& change : events.Changes()) {
        EXPECT_TRUE(change.contains("value"));
        EXPECT_EQ(change["feature"]["name"], change["name"]);
    }
    // A refused write tells nothing.
    const size_t told = events.Changes().size();
    ASSERT_EQ(Write("Width", "5000")->status, 400);
    // Serves as a marker: once Height's change has arrived, one told for the refused write before
    // it would have arrived too. So the test need not wait for something that should not come.
    ASSERT_EQ(Write("Height", "402")->status, 200);
    EXPECT_TRUE(events.WaitFor("Height", 402));
    for (size_t i = told; i < events.Changes().size(); ++i)
        EXPECT_NE(events.Changes()[i]["name"], "Width");
}

TEST_F(ServedDevice, PolledFeaturesAreReadAgainWhileSomeoneWatches) {
    Serve({"--xml", kServeCamera});
    EventStream events(m_port);
    ASSERT_TRUE(events.Open());
    // The node map cannot see that the counter's register changes: only its poll does.
    ASSERT_EQ(Write("CounterPreset", "7")->status, 200);
    EXPECT_TRUE(events.WaitFor("Counter", 7, 5000));
}

// ---- settings and files ----

TEST_F(ServedDevice, SettingsGoOutAndComeBack) {
    // Taken while Width is still 640, so loading this text back must undo the write of 800 below.
    // The text has one feature a line, with a tab between name and value.
    const httplib::Result saved = m_client->Get("/api/settings");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, 200);
    EXPECT_NE(saved->body.find("Width\t640\n"), std::string::npos) << saved->body;
    EXPECT_NE(saved->get_header_value("Content-Disposition").find("attachment"), std::string::npos);

    ASSERT_EQ(Write("Width", "800")->status, 200);
    EventStream events(m_port);
    ASSERT_TRUE(events.Open());
    // The saved body goes back unaltered, as plain bytes: this path answers 415 to JSON.
    const httplib::Result loaded = Put("/api/settings", saved->body, "application/octet-stream");
    EXPECT_EQ(loaded->status, 200) << loaded->body;
    EXPECT_EQ(Value("Width"), 640);
    EXPECT_TRUE(events.WaitFor("Width", 640));

    // Only the second line is wrong, as 5000 is beyond Height's range. The answer names that line
    // alone, counted from 1.
    const httplib::Result refused =
        Put("/api/settings", "Width\t800\nHeight\t5000\n", "application/octet-stream");
    EXPECT_EQ(refused->status, 400);
    const Json answer = Body(refused);
    ASSERT_EQ(answer["problems"].size(), 1u) << refused->body;
    EXPECT_EQ(answer["problems"][0].get<std::string>().rfind("line 2: ", 0), 0u) << refused->body;
    // The good line was taken although the other failed: loading is not all or nothing, and a 400
    // here does not mean that the device is unchanged.
    EXPECT_EQ(Value("Width"), 800);
    EXPECT_EQ(Put("/api/settings", "", "application/octet-stream")->status, 200);
}

TEST_F(ServedDevice, DeviceFilesGoOutAndComeBack) {
    EXPECT_EQ(Get("/api/files"), Json::parse(R"([{"name":"UserData","readable":true,"writable":true},
                                                 {"name":"ReadMe","readable":true,"writable":false}])"));
    std::string bytes(5000, '\0');
    // As 7 is odd, the products run through all 256 byte values before they repeat, zero and line
    // ends included, so a transfer that treats the content as text would spoil it.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    const httplib::Result written = Put("/api/files/UserData", bytes, "application/octet-stream");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->status, 200) << written->body;
    EXPECT_EQ(Body(written)["size"], bytes.size());
    const httplib::Result read = m_client->Get("/api/files/UserData");
    EXPECT_EQ(read->status, 200);
    EXPECT_EQ(read->body, bytes);
    EXPECT_EQ(read->get_header_value("Content-Type"), "application/octet-stream");

    EXPECT_NE(m_client->Get("/api/files/ReadMe")->body.find("software camera"), std::string::npos);
    // The list gave ReadMe as not writable, and the write is refused as a matter of state with
    // 409, unlike the 404 for a file that does not exist.
    EXPECT_EQ(Put("/api/files/ReadMe", "new", "application/octet-stream")->status, 409);
    EXPECT_EQ(m_client->Get("/api/files/Nope")->status, 404);
    // The device holds 64 KiB: more is refused before it is read.
    EXPECT_EQ(Put("/api/files/UserData", std::string(64 * 1024 + 1, 'x'), "application/octet-stream")->status,
              413);
}

TEST_F(ServedDevice, ADeviceWithoutFileAccessSaysSo) {
    Serve({"--xml", kServeCamera});
    // A 404 as for an unknown path, but with a code of its own, so a client can tell a device
    // without files from a wrong address. The device's description says the same beforehand.
    EXPECT_EQ(Get("/api/files", 404)["code_name"], "NOT_SUPPORTED");
    EXPECT_EQ(Get("/api/device")["file_access"], false);
}

// ---- what keeps other sites out ----

struct GuardCase {
    const char* label;
    const char* method;
    const char* path;
    std::vector<std::pair<const char*, const char*>> headers;  // "{port}" stands for the port
    // Used by the PUT rows only; a GET is sent without it.
    const char* contentType;
    size_t bodyBytes;  // a JSON write of Width when 0
    int status;
};

// As with WriteTest, each row has a fresh server, so Width is 640 before every request.
class GuardTest : public ServedDevice, public testing::WithParamInterface<GuardCase> {};

TEST_P(GuardTest, RefusesOrTakes) {
    const GuardCase& c = GetParam();
    httplib::Headers headers;
    for (const auto& header : c.headers) {
        std::string value = header.second;
        // The port is known only once the server runs, so the table holds a placeholder of six
        // characters that is replaced here. Headers without it are sent as they stand.
        const size_t at = value.find("{port}");
        if (at != std::string::npos)
            value.replace(at, 6, std::to_string(m_port));
        headers.emplace(header.first, value);
    }
    // A body of a given size is all spaces and no JSON. The row that uses it expects 413, so the
    // size must be judged before the content, which alone would give 400.
    const std::string body = c.bodyBytes ? std::string(c.bodyBytes, ' ') : R"({"value": 800})";
    httplib::Result result = std::string(c.method) == "GET"
                                 ? m_client->Get(c.path, headers)
                                 : m_client->Put(c.path, headers, body, c.contentType);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status) << result->body;
    // Holds for accepted requests as well: without this header a browser does not let a page of
    // another origin read the answer.
    EXPECT_FALSE(result->has_header("Access-Control-Allow-Origin"));
    if (result->status != 200) {
        EXPECT_TRUE(Body(result).contains("code_name")) << result->body;
        // The body would have set 800, so 640 shows that the refusal came before the write.
        EXPECT_EQ(Value("Width"), 640) << "a refused write changed the device";
    }
}

// Host must name this server with its port, in any case of letters; a Host without a port means
// port 80 and is refused too. Origin, if sent, must be the server's own. Requests a browser marks
// as coming from another site get none of the interface, but the page itself opens, so links to it
// work. Browsers send form and plain text types across sites without asking first, so writes have
// to be JSON. The large body is 1048577 bytes, one over 1 MiB.
const GuardCase kGuards[] = {
    {"OwnHost", "GET", "/api/features/Width", {}, "", 0, 200},
    {"Localhost", "GET", "/api/features/Width", {{"Host", "LocalHost:{port}"}}, "", 0, 200},
    {"AnotherName", "GET", "/api/features/Width", {{"Host", "attacker.example:{port}"}}, "", 0, 403},
    {"AnotherPort", "GET", "/", {{"Host", "127.0.0.1:1"}}, "", 0, 403},
    {"NoPort", "GET", "/", {{"Host", "localhost"}}, "", 0, 403},
    {"OwnOrigin",
     "PUT",
     "/api/features/Width",
     {{"Origin", "http://127.0.0.1:{port}"}},
     "application/json",
     0,
     200},
    {"LocalhostOrigin",
     "PUT",
     "/api/features/Width",
     {{"Origin", "http://localhost:{port}"}},
     "application/json",
     0,
     200},
    {"AnotherOrigin",
     "PUT",
     "/api/features/Width",
     {{"Origin", "http://attacker.example"}},
     "application/json",
     0,
     403},
    {"NullOrigin", "PUT", "/api/features/Width", {{"Origin", "null"}}, "application/json", 0, 403},
    {"CrossSiteRead", "GET", "/api/settings", {{"Sec-Fetch-Site", "cross-site"}}, "", 0, 403},
    {"SameSiteRead", "GET", "/api/features/Width", {{"Sec-Fetch-Site", "same-site"}}, "", 0, 403},
    {"OwnPageRead", "GET", "/api/features/Width", {{"Sec-Fetch-Site", "same-origin"}}, "", 0, 200},
    {"TypedInRead", "GET", "/api/features/Width", {{"Sec-Fetch-Site", "none"}}, "", 0, 200},
    {"PageLinkedFromElsewhere", "GET", "/", {{"Sec-Fetch-Site", "cross-site"}}, "", 0, 200},
    {"JsonWithCharset", "PUT", "/api/features/Width", {}, "application/json; charset=utf-8", 0, 200},
    {"FormType", "PUT", "/api/features/Width", {}, "application/x-www-form-urlencoded", 0, 415},
    {"PlainText", "PUT", "/api/features/Width", {}, "text/plain", 0, 415},
    {"JsonSettings", "PUT", "/api/settings", {}, "application/json", 0, 415},
    {"LargeBody", "PUT", "/api/features/Width", {}, "application/json", (1 << 20) + 1, 413},
};

INSTANTIATE_TEST_SUITE_P(SoftwareCamera, GuardTest, testing::ValuesIn(kGuards),
                         [](const testing::TestParamInfo<GuardCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(ServedDevice, AWriteNeedsALengthAndTheConnectionClosesAfterARefusal) {
    const std::string host = "Host: 127.0.0.1:" + std::to_string(m_port) + "\r\n";
    // Written out by hand, because the HTTP client would add a proper length itself. The last
    // request announces 2000000 bytes and sends none, so its 413 has to be decided from the
    // headers alone.
    const std::vector<std::pair<std::string, std::string>> requests = {
        {"POST /api/features/AcquisitionStart/execute HTTP/1.1\r\n" + host +
             "Content-Type: application/json\r\n\r\n",
         "HTTP/1.1 411"},
        {"PUT /api/features/Width HTTP/1.1\r\n" + host +
             "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n{\"va\r\n0\r\n\r\n",
         "HTTP/1.1 411"},
        {"GET /api/device HTTP/1.1\r\n" + host + "Content-Length: 2000000\r\n\r\n", "HTTP/1.1 413"},
    };
    for (const auto& request : requests) {
        // A new connection for each request, since the server closes the one it refused on.
        RawConnection connection(m_port);
        ASSERT_TRUE(connection.Send(request.first));
        ASSERT_TRUE(connection.ReadUntil("\r\n\r\n", 10000)) << request.first;
        EXPECT_EQ(connection.Received().rfind(request.second, 0), 0u) << connection.Received();
        // The server has not read the body of a refused request. On a connection kept open, bytes
        // that still came would be taken for the start of the next request.
        EXPECT_NE(connection.Received().find("Connection: close"), std::string::npos)
            << connection.Received();
    }
}

TEST_F(ServedDevice, ThePageIsBuiltIn) {
    const httplib::Result page = m_client->Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->body.find("app.js"), std::string::npos);
    for (const char* asset : {"/app.js", "/style.css", "/index.html"})
        EXPECT_EQ(m_client->Get(asset)->status, 200) << asset;
    // These headers bind the page to what its own server delivers and keep other pages from
    // showing it in a frame.
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'self'"),
              std::string::npos);
    EXPECT_EQ(page->get_header_value("X-Frame-Options"), "DENY");
    EXPECT_EQ(m_client->Get("/nothing.js")->status, 404);
    // Unknown paths below /api answer with the same JSON error as the rest of the interface.
    EXPECT_EQ(Get("/api/nothing", 404)["code_name"], "NOT_FOUND");
}

// ---- the live image ----

// The software camera has no stream: the interface says so, and a start is refused, as are
// starts and stops from another site's page or of another type.
TEST_F(ServedDevice, ADeviceWithoutAStreamSaysSo) {
    const Json status = Get("/api/stream");
    EXPECT_EQ(status["available"], false);
    EXPECT_EQ(status["running"], false);
    // The frame is there but null, not left out, so a client can always ask for it.
    EXPECT_EQ(status["frame"], nullptr);
    EXPECT_EQ(status["statistics"]["frames_complete"], 0);
    EXPECT_EQ(status["error"].get<std::string>().rfind("cannot acquire images from the software camera: ", 0),
              0u)
        << status;
    const httplib::Result started = m_client->Post("/api/stream/start", "{}", "application/json");
    ASSERT_TRUE(started);
    EXPECT_EQ(started->status, 409);
    EXPECT_EQ(Body(started)["code_name"], "NOT_SUPPORTED");
    EXPECT_EQ(Get("/api/frame.png", 404)["code_name"], "NOT_FOUND");
    // Stopping can be repeated at will, unlike a start, which this device refuses with 409.
    const httplib::Result stopped = m_client->Post("/api/stream/stop", "{}", "application/json");
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->status, 200) << "nothing to stop is no failure";

    // Without the checks a start would answer 409 and a stop 200 on this device. So 403 and 415
    // show that the origin and type are judged before the device is asked.
    const struct {
        const char* label;
        httplib::Headers headers;
        const char* type;
        int status;
    } refused[] = {
        {"another site's page", {{"Origin", "http://attacker.example"}}, "application/json", 403},
        {"a form's type", {}, "application/x-www-form-urlencoded", 415},
        {"another site's request", {{"Sec-Fetch-Site", "cross-site"}}, "application/json", 403},
    };
    for (const auto& c : refused)
        for (const char* path : {"/api/stream/start", "/api/stream/stop"}) {
            SCOPED_TRACE(std::string(c.label) + " " + path);
            const httplib::Result result = m_client->Post(path, c.headers, "{}", c.type);
            ASSERT_TRUE(result);
            EXPECT_EQ(result->status, c.status) << result->body;
        }
    httplib::Headers elsewhere{{"Sec-Fetch-Site", "cross-site"}};
    // The same order for the image: there is none, so a request from the own page gets 404, but
    // this one must already end at 403.
    EXPECT_EQ(m_client->Get("/api/frame.png", elsewhere)->status, 403) << "another site's image";
}

// ---- many event streams ----

TEST_F(ServedDevice, FiftyEventStreamsAndOrdinaryRequestsAllGoOn) {
    // Below the limit of 64, so all of these must open; the rest of the places are filled further
    // down.
    constexpr int kStreams = 50;
    std::vector<std::unique_ptr<EventStream>> streams;
    for (int i = 0; i < kStreams; ++i) {
        streams.push_back(std::make_unique<EventStream>(m_port));
        ASSERT_TRUE(streams.back()->Open()) << "stream " << i;
    }
    // Changes reach every stream while requests are answered.
    int value = 16;
    // The lambda keeps counting in value, so the second call goes on where the first ended. An
    // ASSERT that fails inside leaves the lambda only, not the test.
    const auto writeAndRead = [&](int writes) {
        for (int i = 0; i < writes; ++i) {
            // What the streams were told before this write is not looked at again.
            for (auto& stream : streams)
                stream->Connection().Received().clear();
            // Goes through the 120 widths from 16 to 1920 in steps of 16 and starts again, so each
            // write differs from the last and makes a change to tell. After 400 writes value is
            // 656, after 800 it is 1296.
            value = value == 1920 ? 16 : value + 16;
            const httplib::Result written = Write("Width", std::to_string(value));
            ASSERT_TRUE(written);
            ASSERT_EQ(written->status, 200);
            // Eleven entries: the category itself and the ten features in it.
            ASSERT_EQ(Get("/api/features?category=ImageFormatControl").size(), 11u);
            // Takes in what has come so far on each stream, so that unread events do not pile up
            // on the connections.
            for (auto& stream : streams)
                stream->Connection().ReadSome(0);
        }
    };
    // Warm: the server keeps the last changes (some 3 a write) for streams that fall behind.
    writeAndRead(400);
    // Measured only after the first round, when the store of last changes has filled; otherwise
    // its ordinary growth would count as a leak.
    const long warmKiB = m_server->ResidentKiB();
    writeAndRead(400);
    // Received was last cleared before the final write, so the value found here belongs to that
    // write and not to an earlier pass through the same widths.
    for (auto& stream : streams)
        EXPECT_TRUE(stream->WaitFor("Width", value));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // More of it holds no more memory (the sanitizers keep freed memory a while: only the normal
    // build measures).
    EXPECT_LT(m_server->ResidentKiB() - warmKiB, 2048) << "from " << warmKiB << " KiB";
#else
    (void)warmKiB;
#endif

    // The streams are bounded: past the limit one is refused at once.
    while (streams.size() < FeatureServerStreams()) {
        streams.push_back(std::make_unique<EventStream>(m_port));
        ASSERT_TRUE(streams.back()->Open()) << "stream " << streams.size();
    }
    EventStream refused(m_port);
    EXPECT_FALSE(refused.Open());
    // The refusal is an ordinary HTTP answer that the client can read, not just a closed
    // connection.
    EXPECT_EQ(refused.Connection().Received().rfind("HTTP/1.1 503", 0), 0u)
        << refused.Connection().Received();
    // Clients that go give their places back.
    streams.clear();
    // The server may need a moment to notice that a client is gone, so refused attempts are
    // repeated every 100 ms for up to 20 seconds.
    const auto deadline = ServeTest::Clock::now() + std::chrono::seconds(20);
    while (streams.size() < FeatureServerStreams() && ServeTest::Clock::now() < deadline) {
        auto stream = std::make_unique<EventStream>(m_port);
        if (stream->Open())
            streams.push_back(std::move(stream));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Reaching the full number again shows that every place was given back, not only some.
    EXPECT_EQ(streams.size(), FeatureServerStreams());
}

// ---- real descriptions ----

TEST(ServeCorpus, EveryDescriptionIsServedWhole) {
    std::vector<std::string> files;
    std::error_code error;
    // With an error code given, a missing directory yields an empty iteration and no exception, so
    // the test is skipped below and does not fail.
    for (const auto& entry : std::filesystem::directory_iterator(LX_CORPUS_DIR, error))
        if (entry.path().extension() == ".xml")
            files.push_back(entry.path().string());
    if (files.empty())
        GTEST_SKIP() << "no descriptions in " << LX_CORPUS_DIR;
    for (const std::string& file : files) {
        // Each description gets its own process, ended before the next one starts. A failed ASSERT
        // ends the whole test, so the remaining descriptions are then not tried.
        ServeProcess server({"--xml", file});
        const int port = server.Port();
        ASSERT_GT(port, 0) << file << ": " << server.Errors();
        httplib::Client client("127.0.0.1", port);
        const httplib::Result all = client.Get("/api/features");
        ASSERT_TRUE(all) << file;
        EXPECT_EQ(all->status, 200) << file;
        const Json features = Json::parse(all->body, nullptr, false);
        ASSERT_TRUE(features.is_array()) << file;
        EXPECT_GT(features.size(), 50u) << file;
        std::set<std::string> names;
        for (const Json& feature : features) {
            // Insert reports false for a name already in the set, which catches a feature listed
            // under two categories.
            EXPECT_TRUE(names.insert(feature["name"].get<std::string>()).second)
                << feature["name"] << " twice";
            // Both keys must be present on every feature, writable or not, so a client need not
            // test for them.
            EXPECT_TRUE(feature.contains("kind") && feature.contains("not_writable_because"))
                << feature.dump();
        }
        EXPECT_EQ(server.Stop(), 0) << file << ": " << server.Errors();
    }
}

// ---- start and stop ----

TEST(ServeCommand, PrintsItsAddressFirstAndStopsOnASignal) {
    for (int signal : {SIGTERM, SIGINT}) {
        ServeProcess server({});
        const std::string line = server.FirstLine();
        // Callers learn the port from this line, so it has to be the first one printed and keep
        // this form.
        EXPECT_EQ(line.rfind("Serving on http://127.0.0.1:", 0), 0u) << line << server.Errors();
        EXPECT_EQ(line.back(), '/');
        EventStream events(server.Port());
        ASSERT_TRUE(events.Open());
        // An event stream is still open here. It must not hold up the exit, which has to come in
        // the time given and with status 0 for both signals.
        EXPECT_EQ(server.Stop(signal, 5000), 0) << server.Errors();
        // The stream ends with the server.
        EXPECT_FALSE(events.Connection().ReadUntil("never", 2000));
    }
}

TEST(ServeCommand, ListensWhereItIsTold) {
    // Every address of 127.0.0.0/8 is this machine's.
    ServeProcess server({}, {"--bind", "127.0.0.2", "--port", "0"});
    const std::string line = server.FirstLine();
    ASSERT_EQ(line.rfind("Serving on http://127.0.0.2:", 0), 0u) << line << server.Errors();
    httplib::Client client("127.0.0.2", server.Port());
    const httplib::Result device = client.Get("/api/device");
    ASSERT_TRUE(device);
    EXPECT_EQ(device->status, 200);
    httplib::Headers other{{"Host", "127.0.0.1:" + std::to_string(server.Port())}};
    EXPECT_EQ(client.Get("/api/device", other)->status, 403);
    EXPECT_EQ(server.Stop(), 0);

    // A port taken fails at once, naming it.
    ServeProcess first({});
    const int port = first.Port();
    ServeProcess second({}, {"--port", std::to_string(port)});
    EXPECT_EQ(second.FirstLine(10000), "");
    // Status 1 is the process's own failure; a server stopped by the signal would have answered 0.
    EXPECT_EQ(second.Stop(SIGTERM, 10000), 1);
    EXPECT_NE(second.Errors().find("cannot listen on 127.0.0.1 port " + std::to_string(port)),
              std::string::npos)
        << second.Errors();
}

TEST(ServeCommand, WrongUse) {
    // A port above 65535, a port that is no number, an option without its value, and a word that
    // belongs to no option. Each must end with status 2, which stands for a wrong command line.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--port", "70000"}, {"--port", "eighty"}, {"--bind"}, {"extra"}}) {
        ServeProcess server({}, options);
        // Signal 0 ends nothing, so the process has to exit by itself.
        EXPECT_EQ(server.Stop(0, 10000), 2) << options[0];
    }
    // The command line is right here but the file cannot be opened, so the status is 1 and not 2,
    // and the message has to name the file.
    ServeProcess missing({"--xml", "/nonexistent/camera.xml"});
    EXPECT_EQ(missing.Stop(0, 10000), 1);
    EXPECT_NE(missing.Errors().find("camera.xml"), std::string::npos) << missing.Errors();
}

}  // namespace
