// The node map factory's own work: zip end-record repair, the directory guard, retrieval from
// device memory and files, saving, default file names, resources.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "FactoryProbe.h"
#include "GenApi/NodeMapRef.h"
#include "LxResultCodes.h"
#include "SourcesResources.h"
#include "SourcesTestSupport.h"

using LxGenICamLib::RawData;
using LxGenICamLib::XMLLocationURL;
using SourcesTest::FactoryProbe;
using SourcesTest::LogCapture;
using SourcesTest::MemoryPort;

namespace {

// The factory is made before the capture starts, so the anchor's first preparation stays out of it.
class FactoryTest : public ::testing::Test {
protected:
    FactoryProbe factory;
    LogCapture log;
};

// ---------------------------------------------------------------------------------------------
// Zip end-record repair

struct PaddingCase {
    const char* name;
    int32_t size;
    int32_t capacity;
    std::vector<int32_t> signatures;  // offsets of the end-record signature
    uint64_t padding;
    std::vector<std::string> warnings;
};

const PaddingCase kPaddingCases[] = {
    {"EndRecordInPlace", 100, 104, {78}, 0, {}},
    {"EndRecordAtStart", 22, 22, {0}, 0, {}},
    {"LastSignatureCounts", 100, 100, {10, 78}, 0, {}},
    {"CutByFour", 96, 100, {78}, 4, {"Unexpected zip end directory size: 18 padding with 4 bytes"}},
    {"CutByOne", 99, 200, {78}, 1, {"Unexpected zip end directory size: 21 padding with 1 bytes"}},
    {"Comment",
     110,
     110,
     {78},
     0,
     {"Negative or greater than 4 zip end directory padding: -10",
      "Unexpected zip end directory size: 32 padding with 0 bytes"}},
    {"TrailingZeroByte",
     101,
     101,
     {78},
     0,
     {"Negative or greater than 4 zip end directory padding: -1",
      "Unexpected zip end directory size: 23 padding with 0 bytes"}},
    {"NoRoomForPadding",
     98,
     98,
     {78},
     0,
     {"Zip end directory padding 100 (2) too big for buffer 98",
      "Unexpected zip end directory size: 20 padding with 0 bytes"}},
    {"NoSignature",
     100,
     100,
     {},
     0,
     {"Negative or greater than 4 zip end directory padding: -79",
      "Unexpected zip end directory size: 101 padding with 0 bytes"}},
    {"CutTooFar",
     88,
     100,
     {78},
     0,
     {"Negative or greater than 4 zip end directory padding: 12",
      "Unexpected zip end directory size: 10 padding with 0 bytes"}},
    {"ShorterThanSignature",
     2,
     8,
     {},
     0,
     {"Negative or greater than 4 zip end directory padding: 18",
      "Unexpected zip end directory size: 4 padding with 0 bytes"}},
};

std::ostream& operator<<(std::ostream& out, const PaddingCase& c) {
    return out << c.name;
}

class ZipPaddingTest : public FactoryTest, public ::testing::WithParamInterface<PaddingCase> {};

TEST_P(ZipPaddingTest, PaddingAndWarnings) {
    const PaddingCase& c = GetParam();
    RawData buffer;
    ASSERT_TRUE(buffer.Allocate(c.capacity));
    buffer.size = c.size;
    for (int32_t at : c.signatures) {
        const unsigned char signature[] = {0x50, 0x4B, 0x05, 0x06};
        std::memcpy(buffer.data + at, signature, 4);
    }
    EXPECT_EQ(factory.ZipEndPadding(buffer), c.padding);
    EXPECT_EQ(log.Messages(), c.warnings);
    for (const auto& record : log.Records()) {
        EXPECT_EQ(record.level, QoUtilsLib::LOG_WARNING);
        EXPECT_EQ(record.file, "Libraries/LxGenICam/NodeMapFactory");
        EXPECT_EQ(record.function, "LxGenICamLib::NodeMapFactory::CreateBufferSynch");
    }
}

INSTANTIATE_TEST_SUITE_P(Images, ZipPaddingTest, ::testing::ValuesIn(kPaddingCases),
                         [](const ::testing::TestParamInfo<PaddingCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Directory guard

TEST_F(FactoryTest, RestoreGoesBackToTheSavedDirectory) {
    SourcesTest::TempDir first, second;
    const std::string before = SourcesTest::CurrentDirectory();
    ASSERT_EQ(::chdir(first.Path().c_str()), 0);
    factory.SaveCurrentDirectory();
    EXPECT_EQ(factory.savedDrive, 1);
    EXPECT_EQ(*factory.savedDirectory, SourcesTest::CurrentDirectory());
    ASSERT_EQ(::chdir(second.Path().c_str()), 0);
    factory.RestoreCurrentDirectory();
    EXPECT_EQ(SourcesTest::CurrentDirectory(), *factory.savedDirectory);
    ASSERT_EQ(::chdir(before.c_str()), 0);
}

TEST_F(FactoryTest, NothingIsRestoredWhenTheDirectoryCouldNotBeSaved) {
    const std::string before = SourcesTest::CurrentDirectory();
    std::string gone;
    {
        SourcesTest::TempDir doomed;
        gone = doomed.Path();
        ASSERT_EQ(::chdir(gone.c_str()), 0);
    }  // removed while it is the working directory: getcwd fails from now on
    factory.SaveCurrentDirectory();
    EXPECT_EQ(factory.savedDrive, -1);
    EXPECT_TRUE(factory.savedDirectory->empty());
    ASSERT_EQ(::chdir(before.c_str()), 0);
    factory.RestoreCurrentDirectory();
    EXPECT_EQ(SourcesTest::CurrentDirectory(), before);
}

TEST_F(FactoryTest, RestoreOfAVanishedDirectoryIsIgnored) {
    const std::string before = SourcesTest::CurrentDirectory();
    {
        SourcesTest::TempDir doomed;
        ASSERT_EQ(::chdir(doomed.Path().c_str()), 0);
        factory.SaveCurrentDirectory();
        ASSERT_EQ(::chdir(before.c_str()), 0);
    }
    factory.RestoreCurrentDirectory();
    EXPECT_EQ(SourcesTest::CurrentDirectory(), before);
}

// ---------------------------------------------------------------------------------------------
// Device memory

struct DeviceCase {
    uint64_t length;
    bool align;
    int64_t readLength;
    int32_t capacity;
};

const DeviceCase kDeviceCases[] = {
    {0x2A41, true, 0x2A44, 0x2A48},
    {0x2A41, false, 0x2A41, 0x2A45},
    {0x2A40, true, 0x2A40, 0x2A44},
    {0x2A43, true, 0x2A44, 0x2A48},
    {1, true, 4, 8},
    {0, true, 0, 4},
};

std::ostream& operator<<(std::ostream& out, const DeviceCase& c) {
    return out << "length " << c.length << (c.align ? " aligned" : " unaligned");
}

class DeviceReadTest : public FactoryTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceReadTest, ReadsRoundedLengthAndZeroesEverythingAfterTheXml) {
    const DeviceCase& c = GetParam();
    const int64_t base = 0x10000;
    std::string memory(0x3000, '\0');
    for (size_t i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<char>('a' + i % 26);
    MemoryPort port(base, memory);
    factory.alignReads = c.align;
    RawData buffer;

    ASSERT_TRUE(factory.RetrieveDevice(base, c.length, &port, buffer).IsOK());
    ASSERT_EQ(port.Reads().size(), 1u);
    EXPECT_EQ(port.Reads()[0].address, base);
    EXPECT_EQ(port.Reads()[0].length, c.readLength);
    EXPECT_EQ(buffer.capacity, c.capacity);
    EXPECT_EQ(buffer.size, static_cast<int32_t>(c.length));
    EXPECT_EQ(std::memcmp(buffer.data, memory.data(), c.length), 0);
    for (int32_t i = buffer.size; i < buffer.capacity; ++i)
        ASSERT_EQ(buffer.data[i], 0) << "byte " << i;
    EXPECT_TRUE(log.Has("Retrieving GenICam XML file from device, " + std::to_string(c.length) +
                        " bytes at address 00010000"));
    EXPECT_TRUE(log.Has("XML is " + std::to_string(c.length) + " bytes. Reading " +
                        std::to_string(c.readLength) + " bytes into a " + std::to_string(c.capacity) +
                        " bytes buffer"));
}

INSTANTIATE_TEST_SUITE_P(Lengths, DeviceReadTest, ::testing::ValuesIn(kDeviceCases));

struct TooLongCase {
    uint64_t length;
    bool align;
};

std::ostream& operator<<(std::ostream& out, const TooLongCase& c) {
    return out << "length " << c.length << (c.align ? " aligned" : " unaligned");
}

class DeviceTooLongTest : public FactoryTest, public ::testing::WithParamInterface<TooLongCase> {};

TEST_P(DeviceTooLongTest, RefusedBeforeAnythingIsAllocatedOrRead) {
    const TooLongCase& c = GetParam();
    MemoryPort port(0, std::string(16, 'x'));
    factory.alignReads = c.align;
    RawData buffer;
    QoUtilsLib::Result result = factory.RetrieveDevice(0, c.length, &port, buffer);
    EXPECT_EQ(result.GetCode(), LxResultCode::GENICAM_XML_ERROR);
    ASSERT_NE(result.GetMessage(), nullptr);
    EXPECT_NE(std::string(result.GetMessage()).find(std::to_string(c.length)), std::string::npos)
        << result.GetMessage();
    EXPECT_TRUE(port.Reads().empty());
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_TRUE(log.Has(result.GetMessage()));
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, DeviceTooLongTest,
    ::testing::Values(TooLongCase{0x7FFFFFFC, true}, TooLongCase{0x7FFFFFFD, false},
                      TooLongCase{0x80000000, false}, TooLongCase{0x100000010ull, true},
                      TooLongCase{0xFFFFFFFFFFFFFFFFull, true},
                      // within the buffer's counts, but above the description limit
                      TooLongCase{0x7FFFFFF0, true},
                      TooLongCase{LxGenICamLib::NodeMapFactory::kMaxDescriptionSize + 1ull, false}));

TEST_F(FactoryTest, RuntimeExceptionOfThePortIsARetrievalError) {
    MemoryPort port(0, std::string(64, 'x'));
    port.Fail(MemoryPort::Runtime);
    RawData buffer;
    QoUtilsLib::Result result = factory.RetrieveDevice(0, 10, &port, buffer);
    EXPECT_EQ(result.GetCode(), LxResultCode::XML_RETRIEVAL_ERROR);
    EXPECT_STREQ(result.GetMessage(), "GenApi exception: Device read failed");
    EXPECT_NE(buffer.data, nullptr);  // stays allocated
    EXPECT_TRUE(log.Has("GenApi exception: Device read failed"));
}

// Whatever the caller's port throws becomes the retrieval's error: nothing escapes the device
// read, CreateURL (null) or SaveToFile, and each says what was thrown.
struct PortExceptionCase {
    const char* name;
    MemoryPort::Failure failure;
    const char* message;
};

std::ostream& operator<<(std::ostream& out, const PortExceptionCase& c) {
    return out << c.name;
}

class PortExceptionTest : public FactoryTest, public ::testing::WithParamInterface<PortExceptionCase> {};

TEST_P(PortExceptionTest, BecomesTheRetrievalError) {
    const PortExceptionCase& c = GetParam();
    MemoryPort port(0, std::string(64, 'x'));
    port.Fail(c.failure);
    RawData buffer;
    QoUtilsLib::Result result(0);
    ASSERT_NO_THROW(result = factory.RetrieveDevice(0, 10, &port, buffer));
    EXPECT_EQ(result.GetCode(), LxResultCode::XML_RETRIEVAL_ERROR);
    ASSERT_NE(result.GetMessage(), nullptr);
    EXPECT_STREQ(result.GetMessage(), c.message);

    log.Clear();
    GenApi::CNodeMapRef* map = reinterpret_cast<GenApi::CNodeMapRef*>(1);
    ASSERT_NO_THROW(map = factory.CreateURL("local:a.xml;0;10", &port, true));
    EXPECT_EQ(map, nullptr);
    EXPECT_TRUE(log.Has(c.message));

    SourcesTest::TempDir dir;
    ASSERT_NO_THROW(result = factory.SaveToFile("local:a.xml;0;10", dir.File("a.xml"), &port, true));
    EXPECT_EQ(result.GetCode(), LxResultCode::XML_RETRIEVAL_ERROR);
    EXPECT_STREQ(result.GetMessage(), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Thrown, PortExceptionTest,
    ::testing::Values(PortExceptionCase{"Runtime", MemoryPort::Runtime,
                                        "GenApi exception: Device read failed"},
                      PortExceptionCase{"Access", MemoryPort::Access_, "GenApi exception: Port not readable"},
                      PortExceptionCase{"Timeout", MemoryPort::Timeout, "GenApi exception: Port timed out"},
                      PortExceptionCase{"Standard", MemoryPort::Standard,
                                        "Error reading the GenICam XML from the device: port broke"},
                      PortExceptionCase{"Other", MemoryPort::Other,
                                        "Error reading the GenICam XML from the device: unknown exception"}),
    [](const ::testing::TestParamInfo<PortExceptionCase>& info) { return info.param.name; });

TEST_F(FactoryTest, DeviceReadWithoutPortIsRefused) {
    RawData buffer;
    QoUtilsLib::Result result = factory.RetrieveDevice(0, 10, nullptr, buffer);
    EXPECT_EQ(result.GetCode(), LxResultCode::INVALID_PARAMETER);
}

// ---------------------------------------------------------------------------------------------
// Files

TEST_F(FactoryTest, FileIsReadWithOneZeroByteCounted) {
    SourcesTest::TempDir dir;
    SourcesTest::WriteFile(dir.File("a.xml"), std::string("<x>\0y</x>", 9));
    RawData buffer;
    ASSERT_TRUE(factory.RetrieveFile(dir.File("a.xml"), buffer).IsOK());
    EXPECT_EQ(buffer.size, 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data), 9), std::string("<x>\0y</x>", 9));
    EXPECT_EQ(buffer.data[9], 0);
    EXPECT_TRUE(log.Has("Retrieving GenICam XML from file " + dir.File("a.xml")));
}

// Opens the writing end of a FIFO whenever a reader has waited for it for a few seconds, so that a
// reader that blocks fails the test instead of hanging it.
class FifoReleaser {
public:
    explicit FifoReleaser(const std::string& path)
        : m_thread([this, path] {
              std::unique_lock<std::mutex> lock(m_mutex);
              while (!m_wake.wait_for(lock, std::chrono::seconds(3), [this] { return m_finished; })) {
                  const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                  if (writer >= 0) {
                      m_released = true;
                      ::close(writer);
                  }
              }
          }) {}
    ~FifoReleaser() {
        if (m_thread.joinable())
            Finish();
    }
    // Ends the watch; true when a reader was found waiting.
    bool Finish() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_wake.notify_all();
        m_thread.join();
        return m_released;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_finished = false;
    bool m_released = false;
    std::thread m_thread;
};

enum FileKind { Missing, EmptyFile, Folder, Fifo, AboveTheLimit };

struct FileFailureCase {
    const char* name;
    FileKind kind;
    int32_t code;
    const char* message;  // @ stands for the file's path
};

std::ostream& operator<<(std::ostream& out, const FileFailureCase& c) {
    return out << c.name;
}

class FileFailureTest : public FactoryTest, public ::testing::WithParamInterface<FileFailureCase> {};

// Neither the factory's file retrieval nor the engine's own file loading waits for a FIFO's
// writer or allocates a description above the limit.
TEST_P(FileFailureTest, RefusedWithoutWaitingOrAllocating) {
    const FileFailureCase& c = GetParam();
    SourcesTest::TempDir dir;
    const std::string path = dir.File("camera.xml");
    if (c.kind == EmptyFile)
        SourcesTest::WriteFile(path, "");
    if (c.kind == Folder)
        ::mkdir(path.c_str(), 0700);
    if (c.kind == Fifo) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    if (c.kind == AboveTheLimit) {
        SourcesTest::WriteFile(path, "");
        ASSERT_EQ(::truncate(path.c_str(), LxGenICamLib::NodeMapFactory::kMaxDescriptionSize + 1ll), 0);
    }
    std::string expected;
    for (const char* p = c.message; *p; ++p)
        expected += *p == '@' ? path : std::string(1, *p);

    FifoReleaser releaser(path);
    RawData buffer;
    QoUtilsLib::Result result = factory.RetrieveFile(path, buffer);
    EXPECT_EQ(result.GetCode(), c.code);
    ASSERT_NE(result.GetMessage(), nullptr);
    EXPECT_EQ(std::string(result.GetMessage()), expected);
    EXPECT_TRUE(log.Has(result.GetMessage()));
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(log.Has(path + " is not a regular file"), c.kind == Folder || c.kind == Fifo);

    GenApi::CNodeMapRef reference;
    EXPECT_THROW(reference._LoadXMLFromFile(path.c_str()), GenICam::GenericException);
    EXPECT_FALSE(releaser.Finish()) << "a reader waited for the FIFO's writer";
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileFailureTest,
    ::testing::Values(
        FileFailureCase{"Missing", Missing, LxResultCode::CANNOT_OPEN_FILE,
                        "Could not open GenICam XML file: @"},
        FileFailureCase{"Empty", EmptyFile, LxResultCode::CANNOT_OPEN_FILE, "Error reading data from @"},
        FileFailureCase{"Folder", Folder, LxResultCode::CANNOT_OPEN_FILE, "Error reading data from @"},
        FileFailureCase{"Fifo", Fifo, LxResultCode::CANNOT_OPEN_FILE, "Error reading data from @"},
        FileFailureCase{"AboveTheLimit", AboveTheLimit, LxResultCode::GENICAM_XML_ERROR,
                        "GenICam XML length 268435457 (0x10000001) is above the limit of 268435456 bytes"}),
    [](const ::testing::TestParamInfo<FileFailureCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Retrieve, CreateURL and SaveToFile without a node map

TEST_F(FactoryTest, RetrieveOfAnUnfetchableKindIsAnXmlError) {
    XMLLocationURL location;
    location.Parse("repository:Vendor;Model");
    RawData buffer;
    QoUtilsLib::Result result = factory.Retrieve(&buffer, &location, nullptr);
    EXPECT_EQ(result.GetCode(), LxResultCode::GENICAM_XML_ERROR);
    EXPECT_STREQ(result.GetMessage(), "Error opening GenICam XML file");
    auto record = log.Find("Error opening GenICam XML file");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->function, "LxGenICamLib::NodeMapFactory::Retrieve");
}

TEST_F(FactoryTest, CreateURLFailuresReturnNullWithoutTouchingThePort) {
    MemoryPort port(0, std::string(64, 'x'));
    EXPECT_EQ(factory.CreateURL("abc", &port, true), nullptr);
    EXPECT_TRUE(log.Has("Could not parse URL"));
    EXPECT_EQ(factory.CreateURL("Repository:Vendor;Model", &port, true), nullptr);
    auto record = log.Find("XMLLocationURL::REPOSITORY no longer supported with GenApi v3.0+");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->level, QoUtilsLib::LOG_ERROR);
    EXPECT_EQ(factory.CreateURL("file:/no/such/dir/Camera.xml", &port, true), nullptr);
    EXPECT_TRUE(log.Has("Could not open GenICam XML file: /no/such/dir/Camera.xml"));
    EXPECT_TRUE(port.Reads().empty());
    EXPECT_FALSE(log.Has("Creating node map"));
}

TEST_F(FactoryTest, CreateURLStoresTheAlignmentFlag) {
    MemoryPort port(0, std::string(64, 'x'));
    port.Fail(MemoryPort::Runtime);
    EXPECT_EQ(factory.CreateURL("local:a.xml;0;5", &port, false), nullptr);
    EXPECT_FALSE(factory.alignReads);
    ASSERT_EQ(port.Reads().size(), 1u);
    EXPECT_EQ(port.Reads()[0].length, 5);
    EXPECT_EQ(factory.CreateURL("local:a.xml;0;5", &port, true), nullptr);
    EXPECT_TRUE(factory.alignReads);
    EXPECT_EQ(port.Reads()[1].length, 8);
}

TEST_F(FactoryTest, SaveToFileWritesTheDeviceXmlWithItsExactLength) {
    SourcesTest::TempDir dir;
    const std::string xml = "<RegisterDescription/>";
    MemoryPort port(0x400, xml + std::string(10, 'Z'));
    const std::string location = "local:Cam.xml;400;" + [&] {
        char text[16];
        std::snprintf(text, sizeof text, "%zx", xml.size());
        return std::string(text);
    }();
    QoUtilsLib::Result result = factory.SaveToFile(location, dir.File("out.xml"), &port, true);
    ASSERT_TRUE(result.IsOK()) << (result.GetMessage() ? result.GetMessage() : "");
    EXPECT_EQ(SourcesTest::ReadFile(dir.File("out.xml")), xml);
    EXPECT_TRUE(log.Has("Retrieving " + location + " and saving to " + dir.File("out.xml")));
}

TEST_F(FactoryTest, SaveToFileSupportsOnlyLocalAndHttp) {
    SourcesTest::TempDir dir;
    SourcesTest::WriteFile(dir.File("in.xml"), "<x/>");
    for (const std::string& location :
         {"file:" + dir.File("in.xml"), std::string("Repository:Vendor;Model"), std::string("abc")}) {
        QoUtilsLib::Result result = factory.SaveToFile(location, dir.File("out.xml"), nullptr, true);
        EXPECT_EQ(result.GetCode(), LxResultCode::NOT_SUPPORTED) << location;
        EXPECT_STREQ(result.GetMessage(), "Only LOCAL and HTTP supported by SaveToFile");
    }
    EXPECT_FALSE(log.Has("Retrieving GenICam XML from file " + dir.File("in.xml")));
    struct stat status;
    EXPECT_NE(::stat(dir.File("out.xml").c_str(), &status), 0);
}

TEST_F(FactoryTest, SaveToFileReportsRetrievalAndDestinationFailures) {
    MemoryPort port(0, std::string(64, 'x'));
    QoUtilsLib::Result result = factory.SaveToFile("local:a.xml;0;10", "/no/such/dir/out.xml", &port, true);
    EXPECT_EQ(result.GetCode(), LxResultCode::GENERIC_ERROR);
    EXPECT_STREQ(result.GetMessage(), "Cannot open destination file");

    port.Fail(MemoryPort::Runtime);
    result = factory.SaveToFile("local:a.xml;0;10", "/no/such/dir/out.xml", &port, true);
    EXPECT_EQ(result.GetCode(), LxResultCode::XML_RETRIEVAL_ERROR);
}

TEST_F(FactoryTest, SaveToFileReportsAFailedWrite) {
    struct stat status;
    if (::stat("/dev/full", &status) != 0)
        GTEST_SKIP() << "no /dev/full";
    MemoryPort port(0, std::string(64, 'x'));
    QoUtilsLib::Result result = factory.SaveToFile("local:a.xml;0;40", "/dev/full", &port, true);
    EXPECT_EQ(result.GetCode(), LxResultCode::GENERIC_ERROR);
}

struct DefaultNameCase {
    const char* location;
    int32_t code;
    const char* name;
};

std::ostream& operator<<(std::ostream& out, const DefaultNameCase& c) {
    return out << '"' << c.location << '"';
}

class DefaultNameTest : public FactoryTest, public ::testing::WithParamInterface<DefaultNameCase> {};

TEST_P(DefaultNameTest, NameFromTheLocation) {
    const DefaultNameCase& c = GetParam();
    std::string name = "previous";
    EXPECT_EQ(factory.GetDefaultFilename(c.location, name).GetCode(), c.code);
    EXPECT_EQ(name, c.name);
    EXPECT_TRUE(log.Has(std::string("Extracting default filename from ") + c.location));
}

INSTANTIATE_TEST_SUITE_P(
    Locations, DefaultNameTest,
    ::testing::Values(DefaultNameCase{"abc", LxResultCode::INVALID_PARAMETER, "Default.xml"},
                      DefaultNameCase{"http://server/xml/Camera.zip", LxResultCode::OK, "Camera.zip"},
                      DefaultNameCase{"file:C:\\x\\a.xml", LxResultCode::OK, "C:\\x\\a.xml"},
                      DefaultNameCase{"local:Cam.xml;0;10", LxResultCode::OK, "Cam.xml"},
                      DefaultNameCase{"local:Cam.xml;Q;10", LxResultCode::INVALID_PARAMETER, "Default.xml"},
                      DefaultNameCase{"repository:Vendor;Model", LxResultCode::OK, "VendorModel.xml"}));

// ---------------------------------------------------------------------------------------------
// Module resources

struct ResourceModules : public ::testing::Test {
    void SetUp() override {
        a = ::dlopen(LX_RESOURCE_MODULE_A, RTLD_NOW);
        b = ::dlopen(LX_RESOURCE_MODULE_B, RTLD_NOW);
        ASSERT_NE(a, nullptr) << ::dlerror();
        ASSERT_NE(b, nullptr) << ::dlerror();
    }
    void TearDown() override {
        if (b)
            ::dlclose(b);
        if (a)
            ::dlclose(a);
    }
    std::string Lookup(void* module, uint32_t type, uint32_t id, bool& found) {
        const unsigned char* bytes = nullptr;
        uint64_t size = 0;
        found = LxGenICamLib::SourcesFindResource(module, type, id, bytes, size);
        if (found) {
            EXPECT_EQ(bytes[size], 0) << "resource bytes are followed by a zero";
        }
        return found ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
    }
    void* a = nullptr;
    void* b = nullptr;
};

TEST_F(ResourceModules, ModuleResourcesAreFoundByTypeAndIdentifier) {
    bool found = false;
    EXPECT_EQ(Lookup(a, 23, 101, found),
              SourcesTest::ReadFile(LX_SOURCE_DIR "/tests/sources/data/Resource101.xml"));
    EXPECT_TRUE(found);
    EXPECT_EQ(Lookup(a, 23, 7, found),
              SourcesTest::ReadFile(LX_SOURCE_DIR "/tests/sources/data/Resource7.xml"));
    EXPECT_TRUE(found);
    EXPECT_EQ(Lookup(a, 10, 9, found), "binary\n");
    EXPECT_TRUE(found);
    Lookup(a, 23, 9, found);  // identifier of another type
    EXPECT_FALSE(found);
    Lookup(a, 23, 102, found);
    EXPECT_FALSE(found);
}

TEST_F(ResourceModules, ProgramResourcesAreFoundWithoutAHandle) {
    bool found = false;
    EXPECT_EQ(Lookup(nullptr, 23, 5, found),
              SourcesTest::ReadFile(LX_SOURCE_DIR "/tests/sources/data/Resource5.xml"));
    EXPECT_TRUE(found);
    Lookup(nullptr, 23, 101, found);  // belongs to a loaded library, not to the program
    EXPECT_FALSE(found);
}

TEST_F(ResourceModules, ResourcesOfADependencyDoNotCount) {
    bool found = false;
    Lookup(b, 23, 101, found);
    EXPECT_FALSE(found);
}

TEST_F(ResourceModules, MissingResourceGivesNullAndALogLine) {
    FactoryProbe factory;
    LogCapture log;
    EXPECT_EQ(factory.CreateResource(a, 102, nullptr), nullptr);
    EXPECT_EQ(factory.CreateResource(b, 101, nullptr), nullptr);
    auto record = log.Find("Could not find resource");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->level, QoUtilsLib::LOG_ERROR);
    EXPECT_EQ(record->function, "LxGenICamLib::NodeMapFactory::CreateResource");
    EXPECT_TRUE(log.Has("Creating node map from Windows resources"));
}

}  // namespace
