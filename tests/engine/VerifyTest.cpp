// Verification of writes: ranges, increments and enumeration entries.
#include <cmath>

#include "EngineTestSupport.h"

using namespace GenApi;
using LxTest::Device;
using LxTest::Raised;
using ::testing::HasSubstr;

namespace {

// The same limits once as constants and once as references to other nodes.
const char* const kWidthConstant = R"(
<Integer Name="Width"><pValue>WidthReg</pValue><Min>16</Min><Max>4096</Max><Inc>4</Inc></Integer>
<IntReg Name="WidthReg"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>)";
const char* const kWidthReferences = R"(
<Integer Name="Width"><pValue>WidthReg</pValue><pMin>WidthMin</pMin><pMax>WidthMax</pMax><pInc>WidthInc</pInc></Integer>
<Integer Name="WidthMin"><Value>16</Value></Integer>
<Integer Name="WidthMax"><Value>4096</Value></Integer>
<Integer Name="WidthInc"><Value>4</Value></Integer>
<IntReg Name="WidthReg"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>)";

// Without limits of its own, an Integer takes those of the node that holds its value.
const char* const kWidthFromValueNode = R"(
<Integer Name="Width"><pValue>WidthRaw</pValue></Integer>
<Integer Name="WidthRaw"><pValue>WidthReg</pValue><Min>16</Min><Max>4096</Max><Inc>4</Inc></Integer>
<IntReg Name="WidthReg"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>)";

struct RangeCase {
    int64_t value;
    const char* error;  // null: accepted
};

TEST(Verify, IntegerMinMaxAndIncAsConstantsOrReferences) {
    const RangeCase cases[] = {
        {16, nullptr},
        {20, nullptr},
        {4096, nullptr},
        {5000,
         "Value 5000 must be smaller than or equal to Max 4096 : OutOfRangeException thrown in node 'Width' "
         "while calling 'Width.SetValue()'"},
        {8, "Value 8 must be greater than or equal to Min 16 : OutOfRangeException thrown in node 'Width'"},
        {-1, "Value -1 must be greater than or equal to Min 16"},
        {18, "Inc 4"},
        {4097, "Max 4096"},
    };
    for (const char* body : {kWidthConstant, kWidthReferences, kWidthFromValueNode}) {
        for (const RangeCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.value
                                            << (body == kWidthConstant     ? " constants"
                                                : body == kWidthReferences ? " references"
                                                                           : " from the value's node"));
            Device dev(body);
            dev.port.Put32(0, 64);
            auto& width = dev.Get<IInteger>("Width");
            EXPECT_EQ(width.GetMin(), 16);
            EXPECT_EQ(width.GetMax(), 4096);
            EXPECT_EQ(width.GetInc(), 4);
            if (!c.error) {
                width.SetValue(c.value);
                EXPECT_EQ(dev.port.Get32(0), static_cast<uint32_t>(c.value));
                continue;
            }
            EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { width.SetValue(c.value); }),
                        HasSubstr(c.error));
            EXPECT_EQ(dev.port.writes, 0);
            EXPECT_EQ(dev.port.Get32(0), 64u);
            // The same check guards FromString; without verify the value goes through.
            EXPECT_THAT(Raised<GenICam::OutOfRangeException>(
                            [&] { dev.Get<IValue>("Width").FromString(std::to_string(c.value)); }),
                        HasSubstr("'Width.FromString()'"));
            width.SetValue(c.value, false);
            EXPECT_EQ(dev.port.Get32(0), static_cast<uint32_t>(c.value));
        }
    }
}

TEST(Verify, FloatIncrementComesFromItsOwnOrTheValueNode) {
    Device dev(R"(
<Float Name="Ratio"><pValue>RatioRaw</pValue></Float>
<Float Name="RatioRaw"><Value>1</Value><Min>0</Min><Max>4</Max><Inc>0.5</Inc></Float>
<Float Name="Own"><pValue>RatioRaw</pValue><Inc>0.25</Inc></Float>
<Float Name="Free"><Value>1</Value></Float>)");
    auto& ratio = dev.Get<IFloat>("Ratio");
    EXPECT_TRUE(ratio.HasInc());
    EXPECT_EQ(ratio.GetInc(), 0.5);
    EXPECT_EQ(ratio.GetMax(), 4.0);
    EXPECT_EQ(dev.Get<IFloat>("Own").GetInc(), 0.25);
    EXPECT_FALSE(dev.Get<IFloat>("Free").HasInc());
    EXPECT_THAT(Raised<GenICam::AccessException>([&] { dev.Get<IFloat>("Free").GetInc(); }),
                HasSubstr("no increment"));
}

TEST(Verify, ReferencedLimitsFollowTheirNodes) {
    Device dev(kWidthReferences);
    auto& width = dev.Get<IInteger>("Width");
    dev.Get<IInteger>("WidthMax").SetValue(1024);
    EXPECT_EQ(width.GetMax(), 1024);
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { width.SetValue(2048); }),
                HasSubstr("Value 2048 must be smaller than or equal to Max 1024"));
    dev.Get<IInteger>("WidthInc").SetValue(16);
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { width.SetValue(20); }), HasSubstr("Inc 16"));
    width.SetValue(32);
    EXPECT_EQ(width.GetValue(), 32);
    dev.Get<IInteger>("WidthInc").SetValue(2);
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { width.SetValue(33); }), HasSubstr("Inc 2"));
    width.SetValue(34);
    EXPECT_EQ(width.GetValue(), 34);
}

// Counts the change callbacks of one node.
struct Counter {
    void On(INode*) { ++calls; }
    int calls = 0;
};

TEST(Verify, ImposedLimitsOnlyNarrowTheRangeAndAreAnnounced) {
    Device dev(std::string(kWidthConstant) + R"(
<Float Name="Gain"><pValue>GainReg</pValue><Min>0.5</Min><Max>10</Max></Float>
<FloatReg Name="GainReg"><Address>8</Address><Length>8</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></FloatReg>)");
    auto& width = dev.Get<IInteger>("Width");
    Counter widthChanges;
    Register(&dev.Node("Width"), widthChanges, &Counter::On);
    width.ImposeMin(32);
    width.ImposeMax(8192);  // wider than the description's: no effect
    EXPECT_EQ(widthChanges.calls, 2);
    EXPECT_EQ(width.GetMin(), 32);
    EXPECT_EQ(width.GetMax(), 4096);
    width.ImposeMax(1024);
    EXPECT_EQ(width.GetMax(), 1024);
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { width.SetValue(16); }), HasSubstr("Min 32"));
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { width.SetValue(2048); }), HasSubstr("Max 1024"));
    width.SetValue(1024);

    auto& gain = dev.Get<IFloat>("Gain");
    Counter gainChanges;
    Register(&dev.Node("Gain"), gainChanges, &Counter::On);
    gain.ImposeMin(0.25);
    gain.ImposeMax(4.0);
    EXPECT_EQ(gainChanges.calls, 2);
    EXPECT_EQ(gain.GetMin(), 0.5);
    EXPECT_EQ(gain.GetMax(), 4.0);
    gain.ImposeMin(1.0);
    EXPECT_EQ(gain.GetMin(), 1.0);
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { gain.SetValue(0.75); }), HasSubstr("'Gain'"));
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { gain.SetValue(5.0); }), HasSubstr("'Gain'"));
    gain.SetValue(4.0);
    EXPECT_EQ(gain.GetValue(), 4.0);
}

TEST(Verify, RegisterRangeComesFromItsWidthAndSign) {
    Device dev(R"(
<IntReg Name="U8"><Address>0</Address><Length>1</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
<IntReg Name="S16"><Address>2</Address><Length>2</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Signed</Sign></IntReg>
<MaskedIntReg Name="Nibble"><Address>4</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><LSB>0</LSB><MSB>3</MSB></MaskedIntReg>)");
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { dev.Get<IInteger>("U8").SetValue(256); }),
                HasSubstr("Max 255"));
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { dev.Get<IInteger>("U8").SetValue(-1); }),
                HasSubstr("Min 0"));
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { dev.Get<IInteger>("S16").SetValue(-32769); }),
                HasSubstr("Min -32768"));
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { dev.Get<IInteger>("Nibble").SetValue(16); }),
                HasSubstr("thrown in node 'Nibble' while calling 'Nibble.SetValue()'"));
    EXPECT_EQ(dev.port.writes, 0);
}

TEST(Verify, IntegerWithoutLimitsTakesThoseOfItsRegister) {
    Device dev(R"(
<IntReg Name="U8"><Address>0</Address><Length>1</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
<Integer Name="W"><pValue>U8</pValue></Integer>)");
    auto& w = dev.Get<IInteger>("W");
    EXPECT_EQ(w.GetMin(), 0);
    EXPECT_EQ(w.GetMax(), 255);
    EXPECT_THAT(
        Raised<GenICam::OutOfRangeException>([&] { w.SetValue(300); }),
        HasSubstr(
            "Value 300 must be smaller than or equal to Max 255 : OutOfRangeException thrown in node 'W'"));
}

TEST(Verify, FloatMinMaxAndNotANumber) {
    Device dev(R"(
<Float Name="Gain"><pValue>GainReg</pValue><Min>0.5</Min><pMax>GainMax</pMax></Float>
<Float Name="GainMax"><Value>10</Value></Float>
<FloatReg Name="GainReg"><Address>0</Address><Length>8</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></FloatReg>)");
    auto& gain = dev.Get<IFloat>("Gain");
    EXPECT_EQ(gain.GetMin(), 0.5);
    EXPECT_EQ(gain.GetMax(), 10.0);
    gain.SetValue(10.0);
    EXPECT_EQ(gain.GetValue(), 10.0);
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { gain.SetValue(10.5); }),
                HasSubstr("thrown in node 'Gain' while calling 'Gain.SetValue()'"));
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { gain.SetValue(0.25); }), HasSubstr("Min"));
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { gain.SetValue(std::nan("")); }),
                HasSubstr("'Gain'"));
    EXPECT_EQ(gain.GetValue(), 10.0);
}

const char* const kMode = R"(
<Integer Name="Zero"><Value>0</Value></Integer>
<Enumeration Name="Mode">
  <EnumEntry Name="Off"><Value>0</Value></EnumEntry>
  <EnumEntry Name="On"><Value>1</Value></EnumEntry>
  <EnumEntry Name="Hidden"><pIsAvailable>Zero</pIsAvailable><Value>2</Value></EnumEntry>
  <pValue>ModeReg</pValue>
</Enumeration>
<IntReg Name="ModeReg"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>)";

TEST(Verify, EnumerationAcceptsOnlyAvailableEntries) {
    Device dev(kMode);
    auto& mode = dev.Get<IEnumeration>("Mode");
    mode.SetIntValue(1);
    EXPECT_EQ(dev.port.Get32(0), 1u);
    EXPECT_EQ(mode.GetCurrentEntry()->GetSymbolic(), "On");

    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { mode.SetIntValue(5); }),
                HasSubstr("thrown in node 'Mode' while calling 'Mode.SetIntValue()'"));
    EXPECT_THAT(Raised<GenICam::AccessException>([&] { mode.SetIntValue(2); }),
                HasSubstr("thrown in node 'Mode' while calling 'Mode.SetIntValue()'"));
    EXPECT_THAT(Raised<GenICam::InvalidArgumentException>([&] { mode.FromString("Bright"); }),
                HasSubstr("'Mode.FromString()'"));
    EXPECT_THAT(Raised<GenICam::AccessException>([&] { mode.FromString("Hidden"); }), HasSubstr("Hidden"));
    EXPECT_EQ(dev.port.Get32(0), 1u);

    StringList_t symbolics;
    mode.GetSymbolics(symbolics);
    EXPECT_THAT(symbolics, ::testing::ElementsAre("Off", "On"));
    NodeList_t entries;
    mode.GetEntries(entries);
    EXPECT_EQ(entries.size(), 3u);
}

TEST(Verify, EnumerationValueWithoutEntryIsReportedOnRead) {
    Device dev(kMode);
    dev.port.Put32(0, 7);
    auto& mode = dev.Get<IEnumeration>("Mode");
    EXPECT_EQ(mode.GetIntValue(), 7);
    EXPECT_THAT(Raised<GenICam::GenericException>([&] { mode.ToString(); }), HasSubstr("'Mode'"));
    EXPECT_THAT(Raised<GenICam::GenericException>([&] { mode.GetCurrentEntry(); }), HasSubstr("'Mode'"));
}

}  // namespace
