// Formulas through nodes: SwissKnife, IntSwissKnife, Converter and IntConverter.
#include "EngineTestSupport.h"

using namespace GenApi;
using LxTest::Device;
using LxTest::Raised;
using ::testing::HasSubstr;

namespace {

// The nodes every formula case may refer to.
const char* const kInputs = R"(
<Integer Name="A"><Value>7</Value></Integer>
<Integer Name="Big"><Value>4000000000</Value></Integer>
<Boolean Name="Flag"><Value>1</Value></Boolean>
<Integer Name="Lim"><Value>50</Value><Min>10</Min><Max>100</Max><Inc>5</Inc></Integer>
<Enumeration Name="Mode">
  <EnumEntry Name="Off"><Value>0</Value></EnumEntry>
  <EnumEntry Name="Continuous"><Value>3</Value></EnumEntry>
  <Value>3</Value>
</Enumeration>
<IntReg Name="Reg"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
)";
const char* const kVariables =
    "<pVariable Name=\"A\">A</pVariable><pVariable Name=\"L\">Lim</pVariable>"
    "<pVariable Name=\"M\">Mode</pVariable><pVariable Name=\"R\">Reg</pVariable>";

struct FormulaCase {
    const char* extra;  // Constant and Expression elements
    const char* formula;
    double expected;
};

std::string Knife(const char* kind, const FormulaCase& c) {
    return std::string(kInputs) + "<" + kind + " Name=\"K\">" + kVariables + c.extra + "<Formula>" +
           c.formula + "</Formula></" + kind + ">";
}

TEST(IntSwissKnife, VariablesConstantsExpressionsAndMembers) {
    const FormulaCase cases[] = {
        {"", "A*2+1", 15},
        {"", "L.Min + L.Max", 110},
        {"", "L.Inc", 5},
        {"", "L.Value - L", 0},
        {"", "(M = M.Entry.Continuous) ? 1 : 0", 1},
        {"", "M.Entry.Off + M.Entry.Continuous", 3},
        {"", "(R >> 4) &amp; 0xF", 0xA},
        {"", "A / 2", 3},
        {"<Constant Name=\"K5\">5</Constant>", "A*K5", 35},
        {"<Expression Name=\"E\">A+1</Expression>", "E*E", 64},
        {"<Expression Name=\"E1\">A+1</Expression><Expression Name=\"E2\">E1*2</Expression>", "E2 - E1", 8},
        // A name the node declares wins over the language's constants, an Expression or a Constant
        // over a pVariable of the same name.
        {"<Constant Name=\"PI\">3</Constant>", "PI*2", 6},
        {"<pVariable Name=\"E\">A</pVariable>", "E+1", 8},
        {"<Expression Name=\"A\">1+1</Expression>", "A*10", 20},
        {"<Constant Name=\"L\">4</Constant>", "L+1", 5},
        // A variable named like a function is the variable where no '(' follows it.
        {"<pVariable Name=\"EXP\">A</pVariable>", "( EXP = 1 ) ? 0 : 1", 1},
        // A Boolean variable counts as its integer value.
        {"<pVariable Name=\"F\">Flag</pVariable>", "F*10 + A", 17},
        {"", "PI*10", 30},
        // A Constant beyond the integers is held at the end of their range.
        {"<Constant Name=\"C\">3e20</Constant>", "C = 9223372036854775807", 1},
        {"<Constant Name=\"C\">-3e20</Constant>", "C &lt; -9223372036854775807", 1},
    };
    for (const FormulaCase& c : cases) {
        SCOPED_TRACE(c.formula);
        Device dev(Knife("IntSwissKnife", c));
        dev.port.Put32(0, 0xAB);
        EXPECT_EQ(dev.Get<IInteger>("K").GetValue(), static_cast<int64_t>(c.expected));
    }
}

TEST(SwissKnife, FloatFormulasSeeTheSameVariables) {
    const FormulaCase cases[] = {
        {"", "A/2", 3.5},
        {"", "L.Max/8", 12.5},
        {"<Constant Name=\"HALF\">0.5</Constant>", "M.Entry.Continuous * HALF", 1.5},
        {"<Expression Name=\"SQ\">A*A</Expression>", "SQRT(SQ)", 7.0},
        {"", "R + 0.25", 171.25},
        // Products beyond the 64-bit integers stay exact in a float formula.
        {"<pVariable Name=\"BIG\">Big</pVariable>", "BIG*BIG/1000", 1.6e16},
    };
    for (const FormulaCase& c : cases) {
        SCOPED_TRACE(c.formula);
        Device dev(Knife("SwissKnife", c));
        dev.port.Put32(0, 0xAB);
        EXPECT_DOUBLE_EQ(dev.Get<IFloat>("K").GetValue(), c.expected);
    }
}

TEST(SwissKnife, ResultFollowsItsVariablesAndIsReadOnly) {
    Device dev(Knife("IntSwissKnife", {"", "A + R", 0}));
    auto& knife = dev.Get<IInteger>("K");
    dev.port.Put32(0, 100);
    EXPECT_EQ(knife.GetValue(), 107);
    dev.Get<IInteger>("A").SetValue(8);
    EXPECT_EQ(knife.GetValue(), 108);
    dev.Get<IInteger>("Reg").SetValue(200);
    EXPECT_EQ(knife.GetValue(), 208);
    EXPECT_EQ(dev.Node("K").GetAccessMode(), RO);
    EXPECT_THAT(Raised<GenICam::AccessException>([&] { knife.SetValue(1); }), HasSubstr("'K.SetValue()'"));
}

TEST(SwissKnife, EvaluationErrorsNameTheNodeAndOperation) {
    Device dev(R"(
<Integer Name="A"><Value>4</Value></Integer>
<Integer Name="B"><Value>0</Value></Integer>
<IntSwissKnife Name="K"><pVariable Name="A">A</pVariable><pVariable Name="B">B</pVariable><Formula>A / B</Formula></IntSwissKnife>)");
    EXPECT_THAT(
        Raised<GenICam::RuntimeException>([&] { dev.Get<IInteger>("K").GetValue(); }),
        HasSubstr("Division by zero : RuntimeException thrown in node 'K' while calling 'K.GetValue()'"));
}

// A converter between a 16-bit register and the feature, written as real descriptions do:
// FormulaTo sees the feature value as FROM, FormulaFrom the register value as TO.
const char* const kConverters = R"(
<IntReg Name="Raw"><Address>0</Address><Length>2</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
<Integer Name="Scale"><Value>10</Value></Integer>
<Converter Name="Exposure">
  <pVariable Name="SCALE">Scale</pVariable>
  <FormulaTo>FROM*SCALE</FormulaTo><FormulaFrom>TO/SCALE</FormulaFrom>
  <pValue>Raw</pValue><Slope>Increasing</Slope>
</Converter>
<IntConverter Name="Quarter">
  <FormulaTo>FROM*4</FormulaTo><FormulaFrom>TO/4</FormulaFrom><pValue>Raw</pValue>
</IntConverter>
)";

TEST(Converter, ConvertsInBothDirections) {
    Device dev(kConverters);
    dev.port.Put32(0, 250);
    auto& exposure = dev.Get<IFloat>("Exposure");
    auto& quarter = dev.Get<IInteger>("Quarter");
    EXPECT_DOUBLE_EQ(exposure.GetValue(), 25.0);
    EXPECT_EQ(quarter.GetValue(), 62);

    exposure.SetValue(30.5);
    EXPECT_EQ(dev.port.Get32(0), 305u);
    EXPECT_DOUBLE_EQ(exposure.GetValue(), 30.5);
    EXPECT_EQ(quarter.GetValue(), 76);

    quarter.SetValue(100);
    EXPECT_EQ(dev.port.Get32(0), 400u);
    EXPECT_DOUBLE_EQ(exposure.GetValue(), 40.0);

    dev.Get<IInteger>("Scale").SetValue(20);
    EXPECT_DOUBLE_EQ(exposure.GetValue(), 20.0);
    EXPECT_EQ(dev.Node("Exposure").GetAccessMode(), RW);
}

struct SlopeCase {
    const char* slope;
    const char* to;
    const char* from;
    double min;
    double max;
};

TEST(Converter, MinAndMaxComeFromTheRegisterRangeAndTheSlope) {
    const SlopeCase cases[] = {
        {"Increasing", "FROM*10", "TO/10", 0.0, 6553.5},
        {"Automatic", "FROM*10", "TO/10", 0.0, 6553.5},
        {"Decreasing", "(100-FROM)*10", "100-TO/10", -6453.5, 100.0},
        {"Automatic", "(100-FROM)*10", "100-TO/10", -6453.5, 100.0},
        {"Varying", "(100-FROM)*10", "100-TO/10", -6453.5, 100.0},
    };
    for (const SlopeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slope << " " << c.from);
        Device dev(
            std::string(
                R"(<IntReg Name="Raw"><Address>0</Address><Length>2</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
<Converter Name="C"><FormulaTo>)") +
            c.to + "</FormulaTo><FormulaFrom>" + c.from + "</FormulaFrom><pValue>Raw</pValue><Slope>" +
            c.slope + "</Slope></Converter>");
        auto& conv = dev.Get<IFloat>("C");
        EXPECT_DOUBLE_EQ(conv.GetMin(), c.min);
        EXPECT_DOUBLE_EQ(conv.GetMax(), c.max);
        // Verification uses these limits.
        EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { conv.SetValue(c.max + 1); }),
                    HasSubstr("'C.SetValue()'"));
        EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { conv.SetValue(c.min - 1); }),
                    HasSubstr("'C.SetValue()'"));
        EXPECT_EQ(dev.port.writes, 0);
    }
}

TEST(Converter, IntConverterRangeFollowsItsInteger) {
    Device dev(R"(
<Integer Name="Raw"><Value>40</Value><Min>8</Min><Max>400</Max></Integer>
<IntConverter Name="C"><FormulaTo>FROM*4</FormulaTo><FormulaFrom>TO/4</FormulaFrom><pValue>Raw</pValue><Slope>Increasing</Slope></IntConverter>)");
    auto& conv = dev.Get<IInteger>("C");
    EXPECT_EQ(conv.GetValue(), 10);
    EXPECT_EQ(conv.GetMin(), 2);
    EXPECT_EQ(conv.GetMax(), 100);
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { conv.SetValue(101); }),
                HasSubstr("Value 101 must be smaller than or equal to Max 100"));
    conv.SetValue(3);
    EXPECT_EQ(dev.Get<IInteger>("Raw").GetValue(), 12);
}

// A description may declare a slope its formulas contradict; over an integer of the whole range the
// ends then lie at the far side of the integers, and are held there rather than overflowing.
TEST(Converter, IntConverterWithAContradictedSlopeHoldsItsEnds) {
    Device dev(R"(
<Integer Name="Raw"><Value>40</Value></Integer>
<IntConverter Name="C"><FormulaTo>FROM</FormulaTo><FormulaFrom>TO</FormulaFrom><pValue>Raw</pValue><Slope>Decreasing</Slope></IntConverter>)");
    auto& conv = dev.Get<IInteger>("C");
    EXPECT_EQ(conv.GetValue(), 40);
    EXPECT_EQ(conv.GetMin(), INT64_MAX);
    EXPECT_EQ(conv.GetMax(), INT64_MIN);
}

}  // namespace
