// The stream protocol's wire format: headers of both kinds, leaders, resend commands, block ids.
#include <gtest/gtest.h>

#include <vector>

#include "Gvsp.h"

namespace {
using namespace LxGevStreamLib;

TEST(Gvsp, HeadersOfBothKinds) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool valid;
        uint64_t block;
        uint32_t packet;
        uint8_t format;
        bool extended, resent;
    } cases[] = {
        {"standard leader", {0, 0, 0x12, 0x34, 0x01, 0, 0, 0}, true, 0x1234, 0, 1, false, false},
        {"standard data, 24-bit id",
         {0, 0, 0, 7, 0x03, 0xAB, 0xCD, 0xEF},
         true,
         7,
         0xABCDEF,
         3,
         false,
         false},
        {"standard resent", {0x01, 0x00, 0, 7, 0x02, 0, 0, 9}, true, 7, 9, 2, false, true},
        {"extended data",
         {0, 0, 0, 0, 0x83, 0, 0, 0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x10, 0x20, 0x30, 0x40},
         true,
         0x0102030405060708,
         0x10203040,
         3,
         true,
         false},
        {"extended resent by flag",
         {0, 0, 0, 1, 0x83, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 2},
         true,
         5,
         2,
         3,
         true,
         true},
        {"too short", {0, 0, 0, 7, 0x03, 0, 0}, false, 0, 0, 0, false, false},
        {"extended but short", {0, 0, 0, 0, 0x83, 0, 0, 0, 0, 0, 0, 0}, false, 0, 0, 0, false, false},
        {"block 0", {0, 0, 0, 0, 0x03, 0, 0, 1}, false, 0, 0, 0, false, false},
        {"all-in", {0, 0, 0, 1, 0x04, 0, 0, 0}, false, 0, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Gvsp::Header header;
        ASSERT_EQ(Gvsp::ParseHeader(c.bytes.data(), c.bytes.size(), header), c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(header.blockId, c.block);
        EXPECT_EQ(header.packetId, c.packet);
        EXPECT_EQ(header.format, c.format);
        EXPECT_EQ(header.extended, c.extended);
        EXPECT_EQ(header.resent, c.resent);
        EXPECT_EQ(header.size, c.extended ? 20u : 8u);
    }
}

TEST(Gvsp, ImageLeaderAndTrailer) {
    const std::vector<uint8_t> leader = {0, 0, 0x00, 0x01, 0, 0, 0, 1, 0, 0, 0, 2, 0x01, 0x08, 0, 0x01, 0, 0,
                                         2, 0, 0,    0,    1, 0, 0, 0, 0, 8, 0, 0, 0,    4,    0, 3,    0, 5};
    Gvsp::ImageLeader parsed;
    ASSERT_TRUE(Gvsp::ParseLeader(leader.data(), leader.size(), parsed));
    EXPECT_EQ(parsed.payloadType, 1);
    EXPECT_EQ(parsed.timestamp, 0x100000002u);
    EXPECT_EQ(parsed.pixelFormat, 0x01080001u);
    EXPECT_EQ(parsed.width, 512u);
    EXPECT_EQ(parsed.height, 256u);
    EXPECT_EQ(parsed.offsetX, 8u);
    EXPECT_EQ(parsed.offsetY, 4u);
    EXPECT_EQ(parsed.paddingX, 3);
    EXPECT_EQ(parsed.paddingY, 5);
    // Chunk data: a timestamp but no image.
    const std::vector<uint8_t> chunks = {0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 9};
    ASSERT_TRUE(Gvsp::ParseLeader(chunks.data(), chunks.size(), parsed));
    EXPECT_EQ(parsed.payloadType, 4);
    EXPECT_EQ(parsed.timestamp, 9u);
    EXPECT_EQ(parsed.width, 0u);
    EXPECT_FALSE(Gvsp::ParseLeader(chunks.data(), 3, parsed));

    const std::vector<uint8_t> trailer = {0, 0, 0x40, 0x01, 0, 0, 0, 100};
    EXPECT_EQ(Gvsp::TrailerSizeY(trailer.data(), trailer.size()), 100u);
    EXPECT_EQ(Gvsp::TrailerSizeY(trailer.data(), 4), 0u);
}

TEST(Gvsp, ResendCommands) {
    uint8_t command[Gvsp::kResendCommandCapacity];
    ASSERT_EQ(Gvsp::ResendCommand(command, 0x0102, 0, 0x1234, 5, 0x1000007, false), 20u);
    EXPECT_EQ(std::vector<uint8_t>(command, command + 20),
              (std::vector<uint8_t>{0x42, 0x00, 0x00, 0x40, 0x00, 0x0C, 0x01, 0x02, 0x00, 0x00,
                                    0x12, 0x34, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x07}));
    ASSERT_EQ(Gvsp::ResendCommand(command, 1, 2, 0x0102030405060708, 0x10000, 0x10001, true), 28u);
    EXPECT_EQ(std::vector<uint8_t>(command, command + 28),
              (std::vector<uint8_t>{0x42, 0x10, 0x00, 0x40, 0x00, 0x14, 0x00, 0x01, 0x00, 0x02,
                                    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
                                    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}));
}

TEST(Gvsp, BlockIdsGoRoundTheirCircle) {
    EXPECT_EQ(Gvsp::NextBlockId(1, false), 2u);
    EXPECT_EQ(Gvsp::NextBlockId(65535, false), 1u);
    EXPECT_EQ(Gvsp::NextBlockId(65535, true), 65536u);
    EXPECT_EQ(Gvsp::NextBlockId(UINT64_MAX, true), 1u);
    EXPECT_EQ(Gvsp::BlockDistance(2, 65535, false), 2);
    EXPECT_EQ(Gvsp::BlockDistance(65535, 2, false), -2);
    EXPECT_EQ(Gvsp::BlockDistance(10, 10, false), 0);
    EXPECT_EQ(Gvsp::BlockDistance(70000, 65535, true), 4465);
    EXPECT_EQ(Gvsp::BlockDistance(1, 3, true), -2);
    // An extended id measured as a standard one (a stream whose packets change kind) stays on the
    // circle instead of overflowing.
    const int64_t strayed = Gvsp::BlockDistance(9, 0x8000000000000005, false);
    EXPECT_GT(strayed, -32768);
    EXPECT_LE(strayed, 32767);
}

}  // namespace
