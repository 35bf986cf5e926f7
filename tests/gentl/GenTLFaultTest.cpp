// Producers that break one rule each: the consumer refuses them, or the one operation, with a
// result that says why, and never crashes, hangs or lets an exception out. Also the description
// URLs a producer may give besides device memory: a file, an HTTP server, the older single URL.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "GenApi/GenApi.h"
#include "GenTLTestSupport.h"
#include "HttpTestServer.h"
#include "LxDevices.h"
#include "LxGenICam.h"
#include "LxGenTL.h"
#include "TempFolder.h"

using LxGenTLTest::Fault;
using LxGenTLTest::ScopedEnv;

namespace {

// Where a fault shows: loading the producer, opening its device, or grabbing a frame.
enum class Step { Load, Open, Grab };

struct FaultCase {
    const char* fault;
    Step step;
    int32_t code;
    int32_t secondCode;
    const char* why;
};

class GenTLFaultTest : public testing::TestWithParam<FaultCase> {};

LxResult RunTo(const FaultCase& c, LxGenTLDevice& device, LxGenTLStream& stream) {
    LxGenTLProducer producer;
    LxResult result = producer.Open(Fault(c.fault));
    if (!result.IsOK() || c.step == Step::Load)
        return result;
    result = device.Open(producer);
    if (!result.IsOK() || c.step == Step::Open)
        return result;
    result = stream.Open(device);
    if (result.IsOK())
        result = stream.Start();
    std::shared_ptr<LxFrame> frame;
    return result.IsOK() ? stream.Grab(frame, 300) : result;
}

TEST_P(GenTLFaultTest, FailsWithItsReason) {
    const FaultCase& c = GetParam();
    LxGenTLDevice device;
    LxGenTLStream stream;
    const auto before = std::chrono::steady_clock::now();
    const LxResult result = RunTo(c, device, stream);
    EXPECT_EQ(result.GetCode(), c.code)
        << LxGenTLResultCode::Name(result.GetCode()) << ": " << result.GetDescription().str();
    if (c.secondCode) {
        EXPECT_EQ(result.GetSecondCode(), c.secondCode);
    }
    EXPECT_NE(result.GetDescription().str().find(c.why), std::string::npos) << result.GetDescription().str();
    EXPECT_TRUE(stream.Close().IsOK());
    EXPECT_TRUE(device.Close().IsOK());
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
}

const FaultCase kFaultCases[] = {
    {"missing-function", Step::Load, LxGenTLResultCode::LOAD_ERROR, 0,
     "lacks the mandatory GenTL functions IFOpenDevice"},
    {"init-fails", Step::Load, LxGenTLResultCode::LOAD_ERROR, -1001,
     "does not start: GCInitLib failed: GC_ERR_ERROR (-1001): no licence for this machine"},
    {"open-fails", Step::Open, LxGenTLResultCode::ACCESS_DENIED, -1005,
     "IFOpenDevice failed: GC_ERR_ACCESS_DENIED (-1005): the camera is held by another process"},
    {"short-read", Step::Open, LxGenTLResultCode::PROTOCOL_ERROR, 0,
     "GCReadPort broke the GenTL rules: it moved "},
    {"throws", Step::Open, LxGenTLResultCode::PROTOCOL_ERROR, 0,
     "GCReadPort broke the GenTL rules: it threw"},
    {"never-delivers", Step::Grab, LxGenTLResultCode::TIMEOUT, 0, "came within 300 ms"},
    // Waits that ignore their time-out end with EventKill when the stream stops.
    {"event-ignores-timeout", Step::Grab, LxGenTLResultCode::TIMEOUT, 0, "came within 300 ms"},
    {"no-events", Step::Grab, LxResultCode::NOT_SUPPORTED, 0,
     "the producer has no new-buffer event (GCRegisterEvent, EventGetData, EventKill)"},
};

INSTANTIATE_TEST_SUITE_P(Faults, GenTLFaultTest, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             std::string name = info.param.fault;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

TEST(GenTLFaultTest, AProducerLackingOptionalFunctionsStillServes) {
    LxGenTLDevice device;
    ASSERT_TRUE(device.Open(Fault("no-stacked")).IsOK());
    EXPECT_FALSE(device.GetPort()->HasStackedReads());
    int64_t width = 0;
    EXPECT_TRUE(device.GetParameters()->GetIntegerValue("Width", width).IsOK());
    uint32_t value = 0;
    GenApi::PORT_REGISTER_STACK_ENTRY entry{0x0FFFFFF0, &value, 4};
    bool filled = true;
    device.GetPort()->ReadStacked(&entry, 1, &filled);
    EXPECT_FALSE(filled);
    bool listed = false;
    for (const LxString& missing : device.GetProducerInfo().missingFunctions)
        listed = listed || missing == "GCReadPortStacked";
    EXPECT_TRUE(listed);
}

// Texts without their end and sizes beyond the buffer are cut to what was given; a buffer said
// to hold more than it can is taken as full and incomplete.
TEST(GenTLFaultTest, LengthsBeyondTheBufferAreNotBelieved) {
    LxGenTLDevice device;
    ASSERT_TRUE(device.Open(Fault("bad-lengths")).IsOK());
    EXPECT_EQ(device.GetProducerInfo().vendor.str(), "");
    LxGenTLStream stream;
    ASSERT_TRUE(stream.Open(device).IsOK());
    ASSERT_TRUE(stream.Start().IsOK());
    std::shared_ptr<LxFrame> frame;
    ASSERT_TRUE(stream.Grab(frame, 2000).IsOK());
    EXPECT_FALSE(frame->IsComplete());
    EXPECT_EQ(frame->Size(), 640u * 480);
}

// A wait that never comes back, even from EventKill: Stop gives it up after its time-out and
// says so; the producer stays loaded, since its code still runs.
TEST(GenTLFaultTest, AWaitThatNeverReturnsIsGivenUp) {
    LxGenTLDevice device;
    ASSERT_TRUE(device.Open(Fault("event-stuck")).IsOK());
    LxGenTLStreamOptions options;
    options.stopTimeoutMs = 200;
    LxGenTLStream stream;
    ASSERT_TRUE(stream.Open(device, options).IsOK());
    ASSERT_TRUE(stream.Start().IsOK());
    std::shared_ptr<LxFrame> frame;
    EXPECT_EQ(stream.Grab(frame, 100).GetCode(), LxGenTLResultCode::TIMEOUT);  // the wait is under way
    const auto before = std::chrono::steady_clock::now();
    const LxResult stopped = stream.Stop();
    EXPECT_EQ(stopped.GetCode(), LxResultCode::GENERIC_ERROR);
    EXPECT_NE(stopped.GetDescription().str().find("did not come back"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_EQ(stream.Start().GetCode(), LxResultCode::STATE_ERROR);
    stream.Close();
    EXPECT_TRUE(device.Close().IsOK());
}

struct UrlCase {
    const char* name;
    std::string url;  // %s stands for the folder of the description file, %p for the server's port
    int32_t code;
    const char* why;
};

class GenTLUrlTest : public testing::TestWithParam<UrlCase> {};

TEST_P(GenTLUrlTest, TheDescriptionComesFromWhereTheURLSays) {
    const UrlCase& c = GetParam();
    LxTest::TempFolder folder;
    LxDevice software;
    ASSERT_TRUE(software.Open(LxDeviceSource::SoftwareCamera()).IsOK());
    std::vector<uint8_t> xml;
    ASSERT_TRUE(software.GetDescription(xml).IsOK());
    std::ofstream(folder.Path("Soft Camera.xml"), std::ios::binary)
        .write(reinterpret_cast<const char*>(xml.data()), static_cast<std::streamsize>(xml.size()));
    SourcesTest::HttpTestServer server;
    SourcesTest::HttpTestServer::Reply reply;
    reply.body.assign(xml.begin(), xml.end());
    server.Set("/SoftwareCamera.xml", reply);
    std::string url = c.url;
    for (const auto& hole : {std::make_pair(std::string("%s"), folder.Folder()),
                             std::make_pair(std::string("%p"), std::to_string(server.Port()))}) {
        const size_t at = url.find(hole.first);
        if (at != std::string::npos)
            url.replace(at, 2, hole.second);
    }
    ScopedEnv location("LX_FAULT_URL", url.c_str());
    LxGenTLDevice device;
    const LxResult result = device.Open(Fault(url.empty() ? "legacy-url" : "url-from-env"));
    ASSERT_EQ(result.GetCode(), c.code) << result.GetDescription().str();
    if (!result.IsOK()) {
        EXPECT_NE(result.GetDescription().str().find(c.why), std::string::npos)
            << result.GetDescription().str();
        return;
    }
    int64_t width = 0;
    EXPECT_TRUE(device.GetParameters()->GetIntegerValue("Width", width).IsOK());
    EXPECT_EQ(width, 640);
    EXPECT_EQ(device.GetDescriptionLocation().str().rfind(c.why, 0), 0u)
        << device.GetDescriptionLocation().str();
    // The description as its location holds it, byte for byte.
    std::vector<uint8_t> described;
    ASSERT_TRUE(device.GetDescription(described).IsOK());
    EXPECT_EQ(described, xml);
}

const UrlCase kUrlCases[] = {
    {"File", "file:///%s/Soft%20Camera.xml?SchemaVersion=1.1.0", LxResultCode::OK, "file:/"},
    {"FileOfLocalhost", "file://localhost/%s/Soft%20Camera.xml", LxResultCode::OK, "file:/"},
    {"Http", "http://127.0.0.1:%p/SoftwareCamera.xml?SchemaVersion=1.1.0", LxResultCode::OK,
     "http://127.0.0.1:"},
    // The single URL of before, where the producer has no URL list.
    {"SingleURL", "", LxResultCode::OK, "local:SoftwareCamera.xml;10000000;"},
    {"FileOfAnotherMachine", "file://camera-host/%s/Soft%20Camera.xml", LxResultCode::XML_RETRIEVAL_ERROR,
     "names a file on another machine"},
    {"MissingFile", "file:///%s/none.xml", LxResultCode::GENICAM_XML_ERROR, "does not load"},
    {"OtherScheme", "ftp://127.0.0.1/SoftwareCamera.xml", LxResultCode::XML_RETRIEVAL_ERROR,
     "has a scheme other than local:, file: and http:"},
};

INSTANTIATE_TEST_SUITE_P(Urls, GenTLUrlTest, testing::ValuesIn(kUrlCases),
                         [](const testing::TestParamInfo<UrlCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
