// ToString and FromString of every value kind.
#include <cstring>

#include "EngineTestSupport.h"

using namespace GenApi;
using LxTest::Device;
using LxTest::Raised;
using ::testing::HasSubstr;

namespace {

const char* const kValues = R"(
<Integer Name="Dec"><Value>-42</Value></Integer>
<Integer Name="Hex"><Value>0x1A2B</Value><Representation>HexNumber</Representation></Integer>
<Integer Name="Ip"><Value>0xC0A80102</Value><Representation>IPV4Address</Representation></Integer>
<Integer Name="Mac"><Value>0x0030530A0B0C</Value><Representation>MACAddress</Representation></Integer>
<IntReg Name="HexReg"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Representation>HexNumber</Representation></IntReg>
<Float Name="Fixed"><Value>3.14159</Value><DisplayNotation>Fixed</DisplayNotation><DisplayPrecision>2</DisplayPrecision></Float>
<Float Name="Sci"><Value>12345.678</Value><DisplayNotation>Scientific</DisplayNotation><DisplayPrecision>3</DisplayPrecision></Float>
<Float Name="Auto"><Value>0.000125</Value><DisplayNotation>Automatic</DisplayNotation></Float>
<Float Name="AutoLarge"><Value>1234567.0</Value><DisplayPrecision>4</DisplayPrecision></Float>
<Boolean Name="Flag"><Value>1</Value></Boolean>
<Enumeration Name="Mode"><EnumEntry Name="Off"><Value>0</Value></EnumEntry><EnumEntry Name="Continuous"><Value>5</Value></EnumEntry><Value>5</Value></Enumeration>
<String Name="Text"><Value>hello world</Value></String>
<Register Name="Blob"><Address>0x10</Address><Length>3</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></Register>
<StringReg Name="TextReg"><Address>0x20</Address><Length>8</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></StringReg>
)";

struct ShowCase {
    const char* node;
    const char* text;
};

TEST(Text, ToStringOfEveryKind) {
    const ShowCase cases[] = {
        {"Dec", "-42"},
        {"Hex", "0x1a2b"},
        {"Ip", "192.168.1.2"},
        {"Mac", "00:30:53:0a:0b:0c"},
        {"HexReg", "0xbeef"},
        {"Fixed", "3.14"},
        {"Sci", "1.235e+04"},
        {"Auto", "0.000125"},
        {"AutoLarge", "1.235e+06"},
        {"Flag", "1"},
        {"Mode", "Continuous"},
        {"Text", "hello world"},
        {"Blob", "0x0102ff"},
        {"TextReg", "abc"},
    };
    Device dev(kValues);
    dev.port.Put32(0, 0xBEEF);
    dev.port.memory[0x10] = 1;
    dev.port.memory[0x11] = 2;
    dev.port.memory[0x12] = 0xFF;
    std::memcpy(dev.port.memory.data() + 0x20, "abc", 4);
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.node);
        // Hexadecimal digits may come in either case.
        EXPECT_THAT(dev.Get<IValue>(c.node).ToString(), ::testing::StrCaseEq(c.text));
    }
}

struct ParseCase {
    const char* node;
    const char* text;
    const char* shown;  // ToString after the write
};

TEST(Text, FromStringOfEveryKind) {
    const ParseCase cases[] = {
        {"Dec", "123", "123"},
        {"Dec", "-9223372036854775808", "-9223372036854775808"},
        {"Dec", "0x10", "16"},
        {"Dec", " 7 ", "7"},
        {"Hex", "0xFF", "0xff"},
        {"Hex", "255", "0xff"},
        {"Ip", "10.0.0.1", "10.0.0.1"},
        {"Mac", "01:02:03:04:05:06", "01:02:03:04:05:06"},
        {"HexReg", "0x12345678", "0x12345678"},
        {"Fixed", "2.5", "2.50"},
        {"Sci", "1e10", "1.000e+10"},
        {"Flag", "0", "0"},
        {"Flag", "true", "1"},
        {"Flag", "false", "0"},
        {"Mode", "Off", "Off"},
        {"Text", "other", "other"},
        {"Text", "", ""},
        {"Blob", "0xA0B0C0", "0xa0b0c0"},
        {"Blob", "010203", "0x010203"},
        {"TextReg", "xyz", "xyz"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.node << " <- '" << c.text << "'");
        Device dev(kValues);
        IValue& value = dev.Get<IValue>(c.node);
        value.FromString(c.text);
        EXPECT_THAT(value.ToString(), ::testing::StrCaseEq(c.shown));
    }
}

TEST(Text, FromStringRejectsMalformedText) {
    const ShowCase cases[] = {
        {"Dec", "abc"},      {"Dec", "12abc"},    {"Dec", ""},        {"Dec", "99999999999999999999"},
        {"Ip", "300.1.1.1"}, {"Ip", "1.2.3.256"}, {"Fixed", "pi"},    {"Fixed", "1.5x"},
        {"Flag", "maybe"},   {"Mode", "Bright"},  {"Blob", "0x0102"}, {"Blob", "0xGG0102"},
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.node << " <- '" << c.text << "'");
        Device dev(kValues);
        std::string before = dev.Get<IValue>(c.node).ToString();
        std::string text =
            Raised<GenICam::InvalidArgumentException>([&] { dev.Get<IValue>(c.node).FromString(c.text); });
        EXPECT_THAT(text, HasSubstr(std::string("thrown in node '") + c.node + "' while calling '" + c.node +
                                    ".FromString()'"));
        EXPECT_EQ(dev.Get<IValue>(c.node).ToString(), before);
    }
}

}  // namespace
