// Pixel format names and codes, and the layout of a frame's lines.
#include <gtest/gtest.h>

#include "LxFrame.h"
#include "LxPixelFormat.h"

namespace {

TEST(PixelFormat, NamesAndCodesBothWays) {
    const struct {
        uint32_t code;
        const char* name;
        uint32_t bits;
    } cases[] = {
        {0x01080001, "Mono8", 8},
        {0x01100007, "Mono16", 16},
        {0x010C0006, "Mono12Packed", 12},
        {0x010A0046, "Mono10p", 10},
        {0x0108000B, "BayerBG8", 8},
        {0x010C0059, "BayerRG12p", 12},
        {0x02180014, "RGB8", 24},
        {0x02180015, "BGR8", 24},
        {0x02200017, "BGRa8", 32},
        {0x0210001F, "YUV422_8_UYVY", 16},
        {0x01100067, "BayerRGPolarized16", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LxPixelFormat::Name(c.code), c.name);
        EXPECT_EQ(LxPixelFormat::FromName(c.name), c.code);
        EXPECT_EQ(LxPixelFormat::BitsPerPixel(c.code), c.bits);
    }
}

TEST(PixelFormat, OlderNamesAndUnknownCodes) {
    EXPECT_EQ(LxPixelFormat::FromName("RGB8Packed"), LxPixelFormat::RGB8);
    EXPECT_EQ(LxPixelFormat::FromName("YUV422Packed"), LxPixelFormat::YUV422_8_UYVY);
    EXPECT_EQ(LxPixelFormat::Name(LxPixelFormat::RGB8), "RGB8");  // the standard's name wins
    EXPECT_EQ(LxPixelFormat::FromName("Mono9"), 0u);
    EXPECT_EQ(LxPixelFormat::FromName(""), 0u);
    EXPECT_EQ(LxPixelFormat::Name(0x810C0001), "0x810C0001");
    EXPECT_EQ(LxPixelFormat::Name(0), "0x00000000");
}

TEST(Frame, LinesOfWholeBytesWithTheirPadding) {
    const struct {
        uint32_t format, width, height, paddingX;
        size_t stride, image;
    } cases[] = {
        {LxPixelFormat::Mono8, 7, 5, 0, 7, 35},
        {LxPixelFormat::Mono8, 7, 5, 3, 10, 50},
        {LxPixelFormat::Mono16, 7, 5, 2, 16, 80},
        {LxPixelFormat::Mono12Packed, 5, 2, 0, 8, 16},  // 60 bits: the last byte half used
        {LxPixelFormat::RGB8, 4, 3, 0, 12, 36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(LxPixelFormat::Name(c.format).str() + " " + std::to_string(c.width));
        LxFrame frame;
        frame.pixelFormat = c.format;
        frame.width = c.width;
        frame.height = c.height;
        frame.paddingX = c.paddingX;
        EXPECT_EQ(frame.LineStride(), c.stride);
        EXPECT_EQ(frame.ImageSize(), c.image);
    }
}

TEST(Frame, SizeStaysWithinTheCapacity) {
    LxFrame frame(100);
    EXPECT_EQ(frame.Capacity(), 100u);
    EXPECT_EQ(frame.Size(), 0u);
    EXPECT_TRUE(frame.SetSize(100));
    EXPECT_FALSE(frame.SetSize(101));
    EXPECT_EQ(frame.Size(), 100u);
    LxFrame empty;
    EXPECT_EQ(empty.Data(), nullptr);
    EXPECT_TRUE(empty.SetSize(0));
}

}  // namespace
