// The whole road: a location (device memory, file, HTTP), a buffer or a resource, to a node map
// whose features read through the caller's port.
#include <dirent.h>
#include <dlfcn.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <memory>

#include "FactoryProbe.h"
#include "GenApi/GenApi.h"
#include "GenParameterArrayManager.h"
#include "LxGenParameterArray.h"
#include "LxGenInteger.h"
#include "HttpTestServer.h"
#include "SourcesTestSupport.h"
#include "ZipImage.h"

using LxGenICamLib::RawData;
using SourcesTest::FactoryProbe;
using SourcesTest::HttpTestServer;
using SourcesTest::LogCapture;
using SourcesTest::MemoryPort;

namespace {

const int64_t kXmlAddress = 0x10000;

std::string CameraXml() {
    return SourcesTest::ReadFile(LX_SOURCE_DIR "/tests/sources/data/Camera.xml");
}

std::string Hex(size_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%zX", value);
    return text;
}

// Device memory: the registers at 0x100 and the description (or any image) at kXmlAddress.
std::string DeviceMemory(const std::string& image) {
    std::string memory(static_cast<size_t>(kXmlAddress), '\0');
    const uint32_t width = 640, height = 480;
    for (int i = 0; i < 4; ++i) {
        memory[0x100 + i] = static_cast<char>(width >> (8 * i));
        memory[0x104 + i] = static_cast<char>(height >> (8 * i));
    }
    return memory + image;
}

int64_t IntegerValue(GenApi::CNodeMapRef& map, const char* name) {
    auto* integer = dynamic_cast<GenApi::IInteger*>(map._GetNode(name));
    EXPECT_NE(integer, nullptr) << name;
    return integer ? integer->GetValue() : -1;
}

// Features of the test camera, read and written through the port.
void ExpectCamera(GenApi::CNodeMapRef* map, MemoryPort& port) {
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->_GetDeviceName(), "Device");
    EXPECT_EQ(IntegerValue(*map, "Width"), 640);
    EXPECT_EQ(IntegerValue(*map, "Height"), 480);
    EXPECT_EQ(IntegerValue(*map, "Answer"), 42);
    auto* width = dynamic_cast<GenApi::IInteger*>(map->_GetNode("Width"));
    ASSERT_NE(width, nullptr);
    width->SetValue(800);
    uint32_t stored = 0;
    port.Read(&stored, 0x100, 4);
    EXPECT_EQ(stored, 800u);
    EXPECT_EQ(width->GetValue(), 800);
}

class EndToEndTest : public ::testing::Test {
protected:
    void TearDown() override { server.Stop(); }
    SourcesTest::ScopedEnv noProxy{"no_proxy", "*"};  // the loopback server is reached directly
    FactoryProbe factory;
    LogCapture log;
    HttpTestServer server;
};

TEST_F(EndToEndTest, LocalLocationReadsTheDescriptionFromDeviceMemory) {
    const std::string xml = CameraXml();
    MemoryPort port(0, DeviceMemory(xml));
    std::unique_ptr<GenApi::CNodeMapRef> map(
        factory.CreateURL("Local:Camera.xml;" + Hex(kXmlAddress) + ";" + Hex(xml.size()), &port, true));
    ExpectCamera(map.get(), port);
    ASSERT_FALSE(port.Reads().empty());
    EXPECT_EQ(port.Reads()[0].address, kXmlAddress);
    EXPECT_EQ(port.Reads()[0].length, static_cast<int64_t>((xml.size() + 3) / 4 * 4));
    EXPECT_TRUE(log.Has("Attempting to create node map from URL Local:Camera.xml;" + Hex(kXmlAddress) + ";" +
                        Hex(xml.size())));
    auto record = log.Find("Creating node map from a buffer containing the GenICam XML file");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->function, "LxGenICamLib::NodeMapFactory::CreateBuffer");
    EXPECT_TRUE(log.Has("Creating node map"));
    EXPECT_TRUE(log.Messages(QoUtilsLib::LOG_ERROR).empty());
}

TEST_F(EndToEndTest, ZippedDescriptionInDeviceMemoryWithExactLengthNeedsNoRepair) {
    const std::string zip = Zip("Camera.xml", CameraXml());
    ASSERT_FALSE(zip.empty());
    MemoryPort port(0, DeviceMemory(zip));
    std::unique_ptr<GenApi::CNodeMapRef> map(
        factory.CreateURL("local:Camera.ZIP;" + Hex(kXmlAddress) + ";" + Hex(zip.size()), &port, true));
    ExpectCamera(map.get(), port);
    EXPECT_TRUE(log.Messages(QoUtilsLib::LOG_WARNING).empty());
}

TEST_F(EndToEndTest, ZippedDescriptionWithACutEndRecordIsCompletedWithZeros) {
    const std::string zip = Zip("Camera.xml", CameraXml());
    ASSERT_GT(zip.size(), 22u);
    // The last bytes of the end record are zero for a small archive without comment: a device
    // that reports 4 bytes too few still gives a readable archive.
    ASSERT_EQ(zip.substr(zip.size() - 4), std::string(4, '\0'));
    MemoryPort port(0, DeviceMemory(zip.substr(0, zip.size() - 4)));
    std::unique_ptr<GenApi::CNodeMapRef> map(
        factory.CreateURL("local:Camera.zip;" + Hex(kXmlAddress) + ";" + Hex(zip.size() - 4), &port, true));
    ExpectCamera(map.get(), port);
    EXPECT_EQ(log.Messages(QoUtilsLib::LOG_WARNING),
              std::vector<std::string>{"Unexpected zip end directory size: 18 padding with 4 bytes"});
}

// A member whose bytes do not match its checksum is refused as damaged, however readable it looks.
struct ZipIntegrityCase {
    const char* name;
    bool stored;
    enum { Sound, ContentChanged, ChecksumChanged } damage;
};

std::ostream& operator<<(std::ostream& out, const ZipIntegrityCase& c) {
    return out << c.name;
}

class ZipIntegrityTest : public EndToEndTest, public ::testing::WithParamInterface<ZipIntegrityCase> {};

TEST_P(ZipIntegrityTest, MemberChecksum) {
    const ZipIntegrityCase& c = GetParam();
    std::string zip = Zip("Camera.xml", CameraXml(), c.stored);
    ASSERT_FALSE(zip.empty());
    if (c.damage == ZipIntegrityCase::ContentChanged) {
        const size_t at = zip.find("Camera of the node map source tests");
        ASSERT_NE(at, std::string::npos);
        zip[at] = 'c';  // still the same well-formed description
    }
    if (c.damage == ZipIntegrityCase::ChecksumChanged) {
        // The checksum is kept twice: in the member's local header and in the central directory.
        const size_t local = zip.find("PK\x03\x04");
        const size_t central = zip.find("PK\x01\x02");
        ASSERT_NE(local, std::string::npos);
        ASSERT_NE(central, std::string::npos);
        zip[local + 14] = static_cast<char>(zip[local + 14] ^ 0x01);
        zip[central + 16] = static_cast<char>(zip[central + 16] ^ 0x01);
    }
    RawData buffer;
    ASSERT_TRUE(buffer.Allocate(static_cast<int32_t>(zip.size())));
    std::memcpy(buffer.data, zip.data(), zip.size());
    MemoryPort port(0, DeviceMemory(""));
    std::unique_ptr<GenApi::CNodeMapRef> map(factory.CreateBufferSynch(&buffer, &port, true));
    if (c.damage == ZipIntegrityCase::Sound) {
        ExpectCamera(map.get(), port);
        return;
    }
    EXPECT_EQ(map, nullptr);
    const auto errors = log.Messages(QoUtilsLib::LOG_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("The zipped description is damaged"), std::string::npos) << errors[0];
}

INSTANTIATE_TEST_SUITE_P(
    Members, ZipIntegrityTest,
    ::testing::Values(ZipIntegrityCase{"Deflated", false, ZipIntegrityCase::Sound},
                      ZipIntegrityCase{"Stored", true, ZipIntegrityCase::Sound},
                      ZipIntegrityCase{"StoredContentChanged", true, ZipIntegrityCase::ContentChanged},
                      ZipIntegrityCase{"DeflatedChecksumChanged", false, ZipIntegrityCase::ChecksumChanged},
                      ZipIntegrityCase{"StoredChecksumChanged", true, ZipIntegrityCase::ChecksumChanged}),
    [](const ::testing::TestParamInfo<ZipIntegrityCase>& info) { return info.param.name; });

TEST_F(EndToEndTest, FileLocation) {
    SourcesTest::TempDir dir;
    SourcesTest::WriteFile(dir.File("Camera.xml"), CameraXml());
    MemoryPort port(0, DeviceMemory(""));
    std::unique_ptr<GenApi::CNodeMapRef> map(
        factory.CreateURL("file:" + dir.File("Camera.xml"), &port, true));
    ExpectCamera(map.get(), port);
}

TEST_F(EndToEndTest, ZippedFileKeepsItsTrailingZeroByte) {
    SourcesTest::TempDir dir;
    SourcesTest::WriteFile(dir.File("Camera.zip"), Zip("Camera.xml", CameraXml()));
    MemoryPort port(0, DeviceMemory(""));
    std::unique_ptr<GenApi::CNodeMapRef> map(
        factory.CreateURL("File:" + dir.File("Camera.zip"), &port, true));
    ExpectCamera(map.get(), port);
    EXPECT_EQ(log.Messages(QoUtilsLib::LOG_WARNING),
              (std::vector<std::string>{"Negative or greater than 4 zip end directory padding: -1",
                                        "Unexpected zip end directory size: 23 padding with 0 bytes"}));
}

TEST_F(EndToEndTest, HttpLocationPlainAndZipped) {
    HttpTestServer::Reply plain, zipped;
    plain.body = CameraXml();
    zipped.body = Zip("Camera.xml", CameraXml());
    server.Set("/xml/Camera.xml", plain);
    server.Set("/xml/Camera.zip", zipped);
    MemoryPort port(0, DeviceMemory(""));
    std::unique_ptr<GenApi::CNodeMapRef> first(factory.CreateURL(server.Url("/xml/Camera.xml"), &port, true));
    ExpectCamera(first.get(), port);
    EXPECT_TRUE(log.Messages(QoUtilsLib::LOG_WARNING).empty());

    MemoryPort other(0, DeviceMemory(""));
    std::unique_ptr<GenApi::CNodeMapRef> second(
        factory.CreateURL(server.Url("/xml/Camera.zip"), &other, true));
    ExpectCamera(second.get(), other);
    EXPECT_EQ(log.Messages(QoUtilsLib::LOG_WARNING),
              (std::vector<std::string>{"Negative or greater than 4 zip end directory padding: -1",
                                        "Unexpected zip end directory size: 23 padding with 0 bytes"}));
}

TEST_F(EndToEndTest, UnreadableLocalAddressStillReadsAndHandsOverAnEmptyText) {
    MemoryPort port(0, DeviceMemory(CameraXml()));
    EXPECT_EQ(factory.CreateURL("Local:Camera.xml;XYZ;100", &port, true), nullptr);
    ASSERT_EQ(port.Reads().size(), 1u);
    EXPECT_EQ(port.Reads()[0].address, 0);
    EXPECT_EQ(port.Reads()[0].length, 0);
    EXPECT_TRUE(log.Has("Unable to extract address from local URL"));
    EXPECT_EQ(log.Messages(QoUtilsLib::LOG_ERROR).size(), 2u);  // the parse and the build
}

// Plain buffers: both entry points give the same node map; a rejected text gives null, one error
// line and the working directory of before.
class BufferTest : public EndToEndTest, public ::testing::WithParamInterface<bool> {
protected:
    GenApi::CNodeMapRef* Create(RawData* buffer, GenApi::IPort* port, bool zipped) {
        return GetParam() ? factory.CreateBuffer(buffer, port, zipped)
                          : factory.CreateBufferSynch(buffer, port, zipped);
    }
};

TEST_P(BufferTest, PlainDescription) {
    const std::string xml = CameraXml();
    RawData buffer;
    ASSERT_TRUE(buffer.Allocate(static_cast<int32_t>(xml.size() + 1)));
    std::memcpy(buffer.data, xml.data(), xml.size());
    MemoryPort port(0, DeviceMemory(""));
    std::unique_ptr<GenApi::CNodeMapRef> map(Create(&buffer, &port, false));
    ExpectCamera(map.get(), port);
    const auto messages = log.Messages(QoUtilsLib::LOG_INFORMATION);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], GetParam() ? "Creating node map from a buffer containing the GenICam XML file"
                                      : "Creating node map");
}

TEST_P(BufferTest, RejectedDescription) {
    SourcesTest::TempDir dir;
    const std::string before = SourcesTest::CurrentDirectory();
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    const std::string text = "<RegisterDescription><IntReg Name=\"A\"><pPort>Nowhere</pPort></IntReg>";
    RawData buffer;
    ASSERT_TRUE(buffer.Allocate(static_cast<int32_t>(text.size() + 1)));
    std::memcpy(buffer.data, text.data(), text.size());
    MemoryPort port(0, DeviceMemory(""));
    EXPECT_EQ(Create(&buffer, &port, false), nullptr);
    const auto errors = log.Messages(QoUtilsLib::LOG_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].compare(0, 29, "Error building the node map: "), 0) << errors[0];
    EXPECT_GT(errors[0].size(), 29u);
    EXPECT_EQ(SourcesTest::CurrentDirectory(), dir.Path());
    ASSERT_EQ(::chdir(before.c_str()), 0);
}

TEST_P(BufferTest, DamagedArchive) {
    RawData buffer;
    ASSERT_TRUE(buffer.Allocate(64));
    std::memset(buffer.data, 'Z', 64);
    EXPECT_EQ(Create(&buffer, nullptr, true), nullptr);
    EXPECT_EQ(log.Messages(QoUtilsLib::LOG_ERROR).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EntryPoints, BufferTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "CreateBuffer" : "CreateBufferSynch";
                         });

TEST_F(EndToEndTest, ResourcesOfTheProgramAndOfALibrary) {
    MemoryPort port(0, DeviceMemory(""));
    std::unique_ptr<GenApi::CNodeMapRef> own(factory.CreateResource(nullptr, 5, &port));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(IntegerValue(*own, "ResourceNumber"), 5);

    void* module = ::dlopen(LX_RESOURCE_MODULE_A, RTLD_NOW);
    ASSERT_NE(module, nullptr) << ::dlerror();
    std::unique_ptr<GenApi::CNodeMapRef> library(factory.CreateResource(module, 101, &port));
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(IntegerValue(*library, "ResourceNumber"), 101);
    // Only the low 16 bits of the identifier count.
    std::unique_ptr<GenApi::CNodeMapRef> wide(factory.CreateResource(module, 0x70007, &port));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(IntegerValue(*wide, "ResourceNumber"), 7);
    // Not a description: the engine refuses it.
    EXPECT_EQ(factory.CreateResource(module, 9, &port), nullptr);
    ::dlclose(module);
}

}  // namespace

namespace {

// The caller's last steps: a parameter array built over the node map the factory handed out.
TEST_F(EndToEndTest, ParameterArrayOverANodeMapFromDeviceMemory) {
    const std::string xml = CameraXml();
    MemoryPort port(0, DeviceMemory(xml));
    std::unique_ptr<GenApi::CNodeMapRef> map(
        factory.CreateURL("local:Camera.xml;" + Hex(kXmlAddress) + ";" + Hex(xml.size()), &port, false));
    ASSERT_NE(map, nullptr);
    LxGenParameterArray array;
    LxGenICamLib::GenParameterArrayManager::Build(&array, map->_Ptr, &port);
    EXPECT_NE(array.GetInteger("Width"), nullptr);
    EXPECT_NE(array.GetCategory("ImageFormatControl"), nullptr);
    int64_t value = 0;
    ASSERT_TRUE(array.GetIntegerValue("Height", value).IsOK());
    EXPECT_EQ(value, 480);
    ASSERT_TRUE(array.SetIntegerValue("Width", 1024).IsOK());
    uint32_t stored = 0;
    port.Read(&stored, 0x100, 4);
    EXPECT_EQ(stored, 1024u);
    EXPECT_FALSE(array.SetIntegerValue("Height", 1).IsOK());  // read-only
    LxGenICamLib::GenParameterArrayManager::Clear(&array);
}

}  // namespace

namespace {

// Real descriptions take the road a camera gives them: zipped in device memory.
TEST_F(EndToEndTest, CorpusDescriptionsZippedInDeviceMemory) {
    std::vector<std::string> files;
    if (DIR* dir = ::opendir(LX_CORPUS_DIR)) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
                files.push_back(name);
        }
        ::closedir(dir);
    }
    if (files.empty())
        GTEST_SKIP() << "no corpus at " << LX_CORPUS_DIR;
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const std::string zip = Zip(name, SourcesTest::ReadFile(std::string(LX_CORPUS_DIR) + "/" + name));
        ASSERT_FALSE(zip.empty());
        MemoryPort port(0, DeviceMemory(zip));
        std::unique_ptr<GenApi::CNodeMapRef> map(factory.CreateURL(
            "Local:" + name.substr(0, name.size() - 4) + ".zip;" + Hex(kXmlAddress) + ";" + Hex(zip.size()),
            &port, true));
        ASSERT_NE(map, nullptr);
        LxGenParameterArray array;
        LxGenICamLib::GenParameterArrayManager::Build(&array, map->_Ptr, &port);
        EXPECT_GT(array.GetCount(), 10u);
        LxGenICamLib::GenParameterArrayManager::Clear(&array);
    }
}

}  // namespace
