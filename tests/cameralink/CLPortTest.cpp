// The serial port of the engine against a simulated GenCP camera on a pseudo-terminal: identity,
// descriptions, split transfers, pending acknowledges, time-outs, status codes and lines that
// answer badly.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CLProtocol/CLPort.h"
#include "Identifiers.h"
#include "SerialPorts.h"
#include "SimulatedCamera.h"
#include "SourcesTestSupport.h"

using CameraLinkTest::SimulatedCamera;
using CLProtocol::CCLPort;
namespace Layout = CameraLinkTest::Layout;

namespace {

using Answer = SimulatedCamera::Answer;

std::string Message(const GenICam::GenericException& e) {
    return e.GetDescription();
}

// The description of the time-out the call raises; empty, and a failure, when it raises none.
template <class Call>
std::string TimeoutOf(Call call) {
    try {
        call();
    } catch (const GenICam::TimeoutException& e) {
        return Message(e);
    }
    ADD_FAILURE() << "no time-out";
    return std::string();
}

uint32_t ReadBig32(CCLPort& port, int64_t address) {
    uint8_t bytes[4];
    port.Read(bytes, address, 4);
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

class CameraLinkPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        CameraLinkTest::SetUpStandardDevice(camera);
        port.SetSerialTimeOut(200);
        port.Connect(camera.Path(), "");
    }

    SimulatedCamera camera;
    CCLPort port;
};

}  // namespace

TEST(CameraLinkIdentifiers, PortIdentifiers) {
    struct Row {
        const char* text;
        const char* path;  // null: refused
        unsigned baudRate;
    } rows[] = {
        {"/dev/ttyS0", "/dev/ttyS0", 9600},
        {"/dev/ttyUSB1@115200", "/dev/ttyUSB1", 115200},
        {"/dev/serial/by-id/usb-Vendor@1/port0", "/dev/serial/by-id/usb-Vendor@1/port0", 9600},
        {"/dev/ttyS0@123", nullptr, 0},
        {"/dev/ttyS0@fast", nullptr, 0},
        {"/dev/ttyS0@-9600", nullptr, 0},
        {"@9600", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const Row& row : rows) {
        if (!row.path) {
            EXPECT_THROW(CLProtocol::ParsePortId(row.text), GenICam::InvalidArgumentException) << row.text;
            continue;
        }
        CLProtocol::PortId id = CLProtocol::ParsePortId(row.text);
        EXPECT_EQ(id.path, row.path) << row.text;
        EXPECT_EQ(id.baudRate, row.baudRate) << row.text;
    }
}

TEST(CameraLinkIdentifiers, DeviceIdentifiersEscapeTheirSeparators) {
    CLProtocol::GenCP::DeviceInfo info;
    info.manufacturerName = "A#B*C%";
    info.modelName = "M\x01";
    info.deviceVersion = "1.0";
    info.serialNumber = "S";
    EXPECT_EQ(CLProtocol::FormatDeviceId(info), "GenCP#A%23B%2AC%25##M%01#1.0#S");
}

TEST(CameraLinkIdentifiers, DeviceTemplates) {
    const std::string id = "GenCP#Acme#Line#Model#1.0#SN1";
    struct Row {
        const char* pattern;
        int fits;  // 1 fits, 0 does not, -1 is no template
    } rows[] = {
        {"", 1},
        {"GenCP#*#*#*#*#*", 1},
        {"GenCP#Acme#*#Model#*#*", 1},
        {"GenCP#Acme#Line#Model#1.0#SN1", 1},
        {"GenCP#acme#*#*#*#*", 0},
        {"GenCP#Acme#*#*#*#SN2", 0},
        {"GenCP#*#*", -1},
        {"Other#*#*#*#*#*", -1},
        {"GenCP#*#*#*#*#*#*", -1},
    };
    for (const Row& row : rows) {
        if (row.fits < 0) {
            EXPECT_THROW(CLProtocol::MatchesDeviceId(row.pattern, id), GenICam::InvalidArgumentException)
                << row.pattern;
        } else {
            EXPECT_EQ(CLProtocol::MatchesDeviceId(row.pattern, id), row.fits == 1) << row.pattern;
        }
    }
    GenICam::gcstring_vector templates(1, "left over");
    CCLPort::GetDeviceIDTemplates(templates);
    EXPECT_EQ(templates, GenICam::gcstring_vector(1, "GenCP#*#*#*#*#*"));
}

TEST(CameraLinkIdentifiers, SerialPortsAreCharacterDevicesAndTtySMustAnswer) {
    SimulatedCamera camera;
    SourcesTest::TempDir dir;
    ASSERT_EQ(::symlink(camera.Path().c_str(), dir.File("ttyS3").c_str()), 0);    // answers
    ASSERT_EQ(::symlink("/dev/null", dir.File("ttyS4").c_str()), 0);              // no terminal
    ASSERT_EQ(::symlink("/dev/null", dir.File("ttyUSB10").c_str()), 0);           // present
    ASSERT_EQ(::symlink(camera.Path().c_str(), dir.File("ttyUSB2").c_str()), 0);  // present
    SourcesTest::WriteFile(dir.File("ttyACM0"), "a plain file");                  // no device
    ASSERT_EQ(::symlink(camera.Path().c_str(), dir.File("ttyUSBx").c_str()), 0);  // other name
    ASSERT_EQ(::symlink(camera.Path().c_str(), dir.File("ttyS").c_str()), 0);     // other name
    const std::vector<std::string> expected = {dir.File("ttyS3"), dir.File("ttyUSB2"), dir.File("ttyUSB10")};
    EXPECT_EQ(CLProtocol::ListSerialPorts(dir.Path()), expected);

    GenICam::gcstring_vector ports(1, "left over");
    CCLPort::GetPortIDs(ports);
    for (const GenICam::gcstring& path : ports) {
        struct stat status;
        EXPECT_EQ(path.compare(0, 8, "/dev/tty"), 0) << path;
        EXPECT_TRUE(::stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode)) << path;
    }
}

TEST(CameraLinkPortOpen, OnlyTerminalsAreOpened) {
    SourcesTest::TempDir dir;
    const std::string file = dir.File("notes.txt");
    SourcesTest::WriteFile(file, "keep me");
    CCLPort port;
    for (const std::string& path : {std::string("/dev/null"), file}) {
        try {
            port.Connect(path, "");
            ADD_FAILURE() << path;
        } catch (const GenICam::InvalidArgumentException& e) {
            EXPECT_NE(Message(e).find("is not a serial port"), std::string::npos) << Message(e);
        }
    }
    EXPECT_EQ(SourcesTest::ReadFile(file), "keep me");
    EXPECT_THROW(port.Connect(dir.File("missing"), ""), GenICam::RuntimeException);
    EXPECT_FALSE(port.IsConnected());
}

TEST(CameraLinkPortOpen, NotConnected) {
    CCLPort port;
    EXPECT_EQ(port.GetAccessMode(), GenApi::NA);
    EXPECT_EQ(port.GetSerialTimeOut(), 500u);
    uint8_t byte = 0;
    EXPECT_THROW(port.Read(&byte, 0, 1), GenICam::AccessException);
    EXPECT_THROW(port.Write(&byte, 0, 1), GenICam::AccessException);
    GenICam::gcstring_vector ids;
    EXPECT_THROW(port.GetXMLIDs(ids), GenICam::AccessException);
    try {
        port.GetXML("Manifest0", true);
        ADD_FAILURE();
    } catch (const GenICam::AccessException& e) {
        EXPECT_NE(Message(e).find("not connected"), std::string::npos) << Message(e);
    }
}

TEST(CameraLinkPortOpen, ProbeFillsInTheTemplate) {
    SimulatedCamera camera;
    CameraLinkTest::SetUpStandardDevice(camera);
    EXPECT_EQ(CCLPort::ProbeDevice(camera.Path(), "GenCP#*#*#CL-1#*#*", 200),
              CameraLinkTest::StandardDeviceId());
    try {
        CCLPort::ProbeDevice(camera.Path(), "GenCP#Other#*#*#*#*", 200);
        ADD_FAILURE();
    } catch (const GenICam::RuntimeException& e) {
        EXPECT_NE(Message(e).find(CameraLinkTest::StandardDeviceId()), std::string::npos) << Message(e);
    }
    camera.SetAnswer(Answer::Silent);
    EXPECT_THROW(CCLPort::ProbeDevice(camera.Path(), "", 50), GenICam::TimeoutException);
}

TEST_F(CameraLinkPortTest, ConnectionKnowsTheDevice) {
    EXPECT_TRUE(port.IsConnected());
    EXPECT_EQ(port.GetAccessMode(), GenApi::RW);
    EXPECT_EQ(port.GetPortID(), camera.Path());
    EXPECT_EQ(port.GetDeviceID(), CameraLinkTest::StandardDeviceId());
    EXPECT_EQ(port.GetMaxReadChunk(), 64u);   // 80-byte acknowledges
    EXPECT_EQ(port.GetMaxWriteChunk(), 40u);  // 64-byte commands with their address
    // A failed connect keeps the one held.
    EXPECT_THROW(port.Connect(camera.Path(), "GenCP#Other#*#*#*#*"), GenICam::RuntimeException);
    EXPECT_THROW(port.Connect("/nonexistent/tty", ""), GenICam::RuntimeException);
    EXPECT_EQ(port.GetDeviceID(), CameraLinkTest::StandardDeviceId());
    EXPECT_EQ(ReadBig32(port, Layout::kWidth), 640u);
    port.Disconnect();
    EXPECT_EQ(port.GetAccessMode(), GenApi::NA);
    EXPECT_EQ(port.GetDeviceID(), "");
}

// Text registers are 64 bytes, with no terminator when full.
TEST(CameraLinkPortIdentity, FullTextRegistersAreKeptWhole) {
    SimulatedCamera camera;
    CameraLinkTest::DeviceIdentity identity;
    identity.manufacturer = std::string(64, 'M');
    identity.model = std::string(63, 'D') + "9";
    identity.serialNumber = "SN-" + std::string(60, '0') + "7";
    CameraLinkTest::SetUpStandardDevice(camera, 64, 80, identity);
    CCLPort port;
    port.Connect(camera.Path(), "");
    EXPECT_EQ(port.GetDeviceID(), "GenCP#" + identity.manufacturer + "#Serial#" + identity.model + "#1.0#" +
                                      identity.serialNumber);
}

// A device that was busy when asked first, then asked again by a new connection: the new
// connection's first command must not look like the earlier one sent again.
TEST(CameraLinkPortIdentity, NewConnectionsGoOnWithTheRequestIds) {
    SimulatedCamera camera;
    CameraLinkTest::SetUpStandardDevice(camera);
    camera.SetRepeatDetection(true);
    camera.SetStatus(0x01C4, 0x8007);
    CCLPort port;
    port.SetSerialTimeOut(200);
    EXPECT_THROW(port.Connect(camera.Path(), ""), GenICam::RuntimeException);
    camera.SetStatus(0x01C4, 0);
    const uint16_t failedId = camera.GetStats().requestIds.back();
    camera.ResetStats();
    port.Connect(camera.Path(), "");
    EXPECT_EQ(port.GetDeviceID(), CameraLinkTest::StandardDeviceId());
    // Request ids count up by one, leaving out 0.
    auto after = [](uint16_t id) { return static_cast<uint16_t>(id == 0xFFFF ? 1 : id + 1); };
    const std::vector<uint16_t> ids = camera.GetStats().requestIds;
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), after(failedId));
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], after(ids[i - 1])) << i;
}

TEST_F(CameraLinkPortTest, DescriptionsFromTheManifest) {
    GenICam::gcstring_vector ids;
    port.GetXMLIDs(ids);
    ASSERT_EQ(ids, (GenICam::gcstring_vector{"Manifest0#XML#1.2.3#1.1", "Manifest1#ZIP#1.2.3#1.1"}));
    EXPECT_EQ(port.GetXML(ids[0], true), CameraLinkTest::DeviceXml(false));
    EXPECT_EQ(port.GetXML(ids[1], true), CameraLinkTest::DeviceXml(true));
    EXPECT_EQ(port.GetXML("Manifest1", true), CameraLinkTest::DeviceXml(true));
    const GenICam::gcstring zipped = port.GetXML(ids[1], false);
    EXPECT_EQ(zipped.compare(0, 4, "PK\x03\x04"), 0);
    EXPECT_EQ(zipped, camera.Load(Layout::kZippedXml, zipped.size()));
    for (const char* unknown : {"Manifest2", "Manifest0#ZIP#1.2.3#1.1", "manifest0", ""}) {
        try {
            port.GetXML(unknown, true);
            ADD_FAILURE() << unknown;
        } catch (const GenICam::InvalidArgumentException& e) {
            EXPECT_NE(Message(e).find("the device offers Manifest0#XML#1.2.3#1.1, Manifest1#ZIP#1.2.3#1.1"),
                      std::string::npos)
                << Message(e);
        }
    }
}

// The bytes decide whether a description is unzipped, not the manifest's type field.
TEST_F(CameraLinkPortTest, ManifestTypesThatDisagreeWithTheBytes) {
    camera.StoreNumber(Layout::kManifest + 8 + 4, 0x01010001, 4);
    camera.StoreNumber(Layout::kManifest + 8 + 64 + 4, 0x01010000, 4);
    EXPECT_EQ(port.GetXML("Manifest0", true), CameraLinkTest::DeviceXml(false));
    EXPECT_EQ(port.GetXML("Manifest1", true), CameraLinkTest::DeviceXml(true));
}

TEST_F(CameraLinkPortTest, ManifestsThatReadWrong) {
    struct Row {
        uint64_t address;
        uint64_t value;
        const char* message;
    } rows[] = {
        {Layout::kManifest, 1000, "claims 1000 entries"},
        {Layout::kManifest + 8 + 16, 0, "Manifest0#XML#1.2.3#1.1 is empty"},
        {Layout::kManifest + 8 + 16, 1ull << 40, "no more than"},
    };
    for (const Row& row : rows) {
        const uint64_t before = camera.LoadNumber(row.address, 8);
        camera.StoreNumber(row.address, row.value, 8);
        try {
            port.GetXML("Manifest0", true);
            ADD_FAILURE() << row.message;
        } catch (const GenICam::RuntimeException& e) {
            EXPECT_NE(Message(e).find(row.message), std::string::npos) << Message(e);
        }
        camera.StoreNumber(row.address, before, 8);
    }
    SimulatedCamera other;
    CameraLinkTest::SetUpStandardDevice(other);
    other.StoreNumber(0x01D0, 0, 8);
    CCLPort noManifest;
    noManifest.Connect(other.Path(), "");
    GenICam::gcstring_vector ids;
    EXPECT_THROW(noManifest.GetXMLIDs(ids), GenICam::RuntimeException);
}

TEST_F(CameraLinkPortTest, TransfersAreSplitToTheDeviceLengths) {
    camera.ResetStats();
    std::string lut(Layout::kLutSize, '\0');
    port.Read(&lut[0], Layout::kLut, static_cast<int64_t>(lut.size()));
    EXPECT_EQ(lut, camera.Load(Layout::kLut, Layout::kLutSize));
    SimulatedCamera::Stats stats = camera.GetStats();
    EXPECT_EQ(stats.reads, 11);  // 700 bytes in 64-byte pieces
    EXPECT_EQ(stats.largestRead, 64u);

    std::string pattern(300, '\0');
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<char>(255 - i);
    port.Write(pattern.data(), Layout::kLut, static_cast<int64_t>(pattern.size()));
    EXPECT_EQ(camera.Load(Layout::kLut, pattern.size()), pattern);
    stats = camera.GetStats();
    EXPECT_EQ(stats.writes, 8);  // 300 bytes in 40-byte pieces
    EXPECT_EQ(stats.largestWrite, 40u);
    // Every command asks for an acknowledge and carries a request id of its own.
    for (size_t i = 0; i < stats.flags.size(); ++i) {
        EXPECT_EQ(stats.flags[i], 0x4000) << i;
        if (i > 0) {
            EXPECT_NE(stats.requestIds[i], stats.requestIds[i - 1]) << i;
        }
    }
}

TEST(CameraLinkPortLengths, TransferLengthsFromTheTransportRegisters) {
    struct Row {
        bool transportRegisters;
        size_t maxAck;
        size_t readChunk;
    } rows[] = {
        {false, 80, 1008},      // no transport registers: 1 KB packets
        {true, 0, 1008},        // the device says nothing
        {true, 83, 64},         // whole words only
        {true, 10, 4},          // too small to carry a header and a word: the least that does
        {true, 1100, 1008},     // more than a serial line's 1 KB packets
        {true, 0x20000, 1008},  // beyond the 16-bit length field
    };
    for (const Row& row : rows) {
        SimulatedCamera camera;
        CameraLinkTest::SetUpStandardDevice(camera, 64, row.maxAck);
        if (!row.transportRegisters)
            camera.StoreNumber(0x01C4, (1u << 8) | (1u << 11), 8);
        CCLPort port;
        port.Connect(camera.Path(), "");
        EXPECT_EQ(port.GetMaxReadChunk(), row.readChunk) << row.maxAck;
        std::string lut(Layout::kLutSize, '\0');
        port.Read(&lut[0], Layout::kLut, static_cast<int64_t>(lut.size()));
        EXPECT_EQ(lut, camera.Load(Layout::kLut, Layout::kLutSize)) << row.maxAck;
    }
}

struct SparseCase {
    const char* name;
    uint64_t from, to;         // the registers the device does not have
    uint64_t extraCapability;  // capability bits set besides the standard device's
    const char* deviceId;
    size_t readChunk;
};

void PrintTo(const SparseCase& c, std::ostream* out) {
    *out << c.name;
}

class CameraLinkSparseBootstrap : public ::testing::TestWithParam<SparseCase> {};

// A device connects with no more than its identity: registers a connection has no need of, or
// can do without, may be missing.
TEST_P(CameraLinkSparseBootstrap, ConnectsWithoutTheRegistersItLacks) {
    const SparseCase& c = GetParam();
    SimulatedCamera camera;
    CameraLinkTest::SetUpStandardDevice(camera);
    camera.StoreNumber(0x01C4, camera.LoadNumber(0x01C4, 8) | c.extraCapability, 8);
    camera.SetAbsent(c.from, c.to);
    CCLPort port;
    port.SetSerialTimeOut(200);
    port.Connect(camera.Path(), "");
    EXPECT_EQ(port.GetDeviceID(), c.deviceId);
    EXPECT_EQ(port.GetMaxReadChunk(), c.readChunk);
    EXPECT_EQ(ReadBig32(port, Layout::kWidth), 640u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CameraLinkSparseBootstrap,
    ::testing::Values(
        // Only the two baud-rate registers at the SBRM address: 1 KB packets.
        SparseCase{"SbrmOfBaudRatesOnly", Layout::kSbrm + 8, Layout::kSbrm + 0x100, 0,
                   "GenCP#Lx Test Cameras#Serial#CL-1#1.0#SN-42", 1008},
        SparseCase{"NoGenCPVersion", 0x0000, 0x0004, 0, "GenCP#Lx Test Cameras#Serial#CL-1#1.0#SN-42", 64},
        SparseCase{"NoManufacturerInfo", 0x0104, 0x0144, 0, "GenCP#Lx Test Cameras#Serial#CL-1#1.0#SN-42",
                   64},
        SparseCase{"NoUserDefinedName", 0x0184, 0x01C4, 1, "GenCP#Lx Test Cameras#Serial#CL-1#1.0#SN-42", 64},
        SparseCase{"NoResponseTime", 0x01CC, 0x01D0, 0, "GenCP#Lx Test Cameras#Serial#CL-1#1.0#SN-42", 64},
        SparseCase{"NoManifestAddress", 0x01D0, 0x01D8, 0, "GenCP#Lx Test Cameras#Serial#CL-1#1.0#SN-42", 64},
        SparseCase{"FamilyNameClaimedButMissing", 0x0084, 0x00C4, 0, "GenCP#Lx Test Cameras##CL-1#1.0#SN-42",
                   64}),
    [](const ::testing::TestParamInfo<SparseCase>& info) { return info.param.name; });

struct LimitCase {
    const char* name;
    bool write;
    uint64_t address;
    size_t size;
};

void PrintTo(const LimitCase& c, std::ostream* out) {
    *out << c.name;
}

class CameraLinkDeviceLimits : public ::testing::TestWithParam<LimitCase> {};

// A device of 1 KB packets that takes whole words only, with registers of its own where others
// say their transfer lengths: every transfer fits it, and a write changes no byte beside its own.
TEST_P(CameraLinkDeviceLimits, TransfersFitWhatTheDeviceTakes) {
    const LimitCase& c = GetParam();
    const uint64_t area = 0x20000;
    SimulatedCamera camera;
    CameraLinkTest::SetUpStandardDevice(camera);
    // The maker's registers where other devices say their transfer lengths.
    camera.StoreNumber(Layout::kSbrm + 0x14, 0x30322E31, 4);
    camera.StoreNumber(Layout::kSbrm + 0x18, 1410, 4);
    std::string before(0x800, '\0');
    for (size_t i = 0; i < before.size(); ++i)
        before[i] = static_cast<char>(i * 13 + 5);
    camera.Store(area, before);
    camera.SetLimits(1024, true);
    CCLPort port;
    port.SetSerialTimeOut(200);
    port.Connect(camera.Path(), "");

    std::string bytes(c.size, '\0');
    std::string expected = before;
    if (c.write) {
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(255 - i);
        port.Write(bytes.data(), static_cast<int64_t>(c.address), static_cast<int64_t>(bytes.size()));
        expected.replace(static_cast<size_t>(c.address - area), bytes.size(), bytes);
        EXPECT_EQ(camera.Load(area, expected.size()), expected);
    } else {
        port.Read(&bytes[0], static_cast<int64_t>(c.address), static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(bytes, before.substr(static_cast<size_t>(c.address - area), c.size));
    }
    EXPECT_LE(camera.GetStats().largestRead, 1008u);
    EXPECT_LE(camera.GetStats().largestWrite, 1000u);
}

INSTANTIATE_TEST_SUITE_P(Rows, CameraLinkDeviceLimits,
                         ::testing::Values(LimitCase{"ReadLargerThanAPacket", false, 0x20000, 1394},
                                           LimitCase{"ReadOfTwoWordsInPart", false, 0x20002, 6},
                                           LimitCase{"ReadOfOneByte", false, 0x20003, 1},
                                           LimitCase{"WriteLargerThanAPacket", true, 0x20000, 1394},
                                           LimitCase{"WriteOfTwoWordsInPart", true, 0x20002, 6},
                                           LimitCase{"WriteOfOneByte", true, 0x20007, 1},
                                           LimitCase{"WriteOfWordsInPartOverPackets", true, 0x20001, 1300}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

// A 1 KB acknowledge takes 267 ms at 38400 baud, much more than the device's answer time.
TEST(CameraLinkPortLine, WaitsCountTheBytesOnTheLine) {
    SimulatedCamera camera;
    CameraLinkTest::SetUpStandardDevice(camera, 1024, 1024);
    camera.SetLineRate(38400);
    CCLPort port;
    port.SetSerialTimeOut(100);
    port.Connect(camera.Path() + "@38400", "");
    std::string bytes(1008, '\0');
    port.Read(&bytes[0], Layout::kPlainXml, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(bytes, camera.Load(Layout::kPlainXml, bytes.size()));

    // A silent device: the wait says what it counted, 28 bytes out and 1024 back.
    port.Disconnect();
    camera.SetLineRate(0);
    port.SetSerialTimeOut(20);
    port.Connect(camera.Path() + "@115200", "");
    camera.SetAnswer(Answer::Silent);
    const std::string message =
        TimeoutOf([&] { port.Read(&bytes[0], Layout::kPlainXml, static_cast<int64_t>(bytes.size())); });
    EXPECT_NE(
        message.find("no acknowledge within 20 ms and 92 ms for the 1052 bytes on the line at 115200 baud"),
        std::string::npos)
        << message;
}

TEST_F(CameraLinkPortTest, PendingAcknowledgeMovesTheDeadline) {
    port.SetSerialTimeOut(100);
    camera.SetPending(Layout::kTemperature, 1000, 300);
    EXPECT_EQ(ReadBig32(port, Layout::kTemperature), 37u);
    // A pending acknowledge with nothing after it fails once its own time is up.
    camera.SetPending(Layout::kTemperature, 150, -1);
    try {
        ReadBig32(port, Layout::kTemperature);
        ADD_FAILURE();
    } catch (const GenICam::TimeoutException& e) {
        EXPECT_NE(Message(e).find("no acknowledge within 150 ms"), std::string::npos) << Message(e);
    }
}

// A device that asks to wait again and again fails the request at the limit, with its address.
TEST_F(CameraLinkPortTest, RequestsEndAtTheirTimeLimit) {
    EXPECT_EQ(port.GetRequestTimeLimit(), 30000u);
    EXPECT_THROW(port.SetRequestTimeLimit(0), GenICam::InvalidArgumentException);
    port.SetRequestTimeLimit(400);
    EXPECT_EQ(port.GetRequestTimeLimit(), 400u);
    camera.SetPendingForever(Layout::kTemperature, 1000, 50);
    const auto start = std::chrono::steady_clock::now();
    std::string message = TimeoutOf([&] { ReadBig32(port, Layout::kTemperature); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_NE(message.find("READMEM of 4 bytes at 0x10010"), std::string::npos) << message;
    EXPECT_NE(message.find("no acknowledge when the request time limit of 400 ms was up (after "),
              std::string::npos)
        << message;
    // The limit holds for a request that gets no pending acknowledge as well (it ends before the
    // resend).
    port.SetSerialTimeOut(5000);
    camera.SetAnswer(Answer::Silent, 1);
    message = TimeoutOf([&] { ReadBig32(port, Layout::kWidth); });
    EXPECT_NE(message.find("request time limit of 400 ms"), std::string::npos) << message;
    port.SetRequestTimeLimit(30000);
    EXPECT_EQ(ReadBig32(port, Layout::kWidth), 640u);
}

// Late beyond the wait for the command and for its resend.
TEST_F(CameraLinkPortTest, LateAnswerTimesOutAndIsPassedOverAfterwards) {
    port.SetSerialTimeOut(100);
    camera.SetLateMs(500);
    camera.SetAnswer(Answer::Late, 2);
    try {
        ReadBig32(port, Layout::kWidth);
        ADD_FAILURE();
    } catch (const GenICam::TimeoutException& e) {
        EXPECT_NE(Message(e).find("no acknowledge within 100 ms"), std::string::npos) << Message(e);
        EXPECT_NE(Message(e).find(camera.Path()), std::string::npos) << Message(e);
    }
    camera.StoreNumber(Layout::kWidth, 800, 4);
    port.SetSerialTimeOut(2000);
    EXPECT_EQ(ReadBig32(port, Layout::kWidth), 800u);
}

TEST_F(CameraLinkPortTest, StatusCodesBecomeErrors) {
    struct Row {
        uint16_t status;
        const char* message;  // null: success with a warning
    } rows[] = {
        {0x8003, "the device answered GENCP_INVALID_ADDRESS (0x8003)"},
        {0x8006, "GENCP_ACCESS_DENIED (0x8006)"},
        {0x8007, "GENCP_BUSY (0x8007)"},
        {0xA001, "transport-specific error 0xA001"},
        {0xC012, "device-specific error 0xC012"},
        {0x4001, nullptr},
    };
    for (const Row& row : rows) {
        camera.SetStatus(Layout::kWidth, row.status);
        if (!row.message) {
            EXPECT_EQ(ReadBig32(port, Layout::kWidth), 640u);
            continue;
        }
        try {
            ReadBig32(port, Layout::kWidth);
            ADD_FAILURE() << row.message;
        } catch (const GenICam::RuntimeException& e) {
            EXPECT_NE(Message(e).find(row.message), std::string::npos) << Message(e);
            EXPECT_NE(Message(e).find("READMEM of 4 bytes at 0x10000"), std::string::npos) << Message(e);
        }
    }
    uint8_t word[4] = {};
    camera.SetStatus(Layout::kWidth, 0x8004);
    EXPECT_THROW(port.Write(word, Layout::kWidth, 4), GenICam::RuntimeException);
    EXPECT_THROW(port.Read(word, SimulatedCamera::kMemorySize - 2, 4), GenICam::RuntimeException);
}

struct HostileCase {
    const char* name;
    Answer answer;
    const char* message;
    size_t maxAckPacket;  // what the device says it sends; 0 for nothing (1 KB then)
};

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

class CameraLinkHostileLine : public ::testing::TestWithParam<HostileCase> {
protected:
    void SetUp() override {
        CameraLinkTest::SetUpStandardDevice(camera, 64, GetParam().maxAckPacket);
        // A fast line keeps the waits short.
        port.Connect(camera.Path() + "@115200", "");
    }

    SimulatedCamera camera;
    CCLPort port;
};

// A bad answer to a command and to its resend is a time-out that says what the line did; a bad
// answer to the command alone is made good by the resend. The next command works again.
TEST_P(CameraLinkHostileLine, ClearErrorThenRecovery) {
    port.SetSerialTimeOut(100);
    camera.ResetStats();
    camera.SetAnswer(GetParam().answer, 2);
    std::string chunk(64, '\0');
    try {
        port.Read(&chunk[0], Layout::kLut, 64);
        ADD_FAILURE();
    } catch (const GenICam::TimeoutException& e) {
        EXPECT_NE(Message(e).find("GenCP READMEM of 64 bytes at 0x10100"), std::string::npos) << Message(e);
        EXPECT_NE(Message(e).find("no acknowledge within 100 ms"), std::string::npos) << Message(e);
        EXPECT_NE(Message(e).find("sent twice"), std::string::npos) << Message(e);
        EXPECT_NE(Message(e).find(GetParam().message), std::string::npos) << Message(e);
    }
    SimulatedCamera::Stats stats = camera.GetStats();
    EXPECT_EQ(stats.flags, (std::vector<uint16_t>{0x4000, 0xC000}));
    ASSERT_EQ(stats.requestIds.size(), 2u);
    EXPECT_EQ(stats.requestIds[0], stats.requestIds[1]);

    camera.SetAnswer(GetParam().answer, 1);
    port.Read(&chunk[0], Layout::kLut, 64);
    EXPECT_EQ(chunk, camera.Load(Layout::kLut, 64));
    port.SetSerialTimeOut(2000);
    port.Read(&chunk[0], Layout::kLut, 64);
    EXPECT_EQ(chunk, camera.Load(Layout::kLut, 64));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CameraLinkHostileLine,
    ::testing::Values(
        HostileCase{"Silent", Answer::Silent, "no acknowledge within", 80},
        HostileCase{"Garbage", Answer::Garbage, "byte(s) that were no valid packet", 80},
        HostileCase{"OtherRequestId", Answer::OtherRequestId, "acknowledge(s) for another request id", 80},
        HostileCase{"HalfPacket", Answer::HalfPacket, "an incomplete packet of 40 of 80 bytes", 80},
        HostileCase{"WrongScdChecksum", Answer::WrongScdChecksum, "packet(s) with a wrong checksum", 80},
        HostileCase{"WrongCcdChecksum", Answer::WrongCcdChecksum, "packet(s) with a wrong checksum", 80},
        HostileCase{"OversizedForThe1KBDefault", Answer::Oversized,
                    "2 header(s) announcing more than 1024 bytes", 0},
        HostileCase{"OversizedForWhatTheDeviceSaid", Answer::Oversized,
                    "2 header(s) announcing more than 80 bytes", 80}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

struct ResendCase {
    const char* name;
    Answer answer;         // to the first command
    bool repeatDetection;  // the device answers a resend as it answered the command
    int carriedOut;        // how often the device writes
};

void PrintTo(const ResendCase& c, std::ostream* out) {
    *out << c.name;
}

class CameraLinkResend : public CameraLinkPortTest, public ::testing::WithParamInterface<ResendCase> {};

// An acknowledge that does not come is asked for again: the same request id with the resend flag.
TEST_P(CameraLinkResend, LostAcknowledgeIsAskedForOnce) {
    const ResendCase& c = GetParam();
    port.SetSerialTimeOut(50);
    camera.SetRepeatDetection(c.repeatDetection);
    camera.ResetStats();
    camera.SetAnswer(c.answer, 1);
    const uint8_t width[4] = {0, 0, 3, 0x20};
    port.Write(width, Layout::kWidth, 4);
    EXPECT_EQ(camera.LoadNumber(Layout::kWidth, 4), 800u);
    SimulatedCamera::Stats stats = camera.GetStats();
    EXPECT_EQ(stats.writes, c.carriedOut);
    EXPECT_EQ(stats.flags, (std::vector<uint16_t>{0x4000, 0xC000}));
    ASSERT_EQ(stats.requestIds.size(), 2u);
    EXPECT_EQ(stats.requestIds[0], stats.requestIds[1]);
    // The next command is a new one.
    EXPECT_EQ(ReadBig32(port, Layout::kWidth), 800u);
    EXPECT_NE(camera.GetStats().requestIds.back(), stats.requestIds[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CameraLinkResend,
    ::testing::Values(ResendCase{"AnswerLost", Answer::Silent, false, 2},
                      ResendCase{"AnswerLostAndRepeated", Answer::Silent, true, 1},
                      ResendCase{"AnswerDamagedAndRepeated", Answer::WrongScdChecksum, true, 1},
                      ResendCase{"AnswerCutShortAndRepeated", Answer::HalfPacket, true, 1}),
    [](const ::testing::TestParamInfo<ResendCase>& info) { return info.param.name; });

TEST_F(CameraLinkPortTest, ChatterOnTheLine) {
    camera.SetChatter(true);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ReadBig32(port, Layout::kWidth), 640u);
    // Garbage that never stops does not keep the wait open.
    port.SetSerialTimeOut(100);
    camera.SetAnswer(Answer::Silent, 2);
    EXPECT_THROW(ReadBig32(port, Layout::kWidth), GenICam::TimeoutException);
    camera.SetChatter(false);
}

// Commands from several threads go out one at a time, each answered to the thread that sent it.
TEST_F(CameraLinkPortTest, ThreadsTakeTurnsOnTheLine) {
    port.SetSerialTimeOut(2000);
    const std::string lut = camera.Load(Layout::kLut, 128);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                try {
                    if (t % 2 == 0) {
                        wrong += ReadBig32(port, Layout::kWidth) != 640u;
                    } else {
                        std::string bytes(128, '\0');
                        port.Read(&bytes[0], Layout::kLut, 128);
                        wrong += bytes != lut;
                    }
                } catch (const GenICam::GenericException&) {
                    ++wrong;
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(CameraLinkPortTest, HungUpLine) {
    camera.Stop();
    try {
        ReadBig32(port, Layout::kWidth);
        ADD_FAILURE();
    } catch (const GenICam::RuntimeException& e) {
        EXPECT_NE(Message(e).find("hung up"), std::string::npos) << Message(e);
    }
}
