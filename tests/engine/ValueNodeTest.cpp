// Integer and Float with an index, Boolean, Command and String.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "EngineTestSupport.h"

using namespace GenApi;
using LxTest::Device;
using LxTest::Raised;
using ::testing::HasSubstr;

namespace {

const char* const kIndexed = R"(
<Integer Name="Sel"><Value>0</Value></Integer>
<IntReg Name="Third"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
<FloatReg Name="ThirdF"><Address>8</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></FloatReg>
<Integer Name="Picked">
  <pIndex>Sel</pIndex>
  <ValueIndexed Index="0">10</ValueIndexed>
  <ValueIndexed Index="1">20</ValueIndexed>
  <pValueIndexed Index="2">Third</pValueIndexed>
  <ValueDefault>99</ValueDefault>
</Integer>
<Float Name="PickedF">
  <pIndex>Sel</pIndex>
  <ValueIndexed Index="0">0.5</ValueIndexed>
  <ValueIndexed Index="1">1.5</ValueIndexed>
  <pValueIndexed Index="2">ThirdF</pValueIndexed>
  <ValueDefault>-1.25</ValueDefault>
</Float>
<Integer Name="NoDefault"><pIndex>Sel</pIndex><ValueIndexed Index="0">1</ValueIndexed></Integer>
)";

// The names of the nodes whose change callbacks fired, in order.
struct Notified {
    void On(INode* node) { names.push_back(node->GetName().c_str()); }
    std::vector<std::string> names;
};

struct IndexCase {
    int64_t index;
    int64_t value;
    double floatValue;
};

TEST(IndexedValue, IndexChoosesTheValueOrTheDefault) {
    const IndexCase cases[] = {{0, 10, 0.5}, {1, 20, 1.5}, {2, 333, 2.75}, {3, 99, -1.25}, {-1, 99, -1.25}};
    Device dev(kIndexed);
    dev.port.Put32(0, 333);
    float f = 2.75f;
    std::memcpy(dev.port.memory.data() + 8, &f, 4);
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.index);
        dev.Get<IInteger>("Sel").SetValue(c.index);
        EXPECT_EQ(dev.Get<IInteger>("Picked").GetValue(), c.value);
        EXPECT_DOUBLE_EQ(dev.Get<IFloat>("PickedF").GetValue(), c.floatValue);
    }
}

TEST(IndexedValue, WritesGoToTheChosenNodeOnly) {
    Device dev(kIndexed);
    auto& picked = dev.Get<IInteger>("Picked");
    dev.Get<IInteger>("Sel").SetValue(2);
    EXPECT_EQ(dev.Node("Picked").GetAccessMode(), RW);
    picked.SetValue(55);
    EXPECT_EQ(dev.port.Get32(0), 55u);
    dev.Get<IInteger>("Sel").SetValue(0);
    EXPECT_EQ(picked.GetValue(), 10);
    EXPECT_FALSE(IsWritable(dev.Node("Picked").GetAccessMode()));
    Raised<GenICam::GenericException>([&] { picked.SetValue(11); });
    EXPECT_EQ(picked.GetValue(), 10);
}

TEST(IndexedValue, ChangeOfTheChosenNodeReachesTheIndexedNode) {
    struct Case {
        const char* target;
        const char* indexed;
    };
    for (Case c : {Case{"Third", "Picked"}, Case{"ThirdF", "PickedF"}}) {
        SCOPED_TRACE(c.indexed);
        Device dev(kIndexed);
        dev.Get<IInteger>("Sel").SetValue(2);
        auto& indexed = dev.Get<IValue>(c.indexed);
        EXPECT_EQ(indexed.ToString(), "0");
        Notified notified;
        Register(&dev.Node(c.indexed), notified, &Notified::On);
        dev.Get<IValue>(c.target).FromString("12");
        EXPECT_THAT(notified.names, ::testing::ElementsAre(c.indexed));
        EXPECT_EQ(indexed.ToString(), "12");
        // The device changes the register behind the chosen node.
        dev.port.memory.assign(dev.port.memory.size(), 0);
        dev.Node(c.target).InvalidateNode();
        EXPECT_EQ(indexed.ToString(), "0");
    }
}

TEST(IndexedValue, MissingIndexWithoutDefaultRaises) {
    Device dev(kIndexed);
    dev.Get<IInteger>("Sel").SetValue(4);
    EXPECT_THAT(Raised<GenICam::GenericException>([&] { dev.Get<IInteger>("NoDefault").GetValue(); }),
                HasSubstr("'NoDefault'"));
}

TEST(ValueCopy, WritesReachTheValueAndEveryCopyReadsComeFromTheValue) {
    Device dev(R"(
<IntReg Name="R1"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
<IntReg Name="R2"><Address>4</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
<IntReg Name="R3"><Address>8</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
<Integer Name="Both"><pValue>R1</pValue><pValueCopy>R2</pValueCopy><pValueCopy>R3</pValueCopy></Integer>
<FloatReg Name="F1"><Address>16</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></FloatReg>
<FloatReg Name="F2"><Address>20</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></FloatReg>
<Float Name="BothF"><pValue>F1</pValue><pValueCopy>F2</pValueCopy></Float>)");
    struct Case {
        const char* node;
        std::vector<const char*> targets;
    };
    for (const Case& c : {Case{"Both", {"R1", "R2", "R3"}}, Case{"BothF", {"F1", "F2"}}}) {
        SCOPED_TRACE(c.node);
        auto& value = dev.Get<IValue>(c.node);
        value.FromString("7");
        for (const char* target : c.targets)
            EXPECT_EQ(dev.Get<IValue>(target).ToString(), "7") << target;
        dev.Get<IValue>(c.targets[1]).FromString("9");
        EXPECT_EQ(value.ToString(), "7");
    }
}

TEST(Float, OverAnIntegerRoundsToTheNearestAndRefusesWhatDoesNotFit) {
    struct Case {
        double value;
        int64_t written;  // ignored when refused
        bool refused;
    };
    const Case cases[] = {{2.4, 2, false},   {2.5, 3, false}, {-2.5, -3, false},
                          {-2.6, -3, false}, {1e19, 0, true}, {std::nan(""), 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Device dev(R"(
<IntReg Name="R"><Address>0</Address><Length>8</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Signed</Sign></IntReg>
<Float Name="F"><pValue>R</pValue></Float>)");
        dev.port.Put32(0, 77);
        auto& f = dev.Get<IFloat>("F");
        if (c.refused) {
            // Without verification the range check does not stop it: the conversion must.
            Raised<GenICam::OutOfRangeException>([&] { f.SetValue(c.value, false); });
            EXPECT_EQ(dev.Get<IInteger>("R").GetValue(), 77);
        } else {
            f.SetValue(c.value);
            EXPECT_EQ(dev.Get<IInteger>("R").GetValue(), c.written);
        }
    }
}

struct BooleanCase {
    uint32_t raw;
    bool value;  // ignored when invalid
    bool invalid;
};

// An integer over a floating point value: beyond the range it is held at the ends, but a
// value that is no number at all has no integer.
TEST(Integer, OverAFloatWithoutAnIntegerRaises) {
    struct FloatCase {
        const char* value;
        int64_t integer;
        bool hasInteger;
    };
    const FloatCase cases[] = {
        {"2.9", 2, true},  {"-2.9", -2, true}, {"1e30", INT64_MAX, true}, {"-1e30", INT64_MIN, true},
        {"nan", 0, false}, {"inf", 0, false},  {"-inf", 0, false},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.value);
        Device dev(std::string("<Float Name=\"F\"><Value>") + c.value +
                   "</Value></Float><Integer Name=\"I\"><pValue>F</pValue></Integer>" +
                   LxTest::Reg("FloatReg", "FR", 0, 8) + "<Integer Name=\"J\"><pValue>FR</pValue></Integer>");
        double raw = std::strtod(c.value, nullptr);
        std::memcpy(dev.port.memory.data(), &raw, 8);
        for (const char* name : {"I", "J"}) {
            SCOPED_TRACE(name);
            auto& integer = dev.Get<IInteger>(name);
            if (c.hasInteger)
                EXPECT_EQ(integer.GetValue(), c.integer);
            else
                EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { integer.GetValue(); }),
                            HasSubstr(name[0] == 'I' ? "'F'" : "'FR'"));
        }
    }
}

TEST(Boolean, OnAndOffValues) {
    const BooleanCase cases[] = {{5, true, false}, {2, false, false}, {0, false, true}, {1, false, true}};
    const char* body = R"(
<IntReg Name="Reg"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
<Boolean Name="Flag"><pValue>Reg</pValue><OnValue>5</OnValue><OffValue>2</OffValue></Boolean>)";
    for (const BooleanCase& c : cases) {
        SCOPED_TRACE(c.raw);
        Device dev(body);
        dev.port.Put32(0, c.raw);
        auto& flag = dev.Get<IBoolean>("Flag");
        if (c.invalid)
            EXPECT_THAT(Raised<GenICam::GenericException>([&] { flag.GetValue(); }), HasSubstr("'Flag'"));
        else
            EXPECT_EQ(flag.GetValue(), c.value);
    }
    Device dev(body);
    auto& flag = dev.Get<IBoolean>("Flag");
    flag.SetValue(true);
    EXPECT_EQ(dev.port.Get32(0), 5u);
    flag.SetValue(false);
    EXPECT_EQ(dev.port.Get32(0), 2u);
}

TEST(Boolean, DefaultsToOneAndZero) {
    Device dev(
        R"(<IntReg Name="Reg"><Address>0</Address><Length>1</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
<Boolean Name="Flag"><pValue>Reg</pValue></Boolean>)");
    dev.Get<IBoolean>("Flag").SetValue(true);
    EXPECT_EQ(dev.port.memory[0], 1);
}

TEST(EnumEntry, ValueNumericValueSymbolicAndSelfClearing) {
    Device dev(R"(
<Enumeration Name="Mode">
  <EnumEntry Name="Off"><Value>0</Value></EnumEntry>
  <EnumEntry Name="Once"><Value>2</Value><IsSelfClearing>Yes</IsSelfClearing></EnumEntry>
  <EnumEntry Name="Slow"><Value>-3</Value><NumericValue>0.5</NumericValue><IsSelfClearing>No</IsSelfClearing></EnumEntry>
  <Value>0</Value>
</Enumeration>)");
    struct EntryCase {
        const char* symbolic;
        int64_t value;
        double numericValue;
        bool selfClearing;
    };
    const EntryCase cases[] = {{"Off", 0, 0.0, false}, {"Once", 2, 2.0, true}, {"Slow", -3, 0.5, false}};
    auto& mode = dev.Get<IEnumeration>("Mode");
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.symbolic);
        IEnumEntry* entry = mode.GetEntryByName(c.symbolic);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetSymbolic(), c.symbolic);
        EXPECT_EQ(entry->GetValue(), c.value);
        EXPECT_DOUBLE_EQ(entry->GetNumericValue(), c.numericValue);
        EXPECT_EQ(entry->IsSelfClearing(), c.selfClearing);
        EXPECT_EQ(mode.GetEntry(c.value), entry);
    }
}

const char* const kCommands = R"(
<IntReg Name="CmdReg"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
<Integer Name="Code"><Value>0x55</Value></Integer>
<Command Name="Start"><pValue>CmdReg</pValue><CommandValue>7</CommandValue></Command>
<Command Name="Reset"><pValue>CmdReg</pValue><pCommandValue>Code</pCommandValue></Command>
<IntReg Name="WoReg"><Address>4</Address><Length>4</Length><AccessMode>WO</AccessMode><pPort>Device</pPort></IntReg>
<Command Name="Fire"><pValue>WoReg</pValue><CommandValue>1</CommandValue></Command>
<Command Name="Soft"><Value>0</Value><CommandValue>1</CommandValue></Command>
<IntReg Name="Status"><pInvalidator>Start</pInvalidator><pInvalidator>Reset</pInvalidator><pInvalidator>Soft</pInvalidator>
  <Address>8</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort></IntReg>
)";

TEST(Command, ExecuteWritesTheCommandValueAndIsDoneAsksTheDevice) {
    struct CommandCase {
        const char* node;
        uint32_t value;
    };
    for (CommandCase c : {CommandCase{"Start", 7}, CommandCase{"Reset", 0x55}}) {
        SCOPED_TRACE(c.node);
        Device dev(kCommands);
        auto& command = dev.Get<ICommand>(c.node);
        command.Execute();
        EXPECT_EQ(dev.port.Get32(0), c.value);
        int reads = dev.port.reads;
        EXPECT_FALSE(command.IsDone());
        EXPECT_FALSE(command.IsDone());
        // Every IsDone asks the device, whatever was cached by the write.
        EXPECT_EQ(dev.port.reads, reads + 2);
        // Completion, once seen, reaches the command's dependents: the status is read anew.
        Notified notified;
        for (const char* name : {c.node, "Status"})
            Register(&dev.Node(name), notified, &Notified::On);
        EXPECT_EQ(dev.Get<IInteger>("Status").GetValue(), 0);
        dev.port.Put32(8, 3);
        EXPECT_FALSE(command.IsDone());
        EXPECT_TRUE(notified.names.empty());
        dev.port.Put32(0, 0);  // the device finished
        EXPECT_TRUE(command.IsDone());
        EXPECT_THAT(notified.names, ::testing::UnorderedElementsAre(c.node, "Status"));
        EXPECT_EQ(dev.Get<IInteger>("Status").GetValue(), 3);
    }
}

TEST(Command, WriteOnlyCommandIsDoneAfterExecute) {
    Device dev(kCommands);
    auto& fire = dev.Get<ICommand>("Fire");
    fire.Execute();
    EXPECT_EQ(dev.port.Get32(4), 1u);
    EXPECT_TRUE(fire.IsDone());
}

TEST(Command, WithAConstantValueNotifiesItsDependentsOnExecute) {
    Device dev(kCommands);
    auto& soft = dev.Get<ICommand>("Soft");
    Notified notified;
    for (const char* name : {"Soft", "Status", "Start"})
        Register(&dev.Node(name), notified, &Notified::On);
    EXPECT_EQ(dev.Get<IInteger>("Status").GetValue(), 0);
    dev.port.Put32(8, 4);
    soft.Execute();
    EXPECT_THAT(notified.names, ::testing::UnorderedElementsAre("Soft", "Status"));
    EXPECT_EQ(dev.Get<IInteger>("Status").GetValue(), 4);
    EXPECT_TRUE(soft.IsDone());
    EXPECT_EQ(dev.port.writes, 0);
}

TEST(StringNode, OwnValueOrReferenceToAStringReg) {
    Device dev(R"(
<String Name="Own"><Value>abc</Value></String>
<StringReg Name="Reg"><Address>0x10</Address><Length>6</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></StringReg>
<String Name="Alias"><pValue>Reg</pValue></String>)");
    auto& own = dev.Get<IString>("Own");
    EXPECT_EQ(own.GetValue(), "abc");
    own.SetValue("defg");
    EXPECT_EQ(own.GetValue(), "defg");
    EXPECT_EQ(dev.port.writes, 0);

    auto& alias = dev.Get<IString>("Alias");
    std::memcpy(dev.port.memory.data() + 0x10, "cam1", 5);
    EXPECT_EQ(alias.GetValue(), "cam1");
    EXPECT_EQ(alias.GetMaxLength(), 6);
    alias.SetValue("xyz");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dev.port.memory.data() + 0x10)), "xyz");
    EXPECT_EQ(dev.Get<IString>("Reg").GetValue(), "xyz");
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { alias.SetValue("1234567"); }),
                HasSubstr("thrown in node '"));
}

}  // namespace
