// Bounds, increments, availability and selectors are read when asked, not as part of a value:
// nodes may limit each other, and the engine evaluates such limits afresh after every change.
#include "EngineTestSupport.h"

using namespace GenApi;
using LxTest::Device;
using LxTest::Raised;
using LxTest::Recorder;
using LxTest::Reg;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

struct LinkCase {
    const char* what;
    std::string body;
    int64_t value;      // of A
    const char* probe;  // a node whose bound is asked
    char bound;         // 'm' Min, 'M' Max, 'i' Inc
    int64_t expected;
};

TEST(Limits, NodesThatLimitEachOtherLoadAndAnswer) {
    const LinkCase cases[] = {
        {"each the Max of the other",
         "<Integer Name=\"A\"><Value>3</Value><pMax>B</pMax></Integer>"
         "<Integer Name=\"B\"><Value>5</Value><pMax>A</pMax></Integer>",
         3, "A", 'M', 5},
        {"a value read through a formula from the node it limits",
         "<Integer Name=\"A\"><pValue>K</pValue></Integer>"
         "<IntSwissKnife Name=\"K\"><pVariable Name=\"X\">B</pVariable><Formula>X + "
         "2</Formula></IntSwissKnife>"
         "<Integer Name=\"B\"><Value>0</Value><pMax>A</pMax></Integer>",
         2, "B", 'M', 2},
        {"a Min read from a value that reads the node",
         "<Integer Name=\"A\"><Value>1</Value><pMin>B</pMin></Integer>"
         "<Integer Name=\"B\"><pValue>A</pValue></Integer>",
         1, "A", 'm', 1},
        {"each the increment of the other",
         "<Integer Name=\"A\"><Value>2</Value><pInc>B</pInc></Integer>"
         "<Integer Name=\"B\"><Value>4</Value><pInc>A</pInc></Integer>",
         2, "A", 'i', 4},
        {"each the availability of the other",
         "<Integer Name=\"A\"><Value>1</Value><pIsAvailable>B</pIsAvailable><pMax>B</pMax></Integer>"
         "<Integer Name=\"B\"><Value>6</Value><pIsAvailable>A</pIsAvailable></Integer>",
         1, "A", 'M', 6},
        {"a selector of the node it reads",
         "<Integer Name=\"A\"><pValue>B</pValue><pSelected>B</pSelected></Integer>"
         "<Integer Name=\"B\"><Value>7</Value><Max>9</Max></Integer>",
         7, "A", 'M', 9},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        Device dev(c.body);
        EXPECT_EQ(dev.Get<IInteger>("A").GetValue(), c.value);
        auto& probe = dev.Get<IInteger>(c.probe);
        EXPECT_EQ(c.bound == 'm'   ? probe.GetMin()
                  : c.bound == 'M' ? probe.GetMax()
                                   : probe.GetInc(),
                  c.expected);
    }
}

// Width and OffsetX as cameras describe them: each one's Max is what the other leaves of the sensor.
const std::string kRegionOfInterest = R"(
<Integer Name="SensorWidth"><Value>1000</Value></Integer>
<Integer Name="Width"><pValue>WidthReg</pValue><Min>10</Min><pMax>WidthMax</pMax><Inc>10</Inc></Integer>
<IntSwissKnife Name="WidthMax"><pVariable Name="S">SensorWidth</pVariable><pVariable Name="X">OffsetX</pVariable>
  <Formula>S - X</Formula></IntSwissKnife>
<Integer Name="OffsetX"><pValue>OffsetXReg</pValue><Min>0</Min><pMax>OffsetXMax</pMax><Inc>10</Inc></Integer>
<IntSwissKnife Name="OffsetXMax"><pVariable Name="S">SensorWidth</pVariable><pVariable Name="W">Width</pVariable>
  <Formula>S - W</Formula></IntSwissKnife>
)" + Reg("IntReg", "WidthReg", 0, 4) + Reg("IntReg", "OffsetXReg", 4, 4);

TEST(Limits, AWriteRecomputesTheLimitsItMoves) {
    Device dev(kRegionOfInterest);
    dev.port.Put32(0, 640);
    auto& width = dev.Get<IInteger>("Width");
    auto& offset = dev.Get<IInteger>("OffsetX");
    EXPECT_EQ(width.GetMax(), 1000);
    EXPECT_EQ(offset.GetMax(), 360);

    Recorder recorder;
    Register(&dev.Node("Width"), recorder, &Recorder::OnChange);
    offset.SetValue(300);
    EXPECT_THAT(recorder.names, ElementsAre("Width"));  // its Max moved
    EXPECT_EQ(width.GetMax(), 700);
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { width.SetValue(710); }),
                AllOf(HasSubstr("Max 700"), HasSubstr("'Width'")));
    width.SetValue(700);
    EXPECT_EQ(offset.GetMax(), 300);
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { offset.SetValue(310); }), HasSubstr("Max 300"));

    // The values themselves are cached and stay true: each write is read back without the device.
    const int reads = dev.port.reads;
    EXPECT_EQ(width.GetValue(), 700);
    EXPECT_EQ(offset.GetValue(), 300);
    EXPECT_EQ(dev.port.reads, reads);
    EXPECT_EQ(dev.port.Get32(0), 700u);
    EXPECT_EQ(dev.port.Get32(4), 300u);

    // A change the engine learns of through invalidation moves the limits too.
    dev.port.Put32(4, 100);
    dev.Node("OffsetXReg").InvalidateNode();
    EXPECT_EQ(offset.GetValue(), 100);
    EXPECT_EQ(width.GetMax(), 900);
}

// A limit read from a register the device changes on its own is read afresh, also by formulas.
TEST(Limits, NothingKeepsALimitThatMayNotBeKept) {
    Device dev(Reg("IntReg", "MaxReg", 8, 4, "<Cachable>NoCache</Cachable>") +
               "<Integer Name=\"X\"><Value>0</Value><pMax>MaxReg</pMax></Integer>"
               "<IntSwissKnife Name=\"K\"><pVariable Name=\"V\">X</pVariable><Formula>V.Max</Formula>"
               "</IntSwissKnife>");
    auto& x = dev.Get<IInteger>("X");
    auto& k = dev.Get<IInteger>("K");
    for (uint32_t max : {100u, 200u}) {
        dev.port.Put32(8, max);
        EXPECT_EQ(x.GetMax(), max);
        EXPECT_EQ(k.GetValue(), max);
    }
    EXPECT_FALSE(dev.Node("K").IsCachable());
}

TEST(Limits, ALimitComputedFromItselfFailsNamingTheNode) {
    struct RecursionCase {
        const char* what;
        std::string body;
        const char* failing;  // the node whose bound recurses
    };
    const RecursionCase cases[] = {
        {"a Max read through a formula of the Max",
         "<Integer Name=\"A\"><Value>1</Value><pMax>K</pMax></Integer>"
         "<IntSwissKnife Name=\"K\"><pVariable "
         "Name=\"X\">A</pVariable><Formula>X.Max</Formula></IntSwissKnife>",
         "'A'"},
        {"two Mins read from each other",
         "<Integer Name=\"A\"><Value>1</Value><pMin>K</pMin></Integer>"
         "<Integer Name=\"B\"><Value>1</Value><pMin>L</pMin></Integer>"
         "<IntSwissKnife Name=\"K\"><pVariable "
         "Name=\"X\">B</pVariable><Formula>X.Min</Formula></IntSwissKnife>"
         "<IntSwissKnife Name=\"L\"><pVariable "
         "Name=\"X\">A</pVariable><Formula>X.Min</Formula></IntSwissKnife>",
         "'A'"},
        {"an increment read through a formula of the increment",
         "<Integer Name=\"A\"><Value>1</Value><pInc>K</pInc></Integer>"
         "<IntSwissKnife Name=\"K\"><pVariable "
         "Name=\"X\">A</pVariable><Formula>X.Inc</Formula></IntSwissKnife>",
         "'A'"},
        {"a Float's Max read through a formula of the Max",
         "<Float Name=\"A\"><Value>1</Value><pMax>K</pMax></Float>"
         "<SwissKnife Name=\"K\"><pVariable Name=\"X\">A</pVariable><Formula>X.Max</Formula></SwissKnife>",
         "'A'"},
    };
    for (const RecursionCase& c : cases) {
        SCOPED_TRACE(c.what);
        Device dev(c.body);
        auto& a = dev.Get<IValue>("A");
        EXPECT_EQ(a.ToString(), "1");
        const std::string error = Raised<GenICam::RuntimeException>([&] { a.FromString("1"); });
        EXPECT_THAT(error, AllOf(HasSubstr("computed from itself"), HasSubstr(c.failing)));
        // The failure leaves nothing behind: the next attempt fails the same way.
        EXPECT_EQ(Raised<GenICam::RuntimeException>([&] { a.FromString("1"); }), error);
        EXPECT_EQ(a.ToString(), "1");
    }
}

}  // namespace
