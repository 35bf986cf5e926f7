// Reading ahead in stacked reads: the rounds, what is kept and for how long, what a failed entry
// or a port without stacked reads does, writes and invalidators within a batch, and the register
// cache policies.
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "QoUtilsLib/Logger.h"

using namespace GenApi;
using LxTest::BasicDevice;
using LxTest::Reg;
using LxTest::StackedMemoryPort;

namespace {

using StackedDevice = BasicDevice<StackedMemoryPort>;

// A: a plain register. F: an integer over B, available when Avail is not 0. Indexed: a register
// whose address comes from Sel. Bits0 and Bits1: two fields of one register. Volatile: a register
// never to be kept; Status: one that A invalidates. Mode: an enumeration whose entries are
// implemented by registers of their own. G: implemented when any of three bits is set; H: when a
// bit or a wide register is.
const std::string kBody =
    Reg("IntReg", "A", 0x10, 4) + Reg("IntReg", "B", 0x14, 4) + Reg("IntReg", "Avail", 0x30, 4) +
    Reg("IntReg", "Sel", 0x20, 4, "<pSelected>Indexed</pSelected>") +
    "<Integer Name=\"F\"><pIsAvailable>Avail</pIsAvailable><pValue>B</pValue></Integer>\n"
    "<IntReg Name=\"Indexed\"><Address>0x100</Address><pIndex Offset=\"4\">Sel</pIndex><Length>4</Length>"
    "<AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>\n"
    "<IntReg Name=\"Far\"><pAddress>A</pAddress><Length>4</Length><AccessMode>RO</AccessMode>"
    "<pPort>Device</pPort></IntReg>\n"
    "<MaskedIntReg Name=\"Bits0\"><Address>0x60</Address><Length>4</Length><AccessMode>RO</AccessMode>"
    "<pPort>Device</pPort><Bit>0</Bit></MaskedIntReg>\n"
    "<MaskedIntReg Name=\"Bits1\"><Address>0x60</Address><Length>4</Length><AccessMode>RO</AccessMode>"
    "<pPort>Device</pPort><Bit>1</Bit></MaskedIntReg>\n" +
    Reg("IntReg", "Volatile", 0x40, 4, "<Cachable>NoCache</Cachable>") +
    Reg("IntReg", "Status", 0x50, 4, "<pInvalidator>A</pInvalidator>", "RO") +
    Reg("IntReg", "Impl1", 0x70, 4, "", "RO") + Reg("IntReg", "Impl2", 0x74, 4, "", "RO") +
    Reg("IntReg", "ModeReg", 0x78, 4) +
    "<Enumeration Name=\"Mode\"><EnumEntry "
    "Name=\"Off\"><pIsImplemented>Impl1</pIsImplemented><Value>0</Value>"
    "</EnumEntry><EnumEntry Name=\"On\"><pIsImplemented>Impl2</pIsImplemented><Value>1</Value></EnumEntry>"
    "<pValue>ModeReg</pValue></Enumeration>\n" +
    Reg("Register", "Blob", 0x1000, 70000, "", "RO") + Reg("IntReg", "Bit1", 0x80, 4, "", "RO") +
    Reg("IntReg", "Bit2", 0x84, 4, "", "RO") + Reg("IntReg", "Bit3", 0x88, 4, "", "RO") +
    Reg("IntReg", "Wide", 0x90, 8, "", "RO") +
    "<IntSwissKnife Name=\"AnyBit\"><pVariable Name=\"A\">Bit1</pVariable><pVariable "
    "Name=\"B\">Bit2</pVariable>"
    "<pVariable Name=\"C\">Bit3</pVariable><Formula>A||B||C</Formula></IntSwissKnife>\n"
    "<Integer Name=\"G\"><pIsImplemented>AnyBit</pIsImplemented><Value>1</Value></Integer>\n"
    "<IntSwissKnife Name=\"BitOrWide\"><pVariable Name=\"A\">Bit1</pVariable><pVariable "
    "Name=\"W\">Wide</pVariable>"
    "<Formula>A||W</Formula></IntSwissKnife>\n"
    "<Integer Name=\"H\"><pIsImplemented>BitOrWide</pIsImplemented><Value>1</Value></Integer>\n";

class Prefetch : public ::testing::Test {
protected:
    Prefetch() : dev(kBody) {
        dev.port.memory.resize(0x20000);
        dev.port.Put32(0x10, 0x200);  // A, also where Far is
        dev.port.Put32(0x14, 7);
        dev.port.Put32(0x30, 1);
        dev.port.Put32(0x20, 2);
        dev.port.Put32(0x108, 99);  // Indexed at Sel 2
        dev.port.Put32(0x200, 55);  // Far
        dev.port.Put32(0x60, 2);
        dev.port.Put32(0x40, 5);
        dev.port.Put32(0x70, 1);
        dev.port.Put32(0x74, 1);
        dev.port.Put32(0x78, 1);
        dev.port.Put32(0x88, 1);
    }

    node_vector Nodes(std::initializer_list<const char*> names) {
        node_vector nodes;
        for (const char* name : names)
            nodes.push_back(&dev.Node(name));
        return nodes;
    }
    int64_t Value(const char* name) { return dev.Get<IInteger>(name).GetValue(); }

    StackedDevice dev;
};

struct RoundCase {
    const char* name;
    std::vector<const char*> nodes;
    EPrefetchMode mode;
    int stackedReads;  // one per round
    size_t entries;
    int readsAfter;  // when the nodes are evaluated
};

class PrefetchRounds : public Prefetch, public ::testing::WithParamInterface<RoundCase> {};

// Registers whose address or availability comes from values read in a round are read in the
// next; each range once, however many nodes read it; only what the evaluation reads.
TEST_P(PrefetchRounds, ReadsWhatTheNodesNeedInRounds) {
    const RoundCase& c = GetParam();
    node_vector nodes;
    for (const char* name : c.nodes)
        nodes.push_back(&dev.Node(name));
    dev.ref._Ptr->Prefetch(nodes, c.mode);
    EXPECT_EQ(dev.port.stackedReads, c.stackedReads);
    EXPECT_EQ(dev.port.stackedEntries, c.entries);
    EXPECT_EQ(dev.port.singleReads, 0);
    // What was read ahead is what evaluating the nodes reads.
    for (INode* node : nodes) {
        if (c.mode == PrefetchValues)
            dynamic_cast<IValue*>(node)->ToString();
        else
            node->GetAccessMode();
    }
    EXPECT_EQ(dev.port.singleReads, c.readsAfter);
}

const RoundCase kRoundCases[] = {
    {"constant_registers_in_one_read", {"A", "B", "Avail"}, PrefetchValues, 1, 3, 0},
    {"availability_then_value", {"F"}, PrefetchValues, 2, 2, 0},
    {"access_modes_only", {"F"}, PrefetchAccessModes, 1, 1, 0},
    {"values_of_writable_nodes_only", {"A", "Far"}, PrefetchWritableValues, 1, 1, 0},
    {"the_index_then_the_register", {"Indexed"}, PrefetchValues, 2, 2, 0},
    {"the_address_then_the_register", {"Far"}, PrefetchValues, 2, 2, 0},
    {"fields_of_one_register_read_once", {"Bits0", "Bits1"}, PrefetchValues, 1, 1, 0},
    {"the_entries_of_an_enumeration", {"Mode"}, PrefetchAccessModes, 1, 2, 0},
    {"an_enumeration_and_its_entries", {"Mode"}, PrefetchValues, 1, 3, 0},
    {"long_registers_are_left_to_evaluation", {"Blob"}, PrefetchValues, 0, 0, 1},
    // A formula goes on past a register put off as if it read 0: the registers it reads then come
    // in the same round, but only single words, which no device leaves unanswered.
    {"a_chain_of_ors_in_one_round", {"G"}, PrefetchAccessModes, 1, 3, 0},
    {"a_wide_register_waits_for_its_turn", {"H"}, PrefetchAccessModes, 2, 2, 0},
    {"all_at_once", {"A", "F", "Indexed", "Far", "Bits0", "Mode"}, PrefetchValues, 2, 10, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, PrefetchRounds, ::testing::ValuesIn(kRoundCases),
                         [](const ::testing::TestParamInfo<RoundCase>& info) { return info.param.name; });

TEST_F(Prefetch, ValuesAreTheDevicesOnes) {
    dev.ref._Ptr->Prefetch(Nodes({"A", "F", "Indexed", "Far", "Bits0", "Bits1", "Mode", "G", "H"}));
    EXPECT_EQ(dev.Node("G").GetAccessMode(), RW);
    EXPECT_EQ(dev.Node("H").GetAccessMode(), NI);
    EXPECT_EQ(Value("A"), 0x200);
    EXPECT_EQ(Value("F"), 7);
    EXPECT_EQ(Value("Indexed"), 99);
    EXPECT_EQ(Value("Far"), 55);
    EXPECT_EQ(Value("Bits0"), 0);
    EXPECT_EQ(Value("Bits1"), 1);
    EXPECT_EQ(dev.Get<IEnumeration>("Mode").ToString(), "On");
    EXPECT_EQ(dev.port.singleReads, 0);
}

// A value that may not be cached serves the batch that read it and nothing after it.
TEST_F(Prefetch, UncachableValuesLastAsLongAsTheBatch) {
    {
        CReadBatch batch(dev.ref._Ptr, Nodes({"Volatile"}));
        EXPECT_EQ(dev.port.stackedEntries, 1u);
        EXPECT_EQ(Value("Volatile"), 5);
        EXPECT_EQ(Value("Volatile"), 5);
        EXPECT_EQ(dev.port.singleReads, 0);
    }
    dev.port.Put32(0x40, 6);
    EXPECT_EQ(Value("Volatile"), 6);
    EXPECT_EQ(dev.port.singleReads, 1);
    // Without a batch around it, the prefetch is the batch.
    dev.ref._Ptr->Prefetch(Nodes({"Volatile"}));
    dev.port.Put32(0x40, 8);
    EXPECT_EQ(Value("Volatile"), 8);
    EXPECT_EQ(dev.port.singleReads, 2);
}

// In a batch, a register read twice, whatever its caching, is read once.
TEST_F(Prefetch, ABatchReadsEachRegisterOnce) {
    CReadBatch batch(dev.ref._Ptr);
    EXPECT_EQ(Value("Volatile"), 5);
    EXPECT_EQ(Value("Volatile"), 5);
    EXPECT_EQ(Value("Bits0") + Value("Bits1"), 1);
    EXPECT_EQ(dev.port.singleReads, 2);
    // Unless asked to read anew.
    EXPECT_EQ(dev.Get<IInteger>("Volatile").GetValue(false, true), 5);
    EXPECT_EQ(dev.port.singleReads, 3);
}

// A write within a batch goes out when made, in the caller's order, and what was read before it
// is read again after it.
TEST_F(Prefetch, WritesGoOutInOrderAndDropWhatWasReadBefore) {
    CReadBatch batch(dev.ref._Ptr, Nodes({"Volatile", "Status", "Indexed"}));
    dev.port.transfers.clear();
    dev.Get<IInteger>("Sel").SetValue(1);
    dev.Get<IInteger>("A").SetValue(0x300);
    dev.port.Put32(0x40, 9);
    dev.port.Put32(0x50, 4);
    dev.port.Put32(0x104, 44);
    EXPECT_EQ(Value("Volatile"), 9);
    EXPECT_EQ(Value("Status"), 4);  // A invalidates it
    EXPECT_EQ(Value("Indexed"), 44);
    EXPECT_THAT(dev.port.transfers,
                ::testing::ElementsAre("W 0x20 4", "W 0x10 4", "R 0x40 4", "R 0x50 4", "R 0x104 4"));
}

// An entry the stacked read leaves unfilled is read alone when evaluated, and fails alone.
TEST_F(Prefetch, AnUnreadEntryFailsAlone) {
    dev.port.memory.resize(0x104);  // Indexed at Sel 2 (0x108) is past the end now
    dev.ref._Ptr->Prefetch(Nodes({"A", "Indexed", "F"}));
    EXPECT_EQ(Value("A"), 0x200);
    EXPECT_EQ(Value("F"), 7);
    EXPECT_EQ(dev.port.singleReads, 0);
    EXPECT_THAT(LxTest::Raised<GenICam::RuntimeException>([&] { Value("Indexed"); }),
                ::testing::HasSubstr("Address out of the test memory"));
    EXPECT_EQ(dev.port.singleReads, 1);
}

// A stacked read that fails as a whole leaves everything to evaluation.
TEST_F(Prefetch, APortThatRefusesTheStackedReadIsReadAlone) {
    dev.port.refuseAll = true;
    dev.ref._Ptr->Prefetch(Nodes({"A", "F"}));
    EXPECT_EQ(dev.port.stackedReads, 1);
    EXPECT_EQ(Value("A"), 0x200);
    EXPECT_EQ(Value("F"), 7);
    EXPECT_EQ(dev.port.singleReads, 3);
}

// A port without stacked reads is read one register at a time, as evaluation reads it.
TEST(PrefetchPlainPort, ReadsOneRegisterAtATime) {
    LxTest::Device dev(kBody);
    dev.port.Put32(0x30, 1);
    dev.port.Put32(0x14, 7);
    dev.ref._Ptr->Prefetch({&dev.Node("A"), &dev.Node("F")});
    EXPECT_EQ(dev.port.reads, 3);
    EXPECT_EQ(dev.Get<IInteger>("F").GetValue(), 7);
    EXPECT_EQ(dev.port.reads, 3);
}

struct PolicyCase {
    ERegisterCachePolicy policy;
    const char* name;
    int readsOfTwoGets;         // of a cachable register, by two operations
    int readsOfTwoGetsInBatch;  // then within one batch
    bool staleLogged;           // a value changed behind the node map's back is noticed
};

class CachePolicy : public Prefetch, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(CachePolicy, DecidesWhatIsKeptAndWhatIsChecked) {
    const PolicyCase& c = GetParam();
    std::vector<std::string> warnings;
    QoUtilsLib::Logger::SetSink([&](const QoUtilsLib::LogRecord& record) {
        if (record.level == QoUtilsLib::LOG_WARNING)
            warnings.push_back(record.message);
    });
    dev.ref._Ptr->SetRegisterCachePolicy(c.policy);
    EXPECT_EQ(dev.ref._Ptr->GetRegisterCachePolicy(), c.policy);
    EXPECT_EQ(Value("F"), 7);
    EXPECT_EQ(Value("F"), 7);
    EXPECT_EQ(dev.port.singleReads, 2 * c.readsOfTwoGets);  // B and Avail
    dev.port.singleReads = 0;
    {
        CReadBatch batch(dev.ref._Ptr);
        EXPECT_EQ(Value("F"), 7);
        EXPECT_EQ(Value("F"), 7);
    }
    EXPECT_EQ(dev.port.singleReads, 2 * c.readsOfTwoGetsInBatch);
    dev.port.Put32(0x14, 8);
    EXPECT_EQ(Value("F"), c.policy == RegisterCacheOn ? 7 : 8);
    QoUtilsLib::Logger::SetSink(nullptr);
    EXPECT_EQ(!warnings.empty(), c.staleLogged);
    if (c.staleLogged) {
        EXPECT_THAT(warnings.front(),
                    ::testing::HasSubstr("'B' kept 0x07000000, the device has 0x08000000 at 0x14"));
    }
    dev.ref._Ptr->SetRegisterCachePolicy(RegisterCacheOn);
}

const PolicyCase kPolicyCases[] = {
    {RegisterCacheOff, "off", 2, 1, false},
    {RegisterCacheOn, "on", 1, 0, false},
    {RegisterCacheCheck, "check", 2, 1, true},
};
INSTANTIATE_TEST_SUITE_P(Policies, CachePolicy, ::testing::ValuesIn(kPolicyCases),
                         [](const ::testing::TestParamInfo<PolicyCase>& info) { return info.param.name; });

// Under check, a prefetch reads what is cached too, and compares.
TEST_F(Prefetch, CheckReadsAheadWhatIsCachedToo) {
    EXPECT_EQ(Value("A"), 0x200);
    dev.ref._Ptr->SetRegisterCachePolicy(RegisterCacheCheck);
    EXPECT_EQ(Value("A"), 0x200);
    dev.port.singleReads = 0;
    CReadBatch batch(dev.ref._Ptr, Nodes({"A"}));
    EXPECT_EQ(dev.port.stackedEntries, 1u);
    EXPECT_EQ(Value("A"), 0x200);
    EXPECT_EQ(dev.port.singleReads, 0);
}

}  // namespace
