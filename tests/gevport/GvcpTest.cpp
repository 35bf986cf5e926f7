// The control protocol's answers as bytes, and the plans of discovery broadcasts; nothing here
// touches the network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GevDiscovery.h"
#include "Gvcp.h"
#include "GvcpPeer.h"
#include "LxResultCodes.h"

namespace {
using namespace LxGevPortLib;

struct AckCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool parses;
    size_t payloadSize;
};

TEST(GvcpAck, HeaderAndAnnouncedPayload) {
    std::vector<uint8_t> padded = GevTest::AckBytes(0, 0x0083, 7, {0, 0, 0, 1});
    padded.resize(padded.size() + 10, 0xEE);
    std::vector<uint8_t> cut = GevTest::AckBytes(0, 0x0081, 7, {1, 2, 3, 4});
    cut.pop_back();
    const AckCase cases[] = {
        {"empty", {}, false, 0},
        {"shorter than a header", {0, 0, 0, 0x81, 0, 0, 0}, false, 0},
        {"payload cut short", cut, false, 0},
        {"header only", GevTest::AckBytes(0x8003, 0x0081, 9), true, 0},
        {"padding beyond the payload", padded, true, 4},
    };
    for (const AckCase& c : cases) {
        Gvcp::Ack ack;
        EXPECT_EQ(Gvcp::ParseAck(c.bytes.data(), c.bytes.size(), ack), c.parses) << c.name;
        if (c.parses) {
            EXPECT_EQ(ack.payloadSize, c.payloadSize) << c.name;
        }
    }
    Gvcp::Ack ack;
    const std::vector<uint8_t> bytes = GevTest::AckBytes(0x8006, 0x0083, 0xBEEF, {0, 0, 0, 2});
    ASSERT_TRUE(Gvcp::ParseAck(bytes.data(), bytes.size(), ack));
    EXPECT_EQ(ack.status, 0x8006);
    EXPECT_EQ(ack.message, 0x0083);
    EXPECT_EQ(ack.ackId, 0xBEEF);
    uint16_t written = 0;
    EXPECT_TRUE(Gvcp::WrittenCount(ack, written));
    EXPECT_EQ(written, 2);
}

// A discovery record as a device fills it, every text field to its full width.
std::vector<uint8_t> DiscoveryRecord() {
    std::vector<uint8_t> record(Gvcp::kDiscoveryAckSize, 0);
    GevTest::Put16(record, 0, 2);
    GevTest::Put16(record, 2, 1);
    GevTest::Put32(record, 4, 0x80000001);
    GevTest::Put16(record, 10, 0x000F);
    GevTest::Put32(record, 12, 0x31021A7C);
    GevTest::Put32(record, 36, 0xC0A80114);
    GevTest::Put32(record, 52, 0xFFFFFF00);
    GevTest::Put32(record, 68, 0xC0A80101);
    const struct {
        size_t offset;
        std::string text;
    } fields[] = {{72, std::string(32, 'V')}, {104, "Model"}, {136, "1.2.3"}, {168, "info"},
                  {216, "SN0123456789ABCD"},  {232, "left"}};
    for (const auto& field : fields)
        std::copy(field.text.begin(), field.text.end(), record.begin() + static_cast<long>(field.offset));
    return record;
}

TEST(GvcpDiscovery, RecordFields) {
    const std::vector<uint8_t> bytes = GevTest::AckBytes(0, 0x0003, 5, DiscoveryRecord());
    Gvcp::Ack ack;
    ASSERT_TRUE(Gvcp::ParseAck(bytes.data(), bytes.size(), ack));
    LxGevDeviceInfo info;
    ASSERT_TRUE(Gvcp::ParseDiscoveryAck(ack, info));
    EXPECT_EQ(info.versionMajor, 2);
    EXPECT_EQ(info.versionMinor, 1);
    EXPECT_EQ(info.deviceMode, 0x80000001u);
    EXPECT_EQ(info.macAddress, "00:0f:31:02:1a:7c");
    EXPECT_EQ(info.address, "192.168.1.20");
    EXPECT_EQ(info.subnetMask, "255.255.255.0");
    EXPECT_EQ(info.defaultGateway, "192.168.1.1");
    // A field without a terminating zero ends at its width, not in the next field.
    EXPECT_EQ(info.vendorName, std::string(32, 'V').c_str());
    EXPECT_EQ(info.modelName, "Model");
    EXPECT_EQ(info.deviceVersion, "1.2.3");
    EXPECT_EQ(info.manufacturerInfo, "info");
    EXPECT_EQ(info.serialNumber, "SN0123456789ABCD");
    EXPECT_EQ(info.userDefinedName, "left");
}

TEST(GvcpDiscovery, ShortRecordsKeepTheWholeFields) {
    std::vector<uint8_t> record = DiscoveryRecord();
    record.resize(110);  // ends inside the model name
    Gvcp::Ack ack;
    std::vector<uint8_t> bytes = GevTest::AckBytes(0, 0x0003, 5, record);
    ASSERT_TRUE(Gvcp::ParseAck(bytes.data(), bytes.size(), ack));
    LxGevDeviceInfo info;
    ASSERT_TRUE(Gvcp::ParseDiscoveryAck(ack, info));
    EXPECT_EQ(info.address, "192.168.1.20");
    EXPECT_EQ(info.vendorName.GetLength(), 32u);
    EXPECT_TRUE(info.modelName.IsEmpty());
    EXPECT_TRUE(info.serialNumber.IsEmpty());

    record.resize(39);  // not even the address
    bytes = GevTest::AckBytes(0, 0x0003, 5, record);
    ASSERT_TRUE(Gvcp::ParseAck(bytes.data(), bytes.size(), ack));
    EXPECT_FALSE(Gvcp::ParseDiscoveryAck(ack, info));
}

TEST(GvcpDiscovery, WhichAnswersCount) {
    const std::vector<uint8_t> good = GevTest::AckBytes(0, 0x0003, 5, DiscoveryRecord());
    std::vector<uint8_t> unaddressed = DiscoveryRecord();
    GevTest::Put32(unaddressed, 36, 0);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool accepted;
    } cases[] = {
        {"another request", GevTest::AckBytes(0, 0x0003, 6, DiscoveryRecord()), false},
        {"another acknowledge", GevTest::AckBytes(0, 0x0081, 5, DiscoveryRecord()), false},
        {"an error status", GevTest::AckBytes(0x8FFF, 0x0003, 5, DiscoveryRecord()), false},
        {"a device", good, true},
        {"the same device again", good, false},
        {"a device without an address of its own", GevTest::AckBytes(0, 0x0003, 5, unaddressed), true},
    };
    std::vector<LxGevDeviceInfo> devices;
    for (const auto& c : cases)
        EXPECT_EQ(AcceptDiscoveryAnswer(c.bytes.data(), c.bytes.size(), 5, 0x0A000002, "eth0", devices),
                  c.accepted)
            << c.name;
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].interfaceName, "eth0");
    EXPECT_EQ(devices[1].address, "10.0.0.2");  // where it answered from
}

TEST(GvcpDiscovery, BroadcastTargets) {
    auto item = [](const char* name, unsigned index, uint32_t address, bool up, bool loopback,
                   bool broadcast) {
        NetworkInterface i;
        i.name = name;
        i.index = index;
        i.address = address;
        i.up = up;
        i.loopback = loopback;
        i.canBroadcast = broadcast;
        return i;
    };
    const std::vector<NetworkInterface> interfaces = {
        item("lo", 1, 0x7F000001, true, true, false),    item("eth0", 2, 0xC0A80102, true, false, true),
        item("eth0", 2, 0xC0A80202, true, false, true),  item("eth1", 3, 0x0A000001, false, false, true),
        item("tun0", 4, 0x0A080001, true, false, false), item("eth2", 5, 0xA9FE0001, true, false, true),
    };
    const struct {
        const char* name;
        int32_t code;
        std::vector<std::string> names;
    } cases[] = {
        {"", LxResultCode::OK, {"eth0", "eth2"}},  {"eth2", LxResultCode::OK, {"eth2"}},
        {"eth1", LxResultCode::NOT_SUPPORTED, {}}, {"tun0", LxResultCode::NOT_SUPPORTED, {}},
        {"lo", LxResultCode::NOT_SUPPORTED, {}},   {"wlan9", LxResultCode::NOT_FOUND, {}},
    };
    for (const auto& c : cases) {
        std::vector<DiscoveryTarget> targets;
        const QoUtilsLib::Result result = BroadcastTargets(interfaces, c.name, targets);
        EXPECT_EQ(result.GetCode(), c.code) << c.name;
        if (!result.IsOK()) {
            EXPECT_NE(std::string(result.GetMessage()).find(c.name), std::string::npos)
                << result.GetMessage();
        }
        ASSERT_EQ(targets.size(), c.names.size()) << c.name;
        for (size_t i = 0; i < targets.size(); ++i) {
            EXPECT_EQ(targets[i].interfaceName, c.names[i]);
            EXPECT_TRUE(targets[i].broadcast);
            EXPECT_EQ(targets[i].destination, 0xFFFFFFFFu);
            EXPECT_EQ(targets[i].port, Gvcp::kDevicePort);
            EXPECT_NE(targets[i].interfaceIndex, 0u);
        }
    }
}

}  // namespace
