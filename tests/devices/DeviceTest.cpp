// LxDevice on every kind that needs no network: what opens, why what does not open fails, the
// lifetimes of what the device owns, and the description as retrieved.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LxDevices.h"
#include "LxGenICam.h"
#include "HttpTestServer.h"
#include "LxGevResultCodes.h"
#include "SimulatedCamera.h"
#include "TempFolder.h"
#include "ZipImage.h"

namespace {

const std::string kCamera = LX_SOURCE_DIR "/tests/tool/Camera.xml";

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Registers of Camera.xml: Width at 0x100 (4 bytes, big-endian), PixelFormat at 0x104.
std::vector<uint8_t> WidthImage(uint32_t width) {
    std::vector<uint8_t> image(0x108, 0);
    image[0x102] = static_cast<uint8_t>(width >> 8);
    image[0x103] = static_cast<uint8_t>(width);
    return image;
}

int64_t Width(const LxDevice& device) {
    int64_t width = -1;
    EXPECT_TRUE(device.GetParameters()->GetIntegerValue("Width", width).IsOK());
    return width;
}

struct OpenCase {
    const char* name;
    LxDeviceSource (*source)(const LxTest::TempFolder& folder);
    LxDeviceKind kind;
    std::string deviceName;  // its start: a temporary folder's name is not known before
    int64_t width;           // as the device starts
};

void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceOpenTest : public testing::TestWithParam<OpenCase> {};

TEST_P(DeviceOpenTest, OpensWithWhatItOwns) {
    const OpenCase& c = GetParam();
    LxTest::TempFolder folder;
    LxDevice device;
    const LxResult result = device.Open(c.source(folder));
    ASSERT_TRUE(result.IsOK()) << result.GetDescription().str();
    EXPECT_TRUE(device.IsOpen());
    EXPECT_EQ(device.GetKind(), c.kind);
    EXPECT_EQ(device.GetName().str().rfind(c.deviceName, 0), 0u) << device.GetName().str();
    ASSERT_NE(device.GetParameters(), nullptr);
    EXPECT_EQ(device.GetNodeMap(), device.GetParameters()->GetNodeMap());
    EXPECT_NE(device.GetPort(), nullptr);
    EXPECT_EQ(device.GetGevDevice(), nullptr);
    EXPECT_EQ(device.GetGevPort(), nullptr);
    EXPECT_TRUE(device.CheckUsable().IsOK());
    EXPECT_EQ(Width(device), c.width);
    // What is written is read back from the same device.
    EXPECT_TRUE(device.GetParameters()->SetIntegerValue("Width", 800).IsOK());
    EXPECT_EQ(Width(device), 800);
    EXPECT_TRUE(device.TakeTransferError().IsOK());
}

const OpenCase kOpenCases[] = {
    {"SoftwareCamera", [](const LxTest::TempFolder&) { return LxDeviceSource::SoftwareCamera(); },
     LxDeviceKind::SoftwareCamera, "software camera", 640},
    {"DescriptionFile", [](const LxTest::TempFolder&) { return LxDeviceSource::Description(kCamera); },
     LxDeviceKind::Description, "description " + kCamera, 0},
    {"DescriptionURL",
     [](const LxTest::TempFolder&) { return LxDeviceSource::Description("file:" + kCamera); },
     LxDeviceKind::Description, "description file:" + kCamera, 0},
    {"MemoryImageAsBytes",
     [](const LxTest::TempFolder&) { return LxDeviceSource::Description(kCamera, WidthImage(320)); },
     LxDeviceKind::Description, "description " + kCamera, 320},
    {"MemoryImageAsFile",
     [](const LxTest::TempFolder& folder) {
         const std::vector<uint8_t> image = WidthImage(480);
         WriteText(folder.Path("image.bin"), std::string(image.begin(), image.end()));
         return LxDeviceSource::Description(kCamera, folder.Path("image.bin"));
     },
     LxDeviceKind::Description, "description " + kCamera, 480},
    {"ZippedDescription",
     [](const LxTest::TempFolder& folder) {
         WriteText(folder.Path("camera.zip"), Zip("Camera.xml", ReadText(kCamera)));
         return LxDeviceSource::Description(folder.Path("camera.zip"));
     },
     LxDeviceKind::Description, "description /tmp/lx-test-", 0},
};

INSTANTIATE_TEST_SUITE_P(Kinds, DeviceOpenTest, testing::ValuesIn(kOpenCases),
                         [](const testing::TestParamInfo<OpenCase>& info) {
                             return std::string(info.param.name);
                         });

struct FailureCase {
    const char* name;
    LxDeviceSource source;
    int32_t code;
    const char* why;  // the start of the result's description
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceFailureTest : public testing::TestWithParam<FailureCase> {};

// A failed open says why and leaves nothing open, also where a device was open before.
TEST_P(DeviceFailureTest, SaysWhyAndLeavesNothingOpen) {
    const FailureCase& c = GetParam();
    LxDevice device;
    ASSERT_TRUE(device.Open(LxDeviceSource::SoftwareCamera()).IsOK());
    const LxResult result = device.Open(c.source);
    EXPECT_EQ(result.GetCode(), c.code) << LxGevResultCode::Name(result.GetCode());
    EXPECT_EQ(result.GetDescription().str().rfind(c.why, 0), 0u) << result.GetDescription().str();
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.GetKind(), LxDeviceKind::None);
    EXPECT_EQ(device.GetName().str(), "");
    EXPECT_EQ(device.GetParameters(), nullptr);
    EXPECT_EQ(device.GetNodeMap(), nullptr);
    EXPECT_EQ(device.GetPort(), nullptr);
}

LxDeviceSource BothImages() {
    LxDeviceSource source = LxDeviceSource::Description(kCamera, "/nonexistent/image.bin");
    source.memoryImage = {1, 2, 3};
    return source;
}

const FailureCase kFailureCases[] = {
    {"MissingDescription", LxDeviceSource::Description("/nonexistent/Camera.xml"),
     LxResultCode::GENICAM_XML_ERROR, "cannot load the description /nonexistent/Camera.xml"},
    {"NoDescription", LxDeviceSource::Description(""), LxResultCode::INVALID_PARAMETER, "no description"},
    {"MissingMemoryImage", LxDeviceSource::Description(kCamera, "/nonexistent/image.bin"),
     LxResultCode::CANNOT_OPEN_FILE, "cannot read the memory image /nonexistent/image.bin: No such file"},
    {"ImageAsFileAndBytes", BothImages(), LxResultCode::INVALID_PARAMETER, "give the memory image either"},
    // Refused before anything is sent.
    {"GevNameNotAnAddress", LxDeviceSource::GigEVision("camera-one"), LxResultCode::INVALID_PARAMETER,
     "cannot open the GigE Vision device camera-one: "},
    {"GevNoAddress", LxDeviceSource::GigEVision(""), LxResultCode::INVALID_PARAMETER,
     "no GigE Vision address"},
    {"SerialPortMissing", LxDeviceSource::CameraLink("/nonexistent/ttyUSB7"), LxResultCode::GENAPI_EXCEPTION,
     "cannot open the Camera Link device on /nonexistent/ttyUSB7: Connect failed"},
    {"SerialNotASerialPort", LxDeviceSource::CameraLink("/dev/null"), LxResultCode::GENAPI_EXCEPTION,
     "cannot open the Camera Link device on /dev/null: "},
    {"GenTLProducerMissing", LxDeviceSource::GenTL("/nonexistent/producer.cti", "device0"),
     LxResultCode::NOT_FOUND,
     "cannot open the device device0 of the GenTL producer /nonexistent/producer.cti: no GenTL producer "
     "file"},
    {"GenTLNoProducer", LxDeviceSource::GenTL(""), LxResultCode::INVALID_PARAMETER, "no GenTL producer"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, DeviceFailureTest, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.name);
                         });

// A sink that counts what it hears, registered on a parameter and never taken off.
class CountingSink : public LxGenEventSink {
public:
    void OnParameterChanged(LxGenParameter*) override { ++changes; }
    int changes = 0;
};

// Close releases everything; the parameters in use at that moment (a sink still registered, a
// list of selected parameters) keep nothing of the device alive or pointing into it.
TEST(DeviceLifetimeTest, CloseAndDestroyWithParametersStillInUse) {
    CountingSink sink;
    LxGenParameterList selected;
    {
        LxDevice device;
        ASSERT_TRUE(device.Open(LxDeviceSource::SoftwareCamera()).IsOK());
        LxGenParameter* width = device.GetParameters()->Get("Width");
        ASSERT_NE(width, nullptr);
        ASSERT_TRUE(width->RegisterEventSink(&sink).IsOK());
        ASSERT_TRUE(device.GetParameters()->Get("GainSelector")->GetSelectedParameters(selected).IsOK());
        ASSERT_TRUE(device.GetParameters()->SetIntegerValue("Width", 800).IsOK());
        EXPECT_GT(sink.changes, 0);
    }
    const int heard = sink.changes;
    selected.Clear();
    EXPECT_EQ(sink.changes, heard);

    LxDevice device;
    ASSERT_TRUE(device.Open(LxDeviceSource::Description(kCamera)).IsOK());
    ASSERT_TRUE(device.GetParameters()->Get("Width")->RegisterEventSink(&sink).IsOK());
    EXPECT_TRUE(device.Close().IsOK());
    EXPECT_TRUE(device.Close().IsOK()) << "closing a closed device";
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.GetParameters(), nullptr);
    EXPECT_EQ(device.GetNodeMap(), nullptr);
    EXPECT_EQ(device.GetPort(), nullptr);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(device.GetDescription(bytes).GetCode(), LxResultCode::STATE_ERROR);
    EXPECT_EQ(device.CheckUsable().GetCode(), LxResultCode::STATE_ERROR);
    EXPECT_TRUE(device.TakeTransferError().IsOK());
    // A closed device opens again, afresh.
    ASSERT_TRUE(device.Open(LxDeviceSource::SoftwareCamera()).IsOK());
    EXPECT_EQ(Width(device), 640);
}

// Each software camera is a device of its own: a value written to one is not in another.
TEST(DeviceLifetimeTest, SoftwareCamerasAreIndependent) {
    LxDevice first, second;
    ASSERT_TRUE(first.Open(LxDeviceSource::SoftwareCamera()).IsOK());
    ASSERT_TRUE(second.Open(LxDeviceSource::SoftwareCamera()).IsOK());
    ASSERT_TRUE(first.GetParameters()->SetIntegerValue("Width", 800).IsOK());
    EXPECT_EQ(Width(second), 640);
}

std::string Description(const LxDevice& device) {
    std::vector<uint8_t> bytes;
    const LxResult result = device.GetDescription(bytes);
    EXPECT_TRUE(result.IsOK()) << result.GetDescription().str();
    return std::string(bytes.begin(), bytes.end());
}

// The description comes as the device gives it: a file's bytes, a zip archive as it is, a
// description in device memory read through the port, the software camera's document.
TEST(DeviceDescriptionTest, AsRetrieved) {
    LxTest::TempFolder folder;
    const std::string xml = ReadText(kCamera);
    {
        LxDevice device;
        ASSERT_TRUE(device.Open(LxDeviceSource::Description(kCamera)).IsOK());
        EXPECT_EQ(Description(device), xml);
    }
    {
        const std::string zipped = Zip("Camera.xml", xml);
        WriteText(folder.Path("camera.zip"), zipped);
        LxDevice device;
        ASSERT_TRUE(device.Open(LxDeviceSource::Description(folder.Path("camera.zip"))).IsOK());
        EXPECT_EQ(Description(device), zipped);
    }
    {
        // In device memory after the registers, named by a local: URL.
        std::vector<uint8_t> image = WidthImage(320);
        image.resize(0x1000, 0);
        image.insert(image.end(), xml.begin(), xml.end());
        LxDevice device;
        const std::string location = "local:Camera.xml;1000;" + [&] {
            char length[16];
            std::snprintf(length, sizeof length, "%zx", xml.size());
            return std::string(length);
        }();
        ASSERT_TRUE(device.Open(LxDeviceSource::Description(location, image)).IsOK());
        EXPECT_EQ(Width(device), 320);
        EXPECT_EQ(Description(device), xml);
    }
    {
        // From a server: the body, without the zero byte retrieval puts after it.
        SourcesTest::HttpTestServer server;
        SourcesTest::HttpTestServer::Reply reply;
        reply.body = xml;
        server.Set("/Camera.xml", reply);
        LxDevice device;
        const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/Camera.xml";
        ASSERT_TRUE(device.Open(LxDeviceSource::Description(url)).IsOK());
        EXPECT_EQ(Description(device), xml);
    }
    {
        // The software camera's document loads on its own into the same features.
        LxDevice camera;
        ASSERT_TRUE(camera.Open(LxDeviceSource::SoftwareCamera()).IsOK());
        const std::string document = Description(camera);
        EXPECT_NE(document.find("ModelName=\"SoftwareCamera\" VendorName=\"LxGenICam\""), std::string::npos);
        WriteText(folder.Path("software.xml"), document);
        LxDevice loaded;
        ASSERT_TRUE(loaded.Open(LxDeviceSource::Description(folder.Path("software.xml"))).IsOK());
        EXPECT_EQ(loaded.GetParameters()->GetCount(), camera.GetParameters()->GetCount());
    }
    {
        // A description whose file went away since the device was opened.
        WriteText(folder.Path("gone.xml"), xml);
        LxDevice device;
        ASSERT_TRUE(device.Open(LxDeviceSource::Description(folder.Path("gone.xml"))).IsOK());
        ::unlink(folder.Path("gone.xml").c_str());
        std::vector<uint8_t> bytes;
        const LxResult result = device.GetDescription(bytes);
        EXPECT_EQ(result.GetCode(), LxResultCode::CANNOT_OPEN_FILE);
        EXPECT_EQ(result.GetDescription().str(),
                  "cannot read " + folder.Path("gone.xml") + ": No such file or directory");
    }
}

// A Camera Link camera simulated on a pseudo-terminal, at the baud rate given in either form.
TEST(DeviceCameraLinkTest, OpensOnTheSerialLine) {
    CameraLinkTest::SimulatedCamera camera;
    CameraLinkTest::SetUpStandardDevice(camera, 1024, 1024);
    CameraLinkTest::ServeDescription(camera, ReadText(LX_SOURCE_DIR "/tests/tool/SerialCamera.xml"));
    for (const LxDeviceSource& source :
         {LxDeviceSource::CameraLink(camera.Path()), LxDeviceSource::CameraLink(camera.Path(), 115200),
          LxDeviceSource::CameraLink(camera.Path() + "@115200")}) {
        LxDevice device;
        const LxResult result = device.Open(source);
        ASSERT_TRUE(result.IsOK()) << result.GetDescription().str();
        EXPECT_EQ(device.GetKind(), LxDeviceKind::CameraLink);
        EXPECT_EQ(device.GetName().str(), "Camera Link device on " + source.serialLine.str());
        EXPECT_EQ(device.GetPort(), nullptr) << "the array keeps its serial port to itself";
        EXPECT_EQ(Width(device), 640);
        std::vector<uint8_t> bytes;
        EXPECT_EQ(device.GetDescription(bytes).GetCode(), LxResultCode::NOT_SUPPORTED);
        EXPECT_TRUE(device.Close().IsOK());
    }
    EXPECT_EQ(LxDeviceSource::CameraLink(camera.Path(), 115200).serialLine.str(), camera.Path() + ":115200");
    // A line at a rate the port does not offer.
    LxDevice device;
    const LxResult result = device.Open(LxDeviceSource::CameraLink(camera.Path() + ":1234"));
    EXPECT_NE(result.GetDescription().str().find("'1234' is not a supported baud rate"), std::string::npos)
        << result.GetDescription().str();
}

TEST(DeviceKindTest, Names) {
    EXPECT_STREQ(LxDeviceKindName(LxDeviceKind::None), "none");
    EXPECT_STREQ(LxDeviceKindName(LxDeviceKind::SoftwareCamera), "software");
    EXPECT_STREQ(LxDeviceKindName(LxDeviceKind::Description), "description");
    EXPECT_STREQ(LxDeviceKindName(LxDeviceKind::GigEVision), "gigevision");
    EXPECT_STREQ(LxDeviceKindName(LxDeviceKind::CameraLink), "cameralink");
    EXPECT_STREQ(LxDeviceKindName(LxDeviceKind::GenTL), "gentl");
}

}  // namespace
