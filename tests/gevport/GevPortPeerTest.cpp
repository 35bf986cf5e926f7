// The port against a scripted device on 127.0.0.1: transfers, packet limits, retries, pending
// acknowledges, stale and malformed answers, status errors, control and heartbeat; discovery of
// one address.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "GCBase/GCException.h"
#include "GvcpPeer.h"
#include "NetworkInterfaces.h"
#include "LxGevDiscovery.h"
#include "LxGevPort.h"
#include "LxResultCodes.h"
#include "PeerTestSupport.h"
#include "QoUtilsLib/Logger.h"

namespace {
using GevTest::Beats;
using GevTest::Device;
using GevTest::GvcpPeer;
using GevTest::IsReadOf;
using GevTest::Options;
using GevTest::Text;
using Reply = GvcpPeer::Reply;

constexpr uint32_t kTarget = 0x100;
constexpr uint32_t kRight = 0xCAFE0001;

// The answers to the sendings of one READREG, for a device that otherwise behaves.
struct AnswerCase {
    const char* name;
    // The datagrams for the nth sending (from 0), given its request id and the proper answer.
    std::function<std::vector<Reply>(int sending, uint16_t id, const std::vector<uint8_t>& right)> answer;
    uint32_t attempts;
    uint32_t pendingLimitMs;
    int32_t code;
    int sendings;  // -1: not checked (the peer may still be busy)
    const char* text;
};

std::vector<uint8_t> Stale(uint16_t id, int offset) {
    return GevTest::AckBytes(0, 0x0081, static_cast<uint16_t>(id + offset),
                             {0xDE, 0xAD, 0, static_cast<uint8_t>(offset)});
}

const AnswerCase kAnswerCases[] = {
    {"a pending acknowledge extends the wait",
     [](int, uint16_t id, const std::vector<uint8_t>& right) {
         return std::vector<Reply>{{GevTest::PendingBytes(id, 500), 0}, {right, 300}};
     },
     2, 30000, LxResultCode::OK, 1, ""},
    {"a device that stays pending is given up",
     [](int, uint16_t id, const std::vector<uint8_t>&) {
         return std::vector<Reply>(10, Reply{GevTest::PendingBytes(id, 100), 50});
     },
     2, 300, LxGevResultCode::TIMEOUT, 1, "pending after 300 ms"},
    {"stale acknowledges are skipped",
     [](int, uint16_t id, const std::vector<uint8_t>& right) {
         return std::vector<Reply>{{Stale(id, -1), 0}, {Stale(id, 1), 0}, {right, 0}};
     },
     2, 30000, LxResultCode::OK, 1, ""},
    {"only stale acknowledges",
     [](int, uint16_t id, const std::vector<uint8_t>&) {
         return std::vector<Reply>{{Stale(id, -1), 0}};
     },
     2, 30000, LxGevResultCode::TIMEOUT, 2, "to READREG of 0x00000100 (2 attempts of 100 ms)"},
    {"short datagrams are skipped",
     [](int, uint16_t id, const std::vector<uint8_t>& right) {
         std::vector<uint8_t> cut = GevTest::AckBytes(0, 0x0081, id, {1, 2, 3, 4});
         cut.resize(10);
         return std::vector<Reply>{{{1, 2, 3}, 0}, {cut, 0}, {right, 0}};
     },
     2, 30000, LxResultCode::OK, 1, ""},
    {"only short datagrams",
     [](int, uint16_t, const std::vector<uint8_t>&) {
         return std::vector<Reply>{{{0x00, 0x00, 0x00}, 0}};
     },
     2, 30000, LxGevResultCode::PROTOCOL_ERROR, 2, "2 unreadable datagrams"},
    {"an acknowledge of another command",
     [](int, uint16_t id, const std::vector<uint8_t>&) {
         return std::vector<Reply>{{GevTest::AckBytes(0, 0x0083, id, {0, 0, 0, 1}), 0}};
     },
     1, 30000, LxGevResultCode::PROTOCOL_ERROR, 1, "1 acknowledge that do not fit it"},
    {"a success without the value",
     [](int, uint16_t id, const std::vector<uint8_t>&) {
         return std::vector<Reply>{{GevTest::AckBytes(0, 0x0081, id), 0}};
     },
     1, 30000, LxGevResultCode::PROTOCOL_ERROR, 1, "do not fit"},
    {"lost commands are sent again",
     [](int sending, uint16_t, const std::vector<uint8_t>& right) {
         return sending < 2 ? std::vector<Reply>{} : std::vector<Reply>{{right, 0}};
     },
     3, 30000, LxResultCode::OK, 3, ""},
    {"the late answer to the first sending",
     [](int sending, uint16_t, const std::vector<uint8_t>& right) {
         return sending == 0 ? std::vector<Reply>{{right, 150}} : std::vector<Reply>{};
     },
     4, 30000, LxResultCode::OK, -1, ""},
    {"a flood of stale acknowledges before the answer",
     [](int, uint16_t id, const std::vector<uint8_t>& right) {
         std::vector<Reply> replies;
         for (int i = 1; i <= 200; ++i)
             replies.push_back({Stale(id, -i), 0});
         replies.push_back({right, 0});
         return replies;
     },
     2, 30000, LxResultCode::OK, 1, ""},
    {"a flood of stale acknowledges that does not end",
     [](int, uint16_t id, const std::vector<uint8_t>&) {
         return std::vector<Reply>(400, Reply{Stale(id, 1), 1});
     },
     2, 30000, LxGevResultCode::TIMEOUT, -1, "No answer"},
    {"a silent device", [](int, uint16_t, const std::vector<uint8_t>&) { return std::vector<Reply>{}; }, 3,
     30000, LxGevResultCode::TIMEOUT, 3, "(3 attempts of 100 ms)"},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.name;
}

class GevPortAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(GevPortAnswers, OneRead) {
    const AnswerCase& c = GetParam();
    GvcpPeer peer;
    peer.SetRegister(kTarget, kRight);
    std::atomic<int> sending{0};
    peer.SetScript([&](const GvcpPeer::Command& command) {
        std::vector<Reply> ordinary = peer.Serve(command);
        if (!IsReadOf(command, kTarget))
            return ordinary;
        return c.answer(sending++, command.requestId, ordinary.front().bytes);
    });
    LxGevPortOptions options = Options(peer, 100, c.attempts);
    options.pendingLimitMs = c.pendingLimitMs;
    LxGevPort port;
    ASSERT_TRUE(port.Open("127.0.0.1", LxGevAccess::Monitor, options).IsOK());
    uint32_t value = 0;
    const LxResult result = port.ReadRegister(kTarget, value);
    EXPECT_EQ(result.GetCode(), c.code) << Text(result);
    if (result.IsOK()) {
        EXPECT_EQ(value, kRight);
    } else {
        EXPECT_NE(Text(result).find(c.text), std::string::npos) << Text(result);
    }
    std::vector<uint16_t> ids;
    for (const GvcpPeer::Command& command : peer.Received())
        if (IsReadOf(command, kTarget))
            ids.push_back(command.requestId);
    if (c.sendings >= 0) {
        EXPECT_EQ(ids.size(), static_cast<size_t>(c.sendings));
    }
    // Every sending of one command carries its request id.
    for (uint16_t id : ids)
        EXPECT_EQ(id, ids.front());
    peer.WaitIdle();
    peer.SetScript(nullptr);
    // A command that no sending got an answer to leaves the device silent: the monitoring port
    // refuses what follows at once, sending nothing, until it is reopened.
    if (Text(result).find("No answer") != std::string::npos) {
        const size_t sent = peer.Received().size();
        const LxResult refused = port.ReadRegister(kTarget, value);
        EXPECT_EQ(refused.GetCode(), LxGevResultCode::TIMEOUT);
        EXPECT_EQ(Text(refused),
                  Device(peer) + " stopped answering: " + Text(result) + "; reopen the port to ask it again");
        EXPECT_EQ(peer.Received().size(), sent);
        port.Close();
        ASSERT_TRUE(port.Open("127.0.0.1", LxGevAccess::Monitor, options).IsOK());
    }
    // The port goes on with the next command after whatever else happened.
    EXPECT_TRUE(port.ReadRegister(kTarget, value).IsOK());
}

INSTANTIATE_TEST_SUITE_P(Cases, GevPortAnswers, ::testing::ValuesIn(kAnswerCases), GevTest::NamedAfterCase());

// Transfers and the packets they take.
struct SplitCase {
    const char* name;
    uint32_t capability;
    uint16_t message;
    // Performs the transfer and checks its data against the peer; false on a mismatch.
    std::function<bool(LxGevPort&, GvcpPeer&)> transfer;
    std::vector<size_t> sizes;  // per packet: READMEM the bytes asked for, others the payload
    size_t deviceBlock = 536;   // the largest READMEM the device takes
    uint32_t portBlock = 0;     // LxGevPortOptions::maxMemoryBlock
};

std::vector<uint32_t> Addresses(uint32_t first, size_t count) {
    std::vector<uint32_t> addresses(count);
    for (size_t i = 0; i < count; ++i)
        addresses[i] = first + static_cast<uint32_t>(4 * i);
    return addresses;
}

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
}

bool ReadsBack(LxGevPort& port, GvcpPeer& peer, uint32_t address, size_t count) {
    const std::vector<uint32_t> addresses = Addresses(address, count);
    std::vector<uint32_t> values;
    if (!port.ReadRegisters(addresses, values).IsOK())
        return false;
    for (size_t i = 0; i < count; ++i)
        if (values[i] != peer.Register(addresses[i]))
            return false;
    return true;
}

bool WritesRegisters(LxGevPort& port, GvcpPeer& peer, uint32_t address, size_t count) {
    const std::vector<uint32_t> addresses = Addresses(address, count);
    std::vector<uint32_t> values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = 0x5000000u + static_cast<uint32_t>(i);
    if (!port.WriteRegisters(addresses, values).IsOK())
        return false;
    for (size_t i = 0; i < count; ++i)
        if (peer.Register(addresses[i]) != values[i])
            return false;
    return true;
}

bool ReadsMemory(LxGevPort& port, GvcpPeer& peer, uint32_t address, uint32_t length) {
    std::vector<uint8_t> bytes(length);
    return port.ReadMemory(address, bytes.data(), length).IsOK() && bytes == peer.Bytes(address, length);
}

bool WritesMemory(LxGevPort& port, GvcpPeer& peer, uint32_t address, uint32_t length) {
    const std::vector<uint8_t> bytes = Pattern(length, 3);
    return port.WriteMemory(address, bytes.data(), length).IsOK() && peer.Bytes(address, length) == bytes;
}

TEST(GevPortTransfers, SplitIntoPackets) {
    const SplitCase cases[] = {
        {"registers one by one",
         0,
         0x0080,
         [](LxGevPort& p, GvcpPeer& d) { return ReadsBack(p, d, 0x2000, 3); },
         {4, 4, 4}},
        {"registers read together",
         1,
         0x0080,
         [](LxGevPort& p, GvcpPeer& d) { return ReadsBack(p, d, 0x2000, 300); },
         {540, 540, 120}},
        {"registers written together",
         1,
         0x0082,
         [](LxGevPort& p, GvcpPeer& d) { return WritesRegisters(p, d, 0x3000, 100); },
         {536, 264}},
        {"registers written one by one",
         0,
         0x0082,
         [](LxGevPort& p, GvcpPeer& d) { return WritesRegisters(p, d, 0x3000, 2); },
         {8, 8}},
        {"memory read in the standard's blocks",
         0,
         0x0084,
         [](LxGevPort& p, GvcpPeer& d) { return ReadsMemory(p, d, 0x4000, 2000); },
         {536, 536, 536, 392},
         536,
         536},
        {"memory read in blocks after larger ones were refused",
         0,
         0x0084,
         [](LxGevPort& p, GvcpPeer& d) { return ReadsMemory(p, d, 0x4000, 2000); },
         {2000, 1000, 536, 536, 536, 392}},
        {"memory read in one block where the device takes it",
         0,
         0x0084,
         [](LxGevPort& p, GvcpPeer& d) { return ReadsMemory(p, d, 0x4000, 9000); },
         {9000},
         65528},
        {"the device's largest block is looked for by halving",
         0,
         0x0084,
         [](LxGevPort& p, GvcpPeer& d) { return ReadsMemory(p, d, 0x4000, 9000); },
         {9000, 4500, 2248, 4496, 2248, 2248, 2248, 8},
         4096},
        {"blocks are asked for once while the port is open",
         0,
         0x0084,
         [](LxGevPort& p, GvcpPeer& d) {
             return ReadsMemory(p, d, 0x4000, 1000) && ReadsMemory(p, d, 0x4000, 1000);
         },
         {1000, 536, 464, 536, 464}},
        {"a block limit of the port",
         0,
         0x0084,
         [](LxGevPort& p, GvcpPeer& d) { return ReadsMemory(p, d, 0x4000, 3000); },
         {2000, 1000},
         65528,
         2000},
        {"memory read from an odd address",
         0,
         0x0084,
         [](LxGevPort& p, GvcpPeer& d) { return ReadsMemory(p, d, 0x4003, 6); },
         {12}},
        {"memory written in blocks",
         2,
         0x0086,
         [](LxGevPort& p, GvcpPeer& d) { return WritesMemory(p, d, 0x5000, 1100); },
         {540, 540, 32}},
        {"memory written by registers without WRITEMEM",
         0,
         0x0082,
         [](LxGevPort& p, GvcpPeer& d) { return WritesMemory(p, d, 0x5000, 12); },
         {8, 8, 8}},
        {"memory written by concatenated registers",
         1,
         0x0082,
         [](LxGevPort& p, GvcpPeer& d) { return WritesMemory(p, d, 0x5000, 12); },
         {24}},
        {"a node map's word",
         0,
         0x0080,
         [](LxGevPort& p, GvcpPeer& d) {
             uint8_t bytes[4];
             p.Read(bytes, 0x2004, 4);
             return std::vector<uint8_t>(bytes, bytes + 4) == d.Bytes(0x2004, 4);
         },
         {4}},
        {"a node map's bytes across words",
         0,
         0x0084,
         [](LxGevPort& p, GvcpPeer& d) {
             uint8_t bytes[5];
             p.Read(bytes, 0x2006, 5);
             return std::vector<uint8_t>(bytes, bytes + 5) == d.Bytes(0x2006, 5);
         },
         {8}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        GvcpPeer peer;
        peer.SetRegister(GvcpPeer::kCapability, c.capability);
        peer.SetMemoryBlockLimit(c.deviceBlock);
        const std::vector<uint8_t> memory = Pattern(0x8000, 11);
        peer.SetBytes(0x2000, memory.data(), memory.size());
        LxGevPort port;
        LxGevPortOptions options = Options(peer);
        options.maxMemoryBlock = c.portBlock;
        ASSERT_TRUE(port.Open("127.0.0.1", LxGevAccess::Monitor, options).IsOK());
        const size_t before = peer.Received().size();
        EXPECT_TRUE(c.transfer(port, peer));
        std::vector<size_t> sizes;
        const std::vector<GvcpPeer::Command> received = peer.Received();
        for (size_t i = before; i < received.size(); ++i) {
            const GvcpPeer::Command& command = received[i];
            EXPECT_EQ(command.message, c.message);
            EXPECT_LE(command.payload.size(), 540u);
            sizes.push_back(command.message == 0x0084 ? GevTest::Get16(&command.payload[6])
                                                      : command.payload.size());
        }
        EXPECT_EQ(sizes, c.sizes);
    }
}

struct StatusCase {
    const char* name;
    uint32_t capability;
    std::function<LxResult(LxGevPort&)> call;
    uint16_t status;
    const char* text;  // after "<operation> on 127.0.0.1:<port> failed"
    const char* operation;
};

TEST(GevPortTransfers, StatusErrorsNameTheAddress) {
    std::vector<uint8_t> bytes(512);
    const StatusCase cases[] = {
        {"read of a missing register", 0,
         [](LxGevPort& p) {
             uint32_t v;
             return p.ReadRegister(0x30000, v);
         },
         0x8003, ": GEV_STATUS_INVALID_ADDRESS (0x8003)", "READREG of 0x00030000"},
        {"the failing one of several reads", 1,
         [](LxGevPort& p) {
             std::vector<uint32_t> values;
             return p.ReadRegisters({0x100, 0x104, 0x30000, 0x108}, values);
         },
         0x8003, " at 0x00030000: GEV_STATUS_INVALID_ADDRESS (0x8003)",
         "READREG of 4 registers, the first at 0x00000100"},
        {"write of a protected register", 0, [](LxGevPort& p) { return p.WriteRegister(0x120, 1); }, 0x8004,
         ": GEV_STATUS_WRITE_PROTECT (0x8004)", "WRITEREG of 0x00000120"},
        {"the failing one of several writes", 1,
         [](LxGevPort& p) {
             return p.WriteRegisters({0x100, 0x104, 0x120, 0x108}, {1, 2, 3, 4});
         },
         0x8004, " at 0x00000120: GEV_STATUS_WRITE_PROTECT (0x8004)",
         "WRITEREG of 4 registers, the first at 0x00000100"},
        {"memory beyond the device", 0,
         [&](LxGevPort& p) { return p.ReadMemory(0x1FF00, bytes.data(), 512); }, 0x8003,
         ": GEV_STATUS_INVALID_ADDRESS (0x8003)", "READMEM of 512 bytes at 0x0001FF00"},
        {"memory written beyond the device", 2,
         [&](LxGevPort& p) { return p.WriteMemory(0x1FFF0, bytes.data(), 32); }, 0x8003,
         ": GEV_STATUS_INVALID_ADDRESS (0x8003)", "WRITEMEM of 32 bytes at 0x0001FFF0"},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        GvcpPeer peer;
        peer.SetRegister(GvcpPeer::kCapability, c.capability);
        peer.Protect(0x120);
        LxGevPort port;
        ASSERT_TRUE(port.Open("127.0.0.1", LxGevAccess::Monitor, Options(peer)).IsOK());
        const LxResult result = c.call(port);
        EXPECT_EQ(result.GetCode(), LxGevResultCode::DEVICE_ERROR);
        EXPECT_EQ(result.GetSecondCode(), c.status);
        EXPECT_EQ(Text(result), std::string(c.operation) + " on " + Device(peer) + " failed" + c.text);
    }
}

TEST(GevPortTransfers, NodeMapAccessThrowsTheDescription) {
    GvcpPeer peer;
    LxGevPort port;
    ASSERT_TRUE(port.Open("127.0.0.1", LxGevAccess::Monitor, Options(peer)).IsOK());
    EXPECT_TRUE(port.GetLastError().IsOK());
    uint8_t bytes[8] = {};
    try {
        port.Read(bytes, 0x30000, 4);
        ADD_FAILURE() << "no exception";
    } catch (const GenICam::RuntimeException& e) {
        EXPECT_NE(
            std::string(e.GetDescription())
                .find("READREG of 0x00030000 on " + Device(peer) + " failed: GEV_STATUS_INVALID_ADDRESS"),
            std::string::npos)
            << e.GetDescription();
    }
    EXPECT_EQ(port.GetLastError().GetCode(), LxGevResultCode::DEVICE_ERROR);

    // What the device cannot do is refused before anything is sent.
    const struct {
        const char* name;
        std::function<void()> call;
    } refused[] = {
        {"a write of half a word", [&] { port.Write(bytes, 0x102, 2); }},
        {"a write at an odd address", [&] { port.Write(bytes, 0x101, 4); }},
        {"a read beyond 32 bits", [&] { port.Read(bytes, 0xFFFFFFFE, 4); }},
        {"a negative address", [&] { port.Read(bytes, -4, 4); }},
    };
    const size_t before = peer.Received().size();
    for (const auto& c : refused) {
        EXPECT_THROW(c.call(), GenICam::RuntimeException) << c.name;
        EXPECT_EQ(port.GetLastError().GetCode(), LxResultCode::INVALID_PARAMETER) << c.name;
    }
    EXPECT_EQ(peer.Received().size(), before);

    port.Close();
    EXPECT_EQ(port.GetAccessMode(), GenApi::NA);
    EXPECT_THROW(port.Read(bytes, 0x100, 4), GenICam::RuntimeException);
    EXPECT_EQ(port.GetLastError().GetCode(), LxResultCode::STATE_ERROR);
}

// Descriptions of real devices put flags above the 32 bits of register addresses (a LUT at
// 0xFFFF0009010C + 4 * index); the device expects the low 32 bits.
TEST(GevPortTransfers, FlagsAboveThirtyTwoBitsAreNotSent) {
    const struct {
        const char* name;
        int64_t address;
        int64_t length;
        bool write;
        uint16_t message;  // 0: refused before anything is sent
        uint32_t wire;     // the address the command carries
    } cases[] = {
        {"a register", 0xFFFF0001010C, 4, false, 0x0080, 0x0001010C},
        {"a block", 0xFFFF00010200, 16, false, 0x0084, 0x00010200},
        {"bytes across words", 0xFFFF00010203, 5, false, 0x0084, 0x00010200},
        {"a register written", 0xFFFF00010110, 4, true, 0x0082, 0x00010110},
        {"memory written", 0xFFFF00010120, 8, true, 0x0086, 0x00010120},
        {"a read past the end of 32 bits", 0xFFFFFFFFFFFE, 4, false, 0, 0},
        {"a write past the end of 32 bits", 0x1FFFFFFFC, 8, true, 0, 0},
    };
    std::vector<std::string> notes;
    QoUtilsLib::Logger::SetThreshold(QoUtilsLib::LOG_DEBUG);
    QoUtilsLib::Logger::SetSink([&](const QoUtilsLib::LogRecord& record) {
        if (record.message.find("the device takes the low 32") != std::string::npos)
            notes.push_back(record.message);
    });
    GvcpPeer peer;
    peer.SetRegister(GvcpPeer::kCapability, 0x2);  // WRITEMEM
    const std::vector<uint8_t> memory = Pattern(0x400, 5);
    peer.SetBytes(0x10000, memory.data(), memory.size());
    LxGevPort port;
    ASSERT_TRUE(port.Open("127.0.0.1", LxGevAccess::Control, Options(peer)).IsOK());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t low = static_cast<uint32_t>(c.address);
        std::vector<uint8_t> bytes = Pattern(static_cast<size_t>(c.length), 77);
        const size_t before = peer.Received().size();
        try {
            if (c.write)
                port.Write(bytes.data(), c.address, c.length);
            else
                port.Read(bytes.data(), c.address, c.length);
            EXPECT_NE(c.message, 0) << "not refused";
        } catch (const GenICam::RuntimeException& e) {
            EXPECT_EQ(c.message, 0) << e.GetDescription();
            EXPECT_EQ(port.GetLastError().GetCode(), LxResultCode::INVALID_PARAMETER);
            EXPECT_NE(Text(port.GetLastError()).find("past the end of the device's 32-bit address space"),
                      std::string::npos)
                << Text(port.GetLastError());
        }
        const std::vector<GvcpPeer::Command> received = peer.Received();
        std::vector<GvcpPeer::Command> sent;
        for (size_t i = before; i < received.size(); ++i)
            if (!IsReadOf(received[i], GvcpPeer::kPrivilege))  // heartbeats
                sent.push_back(received[i]);
        if (c.message == 0) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].message, c.message);
        EXPECT_EQ(GevTest::Get32(sent[0].payload.data()), c.wire);
        EXPECT_EQ(bytes, peer.Bytes(low, static_cast<size_t>(c.length)));
    }
    QoUtilsLib::Logger::SetSink(QoUtilsLib::Logger::Sink());
    QoUtilsLib::Logger::ReloadConfiguration();
    EXPECT_EQ(notes.size(), 1u);
}

TEST(GevPortOpen, Failures) {
    GvcpPeer peer;
    // A socket that takes datagrams and never answers.
    GvcpPeer silent;
    silent.SetScript([](const GvcpPeer::Command&) { return std::vector<Reply>{}; });
    const struct {
        const char* name;
        const char* address;
        const GvcpPeer* device;
        int32_t code;
        std::string text;
    } cases[] = {
        {"a host name", "camera.local", &peer, LxResultCode::INVALID_PARAMETER,
         "'camera.local' is no IPv4 address"},
        {"no address", "0.0.0.0", &peer, LxResultCode::INVALID_PARAMETER, "is no address of a single device"},
        {"nothing answers", "127.0.0.1", &silent, LxGevResultCode::TIMEOUT,
         "No answer from " + Device(silent) + " to READREG of 0x00000934 (2 attempts of 100 ms)"},
    };
    for (const auto& c : cases) {
        LxGevPort port;
        const size_t before = c.device->Received().size();
        const LxResult result = port.Open(c.address, LxGevAccess::Control, Options(*c.device));
        EXPECT_EQ(result.GetCode(), c.code) << c.name;
        EXPECT_NE(Text(result).find(c.text), std::string::npos) << Text(result);
        EXPECT_FALSE(port.IsOpen()) << c.name;
        if (c.code == LxResultCode::INVALID_PARAMETER) {
            EXPECT_EQ(c.device->Received().size(), before) << c.name;
        }
    }
    LxGevPort port;
    ASSERT_TRUE(port.Open("127.0.0.1", LxGevAccess::Monitor, Options(peer)).IsOK());
    EXPECT_EQ(port.Open("127.0.0.1", LxGevAccess::Monitor, Options(peer)).GetCode(),
              LxResultCode::STATE_ERROR);
}

TEST(GevPortControl, OnePortControlsTheDevice) {
    GvcpPeer peer;
    peer.SetRegister(GvcpPeer::kHeartbeat, 300);  // the refused port asks again after it
    LxGevPort first, second;
    ASSERT_TRUE(first.Open("127.0.0.1", LxGevAccess::Control, Options(peer)).IsOK());
    EXPECT_EQ(first.GetAccessMode(), GenApi::RW);
    EXPECT_EQ(peer.Register(GvcpPeer::kPrivilege), 2u);

    const LxResult refused = second.Open("127.0.0.1", LxGevAccess::Control, Options(peer));
    EXPECT_EQ(refused.GetCode(), LxGevResultCode::ACCESS_DENIED);
    EXPECT_EQ(Text(refused), Device(peer) +
                                 " is controlled by another application, also when asked again "
                                 "after its heartbeat time-out of 300 ms");
    EXPECT_FALSE(second.IsOpen());

    ASSERT_TRUE(second.Open("127.0.0.1", LxGevAccess::Monitor, Options(peer)).IsOK());
    EXPECT_EQ(second.GetAccessMode(), GenApi::RO);
    uint32_t value = 0;
    EXPECT_TRUE(second.ReadRegister(GvcpPeer::kPrivilege, value).IsOK());
    EXPECT_EQ(second.WriteRegister(0x100, 1).GetSecondCode(), 0x8006);
    second.Close();

    EXPECT_TRUE(first.Close().IsOK());
    EXPECT_EQ(peer.Register(GvcpPeer::kPrivilege), 0u);
    EXPECT_TRUE(second.Open("127.0.0.1", LxGevAccess::Exclusive, Options(peer)).IsOK());
    EXPECT_EQ(peer.Register(GvcpPeer::kPrivilege), 1u);
    EXPECT_EQ(second.GetAccess(), LxGevAccess::Exclusive);
}

TEST(GevPortControl, SettingsTakenWithControl) {
    const struct {
        const char* name;
        uint32_t capability;
        uint32_t heartbeatOption;
        uint32_t heartbeat;      // the device's time-out after the open
        uint32_t configuration;  // the device's configuration register after the open
    } cases[] = {
        {"the device's own heartbeat", 0, 0, 3000, 0},
        {"a heartbeat time-out of the caller", 0, 1234, 1234, 0},
        {"pending acknowledges switched on", 0x20, 0, 3000, 0x2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GvcpPeer peer;
        peer.SetRegister(GvcpPeer::kCapability, c.capability);
        LxGevPortOptions options = Options(peer);
        options.heartbeatTimeoutMs = c.heartbeatOption;
        LxGevPort port;
        ASSERT_TRUE(port.Open("127.0.0.1", LxGevAccess::Control, options).IsOK());
        EXPECT_EQ(peer.Register(GvcpPeer::kHeartbeat), c.heartbeat);
        EXPECT_EQ(port.GetHeartbeatTimeout(), c.heartbeat);
        EXPECT_EQ(peer.Register(GvcpPeer::kConfiguration), c.configuration);
        EXPECT_EQ(port.GetCapabilities(), c.capability);
    }
}

TEST(GevPortControl, HeartbeatWhileInControlOnly) {
    GvcpPeer peer;
    // A beat every 100 ms; a much shorter time-out would be lost to a slow machine's pauses.
    peer.SetRegister(GvcpPeer::kHeartbeat, 300);
    LxGevPort port;
    ASSERT_TRUE(port.Open("127.0.0.1", LxGevAccess::Control, Options(peer)).IsOK());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Beats(peer) < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(Beats(peer), 3u);
    // Other commands go on while it beats.
    uint32_t value = 0;
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(port.WriteRegister(0x200, static_cast<uint32_t>(i)).IsOK() &&
                    port.ReadRegister(0x200, value).IsOK() && value == static_cast<uint32_t>(i));
    ASSERT_TRUE(port.Close().IsOK());
    const size_t afterClose = Beats(peer);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Beats(peer), afterClose);

    ASSERT_TRUE(port.Open("127.0.0.1", LxGevAccess::Monitor, Options(peer)).IsOK());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Beats(peer), afterClose);
}

TEST(GevPortControl, SeveralThreadsShareThePort) {
    GvcpPeer peer;
    peer.SetRegister(GvcpPeer::kHeartbeat, 300);
    LxGevPort port;
    ASSERT_TRUE(port.Open("127.0.0.1", LxGevAccess::Control, Options(peer, 500, 3)).IsOK());
    const size_t beatsBefore = Beats(peer);
    std::atomic<int> failures{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            const uint32_t address = 0x1000 + 4 * t;
            for (uint32_t i = 0; i < 100 || !stop; ++i) {
                uint32_t value = 0;
                if (!port.WriteRegister(address, t << 16 | i).IsOK() ||
                    !port.ReadRegister(address, value).IsOK() || value != (t << 16 | i))
                    ++failures;
            }
        });
    // The heartbeat gets its turn while the port is busy.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Beats(peer) < beatsBefore + 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GE(Beats(peer), beatsBefore + 3);
}

}  // namespace

namespace {

TEST(GevDiscoveryAddress, AsksOneDeviceOnly) {
    GvcpPeer peer;
    peer.SetRegister(0x0024, 0x7F000001);  // its current address
    peer.SetBytes(0x0048, "PeerVendor", 10);
    peer.SetBytes(0x00D8, "SN42", 4);
    LxGevDeviceInfo info;
    const LxResult found = LxGevDiscovery::DiscoverAddress("127.0.0.1", info, 1000, peer.Port());
    ASSERT_TRUE(found.IsOK()) << Text(found);
    EXPECT_EQ(info.address, "127.0.0.1");
    EXPECT_EQ(info.vendorName, "PeerVendor");
    EXPECT_EQ(info.serialNumber, "SN42");
    const std::vector<GvcpPeer::Command> received = peer.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message, 0x0002);
    // Asked directly, the device must answer directly too: no broadcast acknowledge allowed.
    EXPECT_EQ(received[0].flags, 0x01);

    peer.SetScript([](const GvcpPeer::Command&) { return std::vector<Reply>{}; });
    const LxResult silent = LxGevDiscovery::DiscoverAddress("127.0.0.1", info, 100, peer.Port());
    EXPECT_EQ(silent.GetCode(), LxGevResultCode::TIMEOUT);
    EXPECT_EQ(Text(silent), "No device answered a discovery at 127.0.0.1 within 100 ms");

    const size_t before = peer.Received().size();
    // Group addresses take the same refusal as 0.0.0.0 (see GroupAddresses below), tested
    // without a packet that could leave the machine.
    for (const char* address : {"0.0.0.0", "no address"})
        EXPECT_EQ(LxGevDiscovery::DiscoverAddress(address, info, 100, peer.Port()).GetCode(),
                  LxResultCode::INVALID_PARAMETER)
            << address;
    EXPECT_EQ(peer.Received().size(), before);
}

// Addresses that would reach more than one host, which Open and DiscoverAddress refuse before
// sending anything: told apart here as numbers, so that no test ever sends to them.
TEST(GroupAddresses, AreRecognisedWithoutSendingAnything) {
    const struct {
        uint32_t address;
        bool group;
    } cases[] = {
        {0xFFFFFFFFu, true},  // the limited broadcast
        {0xE0000001u, true},  // all hosts of the local network
        {0xEF010203u, true},  // an administered multicast group
        {0x7F000001u, false}, {0xC0A80114u, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LxGevPortLib::IsBroadcastOrMulticast(c.address), c.group) << std::hex << c.address;
    std::vector<LxGevPortLib::NetworkInterface> interfaces;
    std::string error;
    ASSERT_TRUE(LxGevPortLib::ListNetworkInterfaces(interfaces, error)) << error;
    for (const auto& item : interfaces) {
        if (item.canBroadcast && item.broadcast != 0) {
            EXPECT_TRUE(LxGevPortLib::IsBroadcastOrMulticast(item.broadcast)) << "a local subnet's broadcast";
        }
    }
}

}  // namespace
