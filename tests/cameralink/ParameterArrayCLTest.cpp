// The Camera Link parameter array over a simulated GenCP camera: the road from the port list to
// features read and written, and how each step reports failure.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LxGenICam.h"
#include "SimulatedCamera.h"
#include "SourcesTestSupport.h"

using CameraLinkTest::SimulatedCamera;
namespace Layout = CameraLinkTest::Layout;

namespace {

using Answer = SimulatedCamera::Answer;

bool Contains(const LxResult& result, const std::string& text) {
    return result.GetDescription().str().find(text) != std::string::npos;
}

bool StartsWith(const LxResult& result, const std::string& text) {
    return result.GetDescription().str().compare(0, text.size(), text) == 0;
}

class CameraLinkArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        CameraLinkTest::SetUpStandardDevice(camera);
        ASSERT_EQ(array.SetSerialTimeout(200).GetCode(), LxResultCode::OK);
    }
    void ConnectAndBuild() {
        ASSERT_EQ(array.Connect(camera.Path(), "").GetCode(), LxResultCode::OK);
        ASSERT_EQ(array.Build("Manifest0").GetCode(), LxResultCode::OK);
    }

    SimulatedCamera camera;
    LxGenParameterArrayCL array;
};

}  // namespace

TEST(CameraLinkArrayNew, StartsEmptyWithTheDefaultTimeout) {
    SourcesTest::LogCapture log;
    LxGenParameterArrayCL array;
    uint32_t timeout = 0;
    EXPECT_EQ(array.GetSerialTimeout(timeout).GetCode(), LxResultCode::OK);
    EXPECT_EQ(timeout, 500u);
    EXPECT_EQ(array.SetSerialTimeout(250).GetCode(), LxResultCode::OK);
    EXPECT_EQ(array.GetSerialTimeout(timeout).GetCode(), LxResultCode::OK);
    EXPECT_EQ(timeout, 250u);
    EXPECT_EQ(array.GetRequestTimeLimit(timeout).GetCode(), LxResultCode::OK);
    EXPECT_EQ(timeout, 30000u);
    EXPECT_EQ(array.SetRequestTimeLimit(1000).GetCode(), LxResultCode::OK);
    EXPECT_EQ(array.GetRequestTimeLimit(timeout).GetCode(), LxResultCode::OK);
    EXPECT_EQ(timeout, 1000u);
    const LxResult refused = array.SetRequestTimeLimit(0);
    EXPECT_EQ(refused.GetCode(), LxResultCode::GENAPI_EXCEPTION);
    EXPECT_TRUE(StartsWith(refused, "Unable to set request time limit, GenApi exception: "))
        << refused.GetDescription();
    EXPECT_EQ(array.GetPortID(), "");
    EXPECT_EQ(array.GetDeviceID(), "");
    EXPECT_EQ(array.GetXMLID(), "");
    EXPECT_EQ(array.GetCount(), 0u);
}

TEST(CameraLinkArrayNew, BuildAndXmlIdsNeedAConnection) {
    SourcesTest::LogCapture log;
    LxGenParameterArrayCL array;
    LxResult built = array.Build("Manifest0");
    EXPECT_EQ(built.GetCode(), LxResultCode::GENAPI_EXCEPTION);
    EXPECT_TRUE(StartsWith(built, "Build failed, GenApi exception: ")) << built.GetDescription();
    EXPECT_TRUE(Contains(built, "not connected")) << built.GetDescription();
    EXPECT_EQ(array.GetXMLID(), "");

    LxStringList ids;
    ids.Add("left over");
    LxResult listed = array.GetXMLIDs(ids);
    EXPECT_EQ(listed.GetCode(), LxResultCode::GENAPI_EXCEPTION);
    EXPECT_TRUE(StartsWith(listed, "Unable to get XML IDs, GenApi exception: ")) << listed.GetDescription();
    EXPECT_EQ(ids.GetSize(), 0u);

    auto record = log.Find(built.GetDescription().str());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->level, QoUtilsLib::LOG_ERROR);
    EXPECT_EQ(record->channel, "LxGenICamLib");
    EXPECT_EQ(record->file, "Libraries/LxGenICam/LxGenParameterArrayCL");
    EXPECT_EQ(record->function, "LxGenParameterArrayCL::Build");
}

TEST(CameraLinkArrayNew, ProbeFailuresGiveAnEmptyTextAndALogLine) {
    SourcesTest::LogCapture log;
    SimulatedCamera silent;
    silent.SetAnswer(Answer::Silent);
    for (const std::string& port : {std::string("/nonexistent/ttyS9"), silent.Path()}) {
        log.Clear();
        EXPECT_EQ(LxGenParameterArrayCL::ProbeDevice(port, "GenCP#*#*#*#*#*", 50), "") << port;
        auto errors = log.Messages(QoUtilsLib::LOG_ERROR);
        ASSERT_EQ(errors.size(), 1u) << port;
        EXPECT_EQ(errors[0].compare(0, 55, "Unable to probe device with CCLPort, GenApi exception: "), 0)
            << errors[0];
        EXPECT_EQ(log.Records().back().function, "LxGenParameterArrayCL::ProbeDevice");
    }
}

TEST_F(CameraLinkArrayTest, WholeRoad) {
    LxStringList ports;
    ports.Add("left over");
    LxGenParameterArrayCL::GetPortIDs(ports);
    for (const LxString& port : ports)
        EXPECT_EQ(port.str().compare(0, 8, "/dev/tty"), 0) << port.str();

    LxStringList templates;
    templates.Add("left over");
    LxGenParameterArrayCL::GetDeviceTemplates(templates);
    ASSERT_EQ(templates.GetSize(), 1u);
    EXPECT_EQ(templates[0], "GenCP#*#*#*#*#*");

    const LxString deviceId = LxGenParameterArrayCL::ProbeDevice(camera.Path(), templates[0], 200);
    EXPECT_EQ(deviceId, CameraLinkTest::StandardDeviceId());
    ASSERT_EQ(array.Connect(camera.Path(), deviceId).GetCode(), LxResultCode::OK);
    EXPECT_EQ(array.GetPortID(), camera.Path());
    EXPECT_EQ(array.GetDeviceID(), deviceId);

    LxStringList xmlIds;
    ASSERT_EQ(array.GetXMLIDs(xmlIds).GetCode(), LxResultCode::OK);
    ASSERT_EQ(xmlIds.GetSize(), 2u);
    EXPECT_EQ(xmlIds[0], "Manifest0#XML#1.2.3#1.1");
    EXPECT_EQ(xmlIds[1], "Manifest1#ZIP#1.2.3#1.1");
    ASSERT_EQ(array.Build(xmlIds[1]).GetCode(), LxResultCode::OK);
    EXPECT_EQ(array.GetXMLID(), xmlIds[1]);
    EXPECT_NE(array.GetInteger("FromZip"), nullptr);
    EXPECT_EQ(array.GetAccessMode(), LxGenAccessModeReadWrite);

    int64_t width = 0;
    EXPECT_EQ(array.GetIntegerValue("Width", width).GetCode(), LxResultCode::OK);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(array.SetIntegerValue("Width", 1024).GetCode(), LxResultCode::OK);
    EXPECT_EQ(camera.LoadNumber(Layout::kWidth, 4), 1024u);
    double gain = 0;
    EXPECT_EQ(array.GetFloatValue("Gain", gain).GetCode(), LxResultCode::OK);
    EXPECT_EQ(gain, 1.5);
    EXPECT_EQ(array.SetFloatValue("Gain", 2.25).GetCode(), LxResultCode::OK);
    float stored = 0;
    uint32_t bits = static_cast<uint32_t>(camera.LoadNumber(Layout::kGain, 4));
    std::memcpy(&stored, &bits, 4);
    EXPECT_EQ(stored, 2.25f);
    LxString format;
    EXPECT_EQ(array.GetEnumValue("PixelFormat", format).GetCode(), LxResultCode::OK);
    EXPECT_EQ(format, "Mono8");
    EXPECT_EQ(array.SetEnumValue("PixelFormat", LxString("Mono16")).GetCode(), LxResultCode::OK);
    EXPECT_EQ(camera.LoadNumber(Layout::kPixelFormat, 4), 2u);
    EXPECT_EQ(array.ExecuteCommand("Start").GetCode(), LxResultCode::OK);
    EXPECT_EQ(camera.LoadNumber(Layout::kStart, 4), 1u);

    // 700 bytes come back in acknowledges of at most 64.
    camera.ResetStats();
    LxGenRegister* lut = array.GetRegister("LUT");
    ASSERT_NE(lut, nullptr);
    std::string bytes(Layout::kLutSize, '\0');
    EXPECT_EQ(lut->Get(reinterpret_cast<uint8_t*>(&bytes[0]), static_cast<int64_t>(bytes.size())).GetCode(),
              LxResultCode::OK);
    EXPECT_EQ(bytes, camera.Load(Layout::kLut, Layout::kLutSize));
    EXPECT_EQ(camera.GetStats().reads, 11);
    EXPECT_EQ(camera.GetStats().largestRead, 64u);

    // The reference keeps its first node map.
    const uint32_t count = array.GetCount();
    LxResult again = array.Build(xmlIds[0]);
    EXPECT_EQ(again.GetCode(), LxResultCode::GENAPI_EXCEPTION);
    EXPECT_TRUE(StartsWith(again, "Build failed, GenApi exception: ")) << again.GetDescription();
    EXPECT_TRUE(Contains(again, "Node map already created")) << again.GetDescription();
    EXPECT_EQ(array.GetXMLID(), xmlIds[1]);
    EXPECT_EQ(array.GetCount(), count);
    EXPECT_EQ(array.GetIntegerValue("Width", width).GetCode(), LxResultCode::OK);
    EXPECT_EQ(width, 1024);
}

TEST_F(CameraLinkArrayTest, FailedConnectKeepsTheIdentifiers) {
    ASSERT_EQ(array.Connect(camera.Path(), "").GetCode(), LxResultCode::OK);
    struct Row {
        std::string port;
        std::string device;
        const char* message;
    } rows[] = {
        {"/nonexistent/ttyS9", "", "Cannot open serial port '/nonexistent/ttyS9'"},
        {camera.Path(), "GenCP#Other#*#*#*#*", "which is not 'GenCP#Other#*#*#*#*'"},
        {camera.Path(), "GenCP#Other", "is not of the form GenCP#*#*#*#*#*"},
        {camera.Path() + "@1234", "", "'1234' is not a supported baud rate"},
    };
    for (const Row& row : rows) {
        LxResult result = array.Connect(row.port, row.device);
        EXPECT_EQ(result.GetCode(), LxResultCode::GENAPI_EXCEPTION);
        EXPECT_TRUE(StartsWith(result, "Connect failed, GenApi exception: ")) << result.GetDescription();
        EXPECT_TRUE(Contains(result, row.message)) << result.GetDescription();
        EXPECT_EQ(array.GetPortID(), camera.Path());
        EXPECT_EQ(array.GetDeviceID(), "");
    }
    EXPECT_EQ(array.Build("Manifest0").GetCode(), LxResultCode::OK);
}

TEST_F(CameraLinkArrayTest, BuildWithAnUnknownIdentifierLeavesTheArrayReady) {
    ASSERT_EQ(array.Connect(camera.Path(), "").GetCode(), LxResultCode::OK);
    LxResult result = array.Build("Manifest7");
    EXPECT_EQ(result.GetCode(), LxResultCode::GENAPI_EXCEPTION);
    EXPECT_TRUE(Contains(result, "Unknown XML identifier 'Manifest7'")) << result.GetDescription();
    EXPECT_EQ(array.GetXMLID(), "");
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(array.Build("Manifest0").GetCode(), LxResultCode::OK);
    EXPECT_EQ(array.GetXMLID(), "Manifest0");
    EXPECT_EQ(array.GetInteger("FromZip"), nullptr);
}

TEST_F(CameraLinkArrayTest, PendingAcknowledgeAndTimeOutThroughFeatures) {
    ConnectAndBuild();
    ASSERT_EQ(array.SetSerialTimeout(100).GetCode(), LxResultCode::OK);
    camera.SetPending(Layout::kTemperature, 1000, 300);
    int64_t temperature = 0;
    EXPECT_EQ(array.GetIntegerValue("Temperature", temperature).GetCode(), LxResultCode::OK);
    EXPECT_EQ(temperature, 37);

    // Late beyond the wait for the command and for its resend.
    camera.SetLateMs(500);
    camera.SetAnswer(Answer::Late, 2);
    int64_t width = 0;
    LxResult late = array.GetIntegerValue("Width", width);
    EXPECT_EQ(late.GetCode(), LxResultCode::GENAPI_EXCEPTION);
    EXPECT_TRUE(Contains(late, "no acknowledge within 100 ms")) << late.GetDescription();
    ASSERT_EQ(array.SetSerialTimeout(2000).GetCode(), LxResultCode::OK);
    EXPECT_EQ(array.GetIntegerValue("Width", width).GetCode(), LxResultCode::OK);
    EXPECT_EQ(width, 640);
}

// A device that stops answering, one whose checksums are wrong, and one that talks garbage: each
// feature read fails with what the line did.
TEST_F(CameraLinkArrayTest, BadLinesFailFeatureReads) {
    ConnectAndBuild();
    ASSERT_EQ(array.SetSerialTimeout(100).GetCode(), LxResultCode::OK);
    struct Row {
        Answer answer;
        const char* message;
    } rows[] = {
        {Answer::Silent, "no acknowledge within 100 ms"},
        {Answer::WrongScdChecksum, "with a wrong checksum"},
        {Answer::Garbage, "that were no valid packet"},
    };
    for (const Row& row : rows) {
        camera.SetAnswer(row.answer);
        int64_t temperature = 0;
        LxResult result = array.GetIntegerValue("Temperature", temperature);
        EXPECT_EQ(result.GetCode(), LxResultCode::GENAPI_EXCEPTION);
        EXPECT_TRUE(Contains(result, row.message)) << result.GetDescription();
        EXPECT_TRUE(Contains(result, "Temperature")) << result.GetDescription();
    }
    camera.SetAnswer(Answer::Normal);
    ASSERT_EQ(array.SetSerialTimeout(2000).GetCode(), LxResultCode::OK);
    int64_t temperature = 0;
    EXPECT_EQ(array.GetIntegerValue("Temperature", temperature).GetCode(), LxResultCode::OK);
    camera.Stop();
    EXPECT_EQ(array.GetIntegerValue("Temperature", temperature).GetCode(), LxResultCode::GENAPI_EXCEPTION);
}
