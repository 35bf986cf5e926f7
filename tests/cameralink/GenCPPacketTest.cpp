// GenCP packets on their own: the layout and checksum of commands, and how the acknowledge
// parser finds packets in what a line delivers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "GCBase/GCException.h"
#include "GenCPPacket.h"

using namespace CLProtocol::GenCP;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Ack(uint16_t commandId, uint16_t requestId, const Bytes& scd, uint16_t status = 0) {
    return EncodeCommand(commandId, requestId, scd.data(), scd.size(), status);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace

// A write of 0x000000FF to 0x20405C with request id 0x89AB, as a device maker's manual prints it
// with both checksums.
TEST(CameraLinkPacket, WriteMemMatchesAPublishedPacket) {
    const Bytes data = {0x00, 0x00, 0x00, 0xFF};
    const Bytes expected = {0x01, 0x00, 0x2E, 0x46, 0xEC, 0xCA, 0x00, 0x00, 0x40, 0x00,
                            0x08, 0x02, 0x00, 0x0C, 0x89, 0xAB, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x20, 0x40, 0x5C, 0x00, 0x00, 0x00, 0xFF};
    EXPECT_EQ(EncodeWriteMem(0x89AB, 0x20405C, data.data(), data.size()), expected);
}

TEST(CameraLinkPacket, ReadMemCarriesAddressReservedWordAndLength) {
    const Bytes packet = EncodeReadMem(7, 0x0102030405060708ull, 0x1234);
    ASSERT_EQ(packet.size(), 28u);
    const Bytes header = {0x01, 0x00};
    EXPECT_EQ(Bytes(packet.begin(), packet.begin() + 2), header);
    const Bytes ccd = {0x00, 0x00, 0x40, 0x00, 0x08, 0x00, 0x00, 0x0C, 0x00, 0x07};
    EXPECT_EQ(Bytes(packet.begin() + 6, packet.begin() + 16), ccd);
    const Bytes scd = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0x12, 0x34};
    EXPECT_EQ(Bytes(packet.begin() + 16, packet.end()), scd);
    // A checksum taken over what it covers plus itself comes out zero.
    Bytes covered(packet.begin() + 6, packet.begin() + 16);
    covered.insert(covered.end(), packet.begin() + 2, packet.begin() + 4);
    EXPECT_EQ(Checksum(covered.data(), covered.size()), 0);
    covered.assign(packet.begin() + 6, packet.end());
    covered.insert(covered.end(), packet.begin() + 4, packet.begin() + 6);
    EXPECT_EQ(Checksum(covered.data(), covered.size()), 0);
}

TEST(CameraLinkPacket, ChecksumTakesAnOddLastByteAsTheHighHalf) {
    const Bytes odd = {0x12, 0x34, 0x56};
    EXPECT_EQ(Checksum(odd.data(), odd.size()), static_cast<uint16_t>(~(0x1234 + 0x5600)));
    const Bytes carries = {0xFF, 0xFF, 0x00, 0x02};
    EXPECT_EQ(Checksum(carries.data(), carries.size()), static_cast<uint16_t>(~0x0002));
    EXPECT_EQ(Checksum(nullptr, 0), 0xFFFF);
}

TEST(CameraLinkPacket, CommandsTooLargeForTheLengthFieldAreRefused) {
    Bytes data(kMaxScdSize - kWriteMemAddressSize + 1);
    EXPECT_THROW(EncodeWriteMem(1, 0, data.data(), data.size()), GenICam::InvalidArgumentException);
}

struct ParserCase {
    const char* name;
    Bytes stream;
    size_t packets;       // whole packets found
    size_t dropped;       // bytes dropped on the way
    size_t badChecksums;  // false or damaged headers and packets
    size_t held;          // bytes left waiting for more
};

void PrintTo(const ParserCase& c, std::ostream* out) {
    *out << c.name;
}

class ParserTest : public ::testing::TestWithParam<ParserCase> {};

// The packets below hold no byte 0x01 past their preamble, so a damaged one is dropped whole.
std::vector<ParserCase> ParserCases() {
    const Bytes ack = Ack(kWriteMemAck, 5, {0xDE, 0xAD, 0xBE, 0xEF});
    Bytes badScd = ack;
    badScd.back() ^= 1;
    Bytes badCcd = ack;
    badCcd[15] ^= 1;
    Bytes oversized = Ack(kWriteMemAck, 5, Bytes(200, 0x11));
    const Bytes noise = {0x55, 0x01, 0x02, 0x01, 0x01, 0x77};
    const Bytes falsePreamble = {0x01, 0x00, 0x99, 0x98, 0x97};
    return {
        {"Clean", ack, 1, 0, 0, 0},
        {"AfterNoise", Concat({noise, ack}), 1, noise.size(), 0, 0},
        {"AfterAFalsePreamble", Concat({falsePreamble, ack}), 1, falsePreamble.size(), 1, 0},
        {"TwoInARow", Concat({ack, ack}), 2, 0, 0, 0},
        {"WrongScdChecksum", badScd, 0, badScd.size(), 1, 0},
        {"WrongCcdChecksumThenAGoodOne", Concat({badCcd, ack}), 1, badCcd.size(), 1, 0},
        {"LargerThanAccepted", Concat({oversized, ack}), 1, oversized.size(), 0, 0},
        {"HalfAPacket", Bytes(ack.begin(), ack.begin() + 10), 0, 0, 0, 10},
        {"AHeaderWithoutItsData", Bytes(ack.begin(), ack.end() - 2), 0, 0, 0, ack.size() - 2},
        {"OnlyGarbage", Bytes(100, 0x42), 0, 100, 0, 0},
    };
}

TEST_P(ParserTest, FindsPacketsWholeOrByteByByte) {
    const ParserCase& c = GetParam();
    for (size_t step : {c.stream.size(), static_cast<size_t>(1), static_cast<size_t>(7)}) {
        AcknowledgeParser parser(100);
        size_t packets = 0;
        Acknowledge ack;
        for (size_t at = 0; at < c.stream.size(); at += step) {
            parser.Feed(c.stream.data() + at, std::min(step, c.stream.size() - at));
            while (parser.Next(ack)) {
                ++packets;
                EXPECT_EQ(ack.commandId, kWriteMemAck);
                EXPECT_EQ(ack.requestId, 5);
                EXPECT_EQ(ack.scd, (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
            }
        }
        EXPECT_EQ(packets, c.packets) << "step " << step;
        EXPECT_EQ(parser.DroppedBytes(), c.dropped) << "step " << step;
        EXPECT_EQ(parser.BadChecksums(), c.badChecksums) << "step " << step;
        EXPECT_EQ(parser.HeldBytes(), c.held) << "step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(CameraLinkPacket, ParserTest, ::testing::ValuesIn(ParserCases()),
                         [](const ::testing::TestParamInfo<ParserCase>& info) { return info.param.name; });

TEST(CameraLinkPacket, ParserNamesTheSizeOfAnIncompletePacket) {
    const Bytes ack = Ack(kWriteMemAck, 9, {0, 0, 0, 4});
    AcknowledgeParser parser;
    parser.Feed(ack.data(), ack.size() - 1);
    Acknowledge packet;
    EXPECT_FALSE(parser.Next(packet));
    EXPECT_EQ(parser.ExpectedBytes(), ack.size());
    parser.Feed(&ack.back(), 1);
    EXPECT_TRUE(parser.Next(packet));
    EXPECT_EQ(packet.status, 0);
    EXPECT_EQ(parser.ExpectedBytes(), 0u);
}

// A line that talks without end: what the parser holds stays under one packet, and a packet at
// the end of megabytes of noise is still found.
TEST(CameraLinkPacket, ParserMemoryStaysBoundedUnderEndlessGarbage) {
    const size_t maxPacket = 256;
    AcknowledgeParser parser(maxPacket);
    uint32_t state = 1;
    Bytes chunk(4096);
    Acknowledge ack;
    size_t found = 0;
    for (int round = 0; round < 2048; ++round) {
        for (uint8_t& byte : chunk) {
            state = state * 1664525u + 1013904223u;
            // Many preambles, so false headers are tried all the time.
            byte = (state >> 24) < 40 ? 0x01 : (state >> 24) < 80 ? 0x00 : static_cast<uint8_t>(state >> 16);
        }
        parser.Feed(chunk.data(), chunk.size());
        while (parser.Next(ack))
            ++found;
        ASSERT_LT(parser.HeldBytes(), maxPacket);
    }
    const Bytes last = Ack(kReadMemAck, 0xABCD, {0xDE, 0xAD, 0xBE, 0xEF});
    // A false header the noise left waits for its bytes, fails its checksum once they are there,
    // and is given up; the packet after it is then found.
    bool lastFound = false;
    for (int i = 0; i < 20 && !lastFound; ++i) {
        parser.Feed(last.data(), last.size());
        while (parser.Next(ack))
            lastFound = lastFound || (ack.requestId == 0xABCD && ack.scd.size() == 4);
    }
    EXPECT_TRUE(lastFound);
    EXPECT_EQ(found, 0u);
    EXPECT_GT(parser.DroppedBytes(), 8000000u);
}
