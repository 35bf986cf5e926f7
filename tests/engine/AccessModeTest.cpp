// Access modes: the register's, the port's, imposed ones, and the pIs... references.
#include <functional>

#include "EngineTestSupport.h"

using namespace GenApi;
using LxTest::Device;
using LxTest::Raised;
using LxTest::Reg;
using ::testing::HasSubstr;

namespace {

struct ModeCase {
    const char* registerMode;
    EAccessMode portMode;
    const char* imposed;  // empty: none
    EAccessMode expected;
};

TEST(AccessMode, RegisterPortAndImposedModesCombine) {
    const ModeCase cases[] = {
        {"RW", RW, "", RW},   {"RO", RW, "", RO},   {"WO", RW, "", WO},   {"RW", RO, "", RO},
        {"RW", WO, "", WO},   {"WO", RO, "", NA},   {"RO", WO, "", NA},   {"RW", NA, "", NA},
        {"RW", NI, "", NI},   {"RW", RW, "RO", RO}, {"RW", RW, "WO", WO}, {"RO", RW, "RO", RO},
        {"RO", RW, "WO", NA}, {"RW", RO, "WO", NA}, {"RO", RW, "RW", RO},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "register " << c.registerMode << ", port " << c.portMode
                                        << ", imposed '" << c.imposed << "'");
        std::string imposed =
            *c.imposed ? std::string("<ImposedAccessMode>") + c.imposed + "</ImposedAccessMode>" : "";
        Device dev(Reg("IntReg", "R", 0, 4, imposed, c.registerMode) +
                   "<Integer Name=\"Alias\"><pValue>R</pValue></Integer>");
        dev.port.accessMode = c.portMode;
        dev.ref._InvalidateNodes();
        EXPECT_EQ(dev.Node("R").GetAccessMode(), c.expected);
        // A node that refers to the register has its access mode.
        EXPECT_EQ(dev.Node("Alias").GetAccessMode(), c.expected);
    }
}

TEST(AccessMode, UnconnectedPortMakesRegistersUnavailable) {
    CNodeMapRef ref;
    ref._LoadXMLFromString(LxTest::Describe(Reg("IntReg", "R", 0, 4)));
    EXPECT_FALSE(IsAvailable(ref._GetNode("R")->GetAccessMode()));
    EXPECT_THAT(
        Raised<GenICam::AccessException>([&] { dynamic_cast<IInteger*>(ref._GetNode("R"))->GetValue(); }),
        HasSubstr("'R'"));
    // Connecting forgets what was found before, and so does connecting another port.
    LxTest::MemoryPort first, second;
    first.Put32(0, 1);
    second.Put32(0, 2);
    auto& r = *dynamic_cast<IInteger*>(ref._GetNode("R"));
    ASSERT_TRUE(ref._Connect(&first));
    EXPECT_EQ(ref._GetNode("R")->GetAccessMode(), RW);
    EXPECT_EQ(r.GetValue(), 1);
    ASSERT_TRUE(ref._Connect(&second));
    EXPECT_EQ(r.GetValue(), 2);
}

TEST(AccessMode, ConnectingWithoutAPortNameNeedsDeviceOrTheOnlyPort) {
    struct Case {
        const char* ports;
        bool connects;
    };
    const Case cases[] = {
        {"<Port Name=\"Device\"/><Port Name=\"Other\"/>", true},
        {"<Port Name=\"Only\"/>", true},
        {"<Port Name=\"First\"/><Port Name=\"Second\"/>", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ports);
        CNodeMapRef ref;
        ref._LoadXMLFromString(
            "<RegisterDescription ModelName=\"Test\" VendorName=\"Lx\" StandardNameSpace=\"None\" "
            "SchemaMajorVersion=\"1\" SchemaMinorVersion=\"1\" SchemaSubMinorVersion=\"0\" "
            "xmlns=\"http://www.genicam.org/GenApi/Version_1_1\"><Category Name=\"Root\"/>" +
            std::string(c.ports) + "</RegisterDescription>");
        LxTest::MemoryPort port;
        EXPECT_EQ(ref._Connect(&port), c.connects);
    }
}

struct ConditionCase {
    const char* elements;
    const char* registerMode;
    EAccessMode expected;
};

TEST(AccessMode, ImplementedAvailableAndLockedReferences) {
    const char* flags = R"(
<Integer Name="Zero"><Value>0</Value></Integer>
<Integer Name="One"><Value>1</Value></Integer>)";
    const ConditionCase cases[] = {
        {"<pIsImplemented>Zero</pIsImplemented>", "RW", NI},
        {"<pIsImplemented>One</pIsImplemented>", "RW", RW},
        {"<pIsAvailable>Zero</pIsAvailable>", "RW", NA},
        {"<pIsAvailable>One</pIsAvailable>", "RO", RO},
        {"<pIsLocked>One</pIsLocked>", "RW", RO},
        {"<pIsLocked>Zero</pIsLocked>", "RW", RW},
        {"<pIsLocked>One</pIsLocked>", "RO", RO},
        {"<pIsLocked>One</pIsLocked>", "WO", NA},
        {"<pIsLocked>Zero</pIsLocked>", "WO", WO},
        {"<pIsImplemented>Zero</pIsImplemented><pIsAvailable>Zero</pIsAvailable>", "RW", NI},
        {"<pIsAvailable>Zero</pIsAvailable><pIsLocked>One</pIsLocked>", "RW", NA},
        {"<pIsImplemented>One</pIsImplemented><pIsAvailable>One</pIsAvailable><pIsLocked>Zero</pIsLocked>",
         "RW", RW},
    };
    for (const ConditionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.elements << " on " << c.registerMode);
        Device dev(std::string(flags) + Reg("IntReg", "R", 0, 4, c.elements, c.registerMode));
        EXPECT_EQ(dev.Node("R").GetAccessMode(), c.expected);
    }
}

TEST(AccessMode, FollowsChangesOfTheConditionNodes) {
    Device dev(R"(
<Integer Name="Avail"><Value>1</Value></Integer>
<IntReg Name="Lock"><Address>0x10</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
<IntReg Name="R"><pIsAvailable>Avail</pIsAvailable><pIsLocked>Lock</pIsLocked>
  <Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
<Integer Name="W"><pValue>R</pValue></Integer>)");
    INode& reg = dev.Node("R");
    EXPECT_EQ(reg.GetAccessMode(), RW);
    dev.Get<IInteger>("Avail").SetValue(0);
    EXPECT_EQ(reg.GetAccessMode(), NA);
    EXPECT_EQ(dev.Node("W").GetAccessMode(), NA);
    dev.Get<IInteger>("Avail").SetValue(1);
    EXPECT_EQ(reg.GetAccessMode(), RW);
    dev.Get<IInteger>("Lock").SetValue(1);
    EXPECT_EQ(reg.GetAccessMode(), RO);
    EXPECT_EQ(dev.Node("W").GetAccessMode(), RO);
    EXPECT_THAT(Raised<GenICam::AccessException>([&] { dev.Get<IInteger>("W").SetValue(5); }),
                HasSubstr("thrown in node 'W' while calling 'W.SetValue()'"));
    dev.Get<IInteger>("Lock").SetValue(0);
    EXPECT_EQ(reg.GetAccessMode(), RW);
}

TEST(AccessMode, ConditionReadFromAnUncachedRegisterIsAskedEachTime) {
    Device dev(R"(
<IntReg Name="Enabled"><Address>0x10</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort><Cachable>NoCache</Cachable></IntReg>
<IntReg Name="R"><pIsAvailable>Enabled</pIsAvailable><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
<Integer Name="W"><pValue>R</pValue></Integer>)");
    dev.port.Put32(0x10, 1);
    EXPECT_EQ(dev.Node("R").GetAccessMode(), RW);
    EXPECT_EQ(dev.Node("W").GetAccessMode(), RW);
    dev.port.Put32(0x10, 0);  // the device withdrew the feature
    EXPECT_EQ(dev.Node("R").GetAccessMode(), NA);
    EXPECT_EQ(dev.Node("W").GetAccessMode(), NA);
    EXPECT_EQ(dev.Node("R").IsAccessModeCacheable(), No);
}

// Every value kind on a register that forbids the access.
const char* const kGuarded = R"(
<IntReg Name="IntRO"><Address>0</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort></IntReg>
<IntReg Name="IntWO"><Address>4</Address><Length>4</Length><AccessMode>WO</AccessMode><pPort>Device</pPort></IntReg>
<FloatReg Name="FloatRO"><Address>8</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort></FloatReg>
<FloatReg Name="FloatWO"><Address>12</Address><Length>4</Length><AccessMode>WO</AccessMode><pPort>Device</pPort></FloatReg>
<StringReg Name="TextRO"><Address>16</Address><Length>8</Length><AccessMode>RO</AccessMode><pPort>Device</pPort></StringReg>
<StringReg Name="TextWO"><Address>24</Address><Length>8</Length><AccessMode>WO</AccessMode><pPort>Device</pPort></StringReg>
<Register Name="BlobRO"><Address>32</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort></Register>
<Register Name="BlobWO"><Address>36</Address><Length>4</Length><AccessMode>WO</AccessMode><pPort>Device</pPort></Register>
<Boolean Name="FlagRO"><pValue>IntRO</pValue></Boolean>
<Boolean Name="FlagWO"><pValue>IntWO</pValue></Boolean>
<Enumeration Name="ModeRO"><EnumEntry Name="Off"><Value>0</Value></EnumEntry><pValue>IntRO</pValue></Enumeration>
<Enumeration Name="ModeWO"><EnumEntry Name="Off"><Value>0</Value></EnumEntry><pValue>IntWO</pValue></Enumeration>
<Command Name="GoRO"><pValue>IntRO</pValue><CommandValue>1</CommandValue></Command>
<Integer Name="Hidden"><pIsImplemented>Zero</pIsImplemented><Value>3</Value></Integer>
<Integer Name="Zero"><Value>0</Value></Integer>
)";

struct DeniedCase {
    const char* node;
    const char* operation;
    std::function<void(Device&)> call;
};

TEST(AccessMode, DeniedAccessRaisesAccessExceptionNamingNodeAndOperation) {
    const DeniedCase cases[] = {
        {"IntRO", "SetValue", [](Device& d) { d.Get<IInteger>("IntRO").SetValue(1); }},
        {"IntRO", "FromString", [](Device& d) { d.Get<IValue>("IntRO").FromString("1"); }},
        {"IntWO", "GetValue", [](Device& d) { d.Get<IInteger>("IntWO").GetValue(); }},
        {"IntWO", "ToString", [](Device& d) { d.Get<IValue>("IntWO").ToString(); }},
        {"FloatRO", "SetValue", [](Device& d) { d.Get<IFloat>("FloatRO").SetValue(1.0); }},
        {"FloatWO", "GetValue", [](Device& d) { d.Get<IFloat>("FloatWO").GetValue(); }},
        {"TextRO", "SetValue", [](Device& d) { d.Get<IString>("TextRO").SetValue("a"); }},
        {"TextWO", "GetValue", [](Device& d) { d.Get<IString>("TextWO").GetValue(); }},
        {"BlobRO", "Set",
         [](Device& d) {
             uint8_t b[4] = {};
             d.Get<IRegister>("BlobRO").Set(b, 4);
         }},
        {"BlobWO", "Get",
         [](Device& d) {
             uint8_t b[4] = {};
             d.Get<IRegister>("BlobWO").Get(b, 4);
         }},
        {"FlagRO", "SetValue", [](Device& d) { d.Get<IBoolean>("FlagRO").SetValue(true); }},
        {"FlagWO", "GetValue", [](Device& d) { d.Get<IBoolean>("FlagWO").GetValue(); }},
        {"ModeRO", "SetIntValue", [](Device& d) { d.Get<IEnumeration>("ModeRO").SetIntValue(0); }},
        {"ModeRO", "FromString", [](Device& d) { d.Get<IValue>("ModeRO").FromString("Off"); }},
        {"ModeWO", "GetIntValue", [](Device& d) { d.Get<IEnumeration>("ModeWO").GetIntValue(); }},
        {"GoRO", "Execute", [](Device& d) { d.Get<ICommand>("GoRO").Execute(); }},
        {"Hidden", "GetValue", [](Device& d) { d.Get<IInteger>("Hidden").GetValue(); }},
        {"Hidden", "SetValue", [](Device& d) { d.Get<IInteger>("Hidden").SetValue(1); }},
    };
    for (const DeniedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.node << "." << c.operation);
        Device dev(kGuarded);
        std::string text = Raised<GenICam::AccessException>([&] { c.call(dev); });
        EXPECT_THAT(text, HasSubstr(std::string("AccessException thrown in node '") + c.node +
                                    "' while calling '" + c.node + "." + c.operation + "()'"));
        EXPECT_EQ(dev.port.writes, 0);
        EXPECT_EQ(dev.port.reads, 0);
    }
}

}  // namespace
