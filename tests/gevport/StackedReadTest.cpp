// The port's stacked read against the scripted device: which commands carry which entries, how a
// refused command costs only its failing entry, and what a device gone or a closed port gives.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GCBase/GCException.h"
#include "GvcpPeer.h"
#include "LxGevPort.h"
#include "PeerTestSupport.h"

namespace {
using GevTest::GvcpPeer;
using GevTest::Options;
using Reply = GvcpPeer::Reply;

struct Range {
    uint64_t address;
    size_t size;
};

struct StackedCase {
    const char* name;
    uint32_t capability;
    std::vector<Range> entries;
    std::vector<std::string> commands;  // "READREG <registers>" or "READMEM <bytes>", in order
    std::vector<bool> filled = {};      // empty: every entry
    uint32_t refused = 0;               // a register the device refuses to read, 0 for none
    bool tellsNothing = false;          // the refusal comes without the values before it
};

std::vector<Range> Spaced(uint64_t first, size_t count, uint64_t step) {
    std::vector<Range> ranges;
    for (size_t i = 0; i < count; ++i)
        ranges.push_back({first + i * step, 4});
    return ranges;
}

std::string Describe(const GvcpPeer::Command& command) {
    if (command.message == 0x0080)
        return "READREG " + std::to_string(command.payload.size() / 4);
    if (command.message == 0x0084)
        return "READMEM " + std::to_string(GevTest::Get16(&command.payload[6]));
    return "command " + std::to_string(command.message);
}

class StackedRead : public ::testing::TestWithParam<StackedCase> {};

TEST_P(StackedRead, TakesAsFewCommandsAsTheDeviceAllows) {
    const StackedCase& c = GetParam();
    GvcpPeer peer;
    peer.SetRegister(GvcpPeer::kCapability, c.capability);
    std::vector<uint8_t> pattern(0x20000);
    for (size_t i = 0x1000; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(i * 7 + 3);
    peer.SetBytes(0x1000, pattern.data() + 0x1000, pattern.size() - 0x1000);
    peer.SetScript([&peer, &c](const GvcpPeer::Command& command) {
        for (size_t at = 0; command.message == 0x0080 && at + 4 <= command.payload.size(); at += 4) {
            if (GevTest::Get32(&command.payload[at]) != c.refused)
                continue;
            GvcpPeer::Command before = command;
            before.payload.resize(at);
            std::vector<Reply> replies = peer.Serve(before);
            std::vector<uint8_t>& ack = replies.front().bytes;
            GevTest::Put16(ack, 0, 0x8006);
            if (c.tellsNothing) {
                ack.resize(8);
                GevTest::Put16(ack, 4, 0);
            }
            return replies;
        }
        return peer.Serve(command);
    });
    LxGevPort port;
    ASSERT_TRUE(port.Open("127.0.0.1", LxGevAccess::Monitor, Options(peer)).IsOK());
    const size_t before = peer.Received().size();

    std::vector<std::vector<uint8_t>> buffers;
    std::vector<GenApi::PORT_REGISTER_STACK_ENTRY> entries;
    for (const Range& range : c.entries)
        buffers.emplace_back(range.size, 0xEE);
    for (size_t i = 0; i < c.entries.size(); ++i)
        entries.push_back({c.entries[i].address, buffers[i].data(), c.entries[i].size});
    std::unique_ptr<bool[]> filled(new bool[entries.size()]());
    port.ReadStacked(entries.data(), entries.size(), filled.get());

    std::vector<std::string> commands;
    const std::vector<GvcpPeer::Command> received = peer.Received();
    for (size_t i = before; i < received.size(); ++i)
        commands.push_back(Describe(received[i]));
    EXPECT_EQ(commands, c.commands);
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        const bool expected = c.filled.empty() || c.filled[i];
        EXPECT_EQ(filled[i], expected);
        if (filled[i]) {
            EXPECT_EQ(buffers[i], peer.Bytes(static_cast<uint32_t>(c.entries[i].address), c.entries[i].size));
        }
    }
}

const StackedCase kStackedCases[] = {
    {"scattered registers in as few READREGs as fit",
     1,
     Spaced(0x1000, 300, 8),
     {"READREG 135", "READREG 135", "READREG 30"}},
    {"one register per READREG without concatenation",
     0,
     Spaced(0x1000, 3, 8),
     {"READREG 1", "READREG 1", "READREG 1"}},
    {"adjacent registers in one READMEM without concatenation", 0, Spaced(0x1000, 10, 4), {"READMEM 40"}},
    {"adjacent registers by READREG with concatenation", 1, Spaced(0x1000, 10, 4), {"READREG 10"}},
    {"overlapping and touching ranges merged",
     1,
     {{0x2000, 32}, {0x2010, 32}, {0x2030, 16}, {0x2002, 2}},
     {"READMEM 64"}},
    {"a long range split at the packet limit",
     1,
     {{0x3000, 1200}},
     {"READMEM 536", "READMEM 536", "READMEM 128"}},
    {"registers and a text", 1, {{0x1100, 4}, {0x1108, 4}, {0x1200, 16}}, {"READREG 2", "READMEM 16"}},
    {"an unaligned range reads the words around it", 1, {{0x2001, 2}}, {"READMEM 4"}},
    {"flags above 32 bits are not sent", 1, {{0xFFFF00001000ull, 4}, {0x1004, 4}}, {"READREG 2"}},
    {"a refused register costs one more READREG",
     1,
     Spaced(0x1000, 4, 8),
     {"READREG 4", "READREG 1"},
     {true, true, false, true},
     0x1010},
    {"a device that tells nothing of which failed is asked in halves",
     1,
     Spaced(0x1000, 8, 8),
     {"READREG 8", "READREG 4", "READREG 4", "READREG 2", "READREG 1", "READREG 1", "READREG 2"},
     {true, true, true, true, true, false, true, true},
     0x1028,
     true},
    {"a refused register alone",
     0,
     Spaced(0x1000, 3, 8),
     {"READREG 1", "READREG 1", "READREG 1"},
     {true, false, true},
     0x1008},
    {"a refused READMEM reads its entries alone",
     1,
     {{0x1FFF0, 16}, {0x20000, 16}},
     {"READMEM 32", "READMEM 16", "READMEM 16"},
     {true, false}},
    {"an entry the port cannot send is left alone",
     1,
     {{0x1000, 4}, {0xFFFFFFFEull, 4}},
     {"READREG 1"},
     {true, false}},
};
INSTANTIATE_TEST_SUITE_P(Cases, StackedRead, ::testing::ValuesIn(kStackedCases), GevTest::NamedAfterCase());

// A device that stops answering is asked once, not once per entry, and then not at all.
TEST(StackedReadDevice, ADeviceGoneFillsNothingMore) {
    GvcpPeer peer;
    peer.SetRegister(GvcpPeer::kCapability, 1);
    LxGevPort port;
    ASSERT_TRUE(port.Open("127.0.0.1", LxGevAccess::Monitor, Options(peer, 50, 2)).IsOK());
    peer.SetScript([](const GvcpPeer::Command&) { return std::vector<Reply>{}; });
    const size_t before = peer.Received().size();
    std::vector<uint32_t> values(300);
    std::vector<GenApi::PORT_REGISTER_STACK_ENTRY> entries;
    for (size_t i = 0; i < values.size(); ++i)
        entries.push_back({0x1000 + 8 * i, &values[i], 4});
    std::unique_ptr<bool[]> filled(new bool[entries.size()]());
    port.ReadStacked(entries.data(), entries.size(), filled.get());
    EXPECT_EQ(std::count(filled.get(), filled.get() + entries.size(), true), 0);
    peer.WaitIdle();
    EXPECT_EQ(peer.Received().size() - before, 2u);  // the first READREG, sent twice
    try {
        port.ReadStacked(entries.data(), entries.size(), filled.get());
        ADD_FAILURE() << "no exception";
    } catch (const GenICam::RuntimeException& e) {
        EXPECT_NE(std::string(e.GetDescription()).find("stopped answering"), std::string::npos)
            << e.GetDescription();
    }
    EXPECT_EQ(peer.Received().size() - before, 2u);
}

TEST(StackedReadDevice, AClosedPortRefuses) {
    LxGevPort port;
    uint32_t value = 0;
    GenApi::PORT_REGISTER_STACK_ENTRY entry{0x100, &value, 4};
    bool filled = true;
    EXPECT_THROW(port.ReadStacked(&entry, 1, &filled), GenICam::RuntimeException);
    EXPECT_FALSE(filled);
    EXPECT_EQ(port.GetLastError().GetCode(), LxResultCode::STATE_ERROR);
}

}  // namespace
