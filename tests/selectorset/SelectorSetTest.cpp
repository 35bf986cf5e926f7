#include <dirent.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GenApi/GenApi.h"
#include "Corpus.h"
#include "TestPorts.h"

using namespace GenApi;

namespace {

// Selectors of every kind the set walks. PathSelector comes before SetSelector on purpose: the
// set must still put SetSelector, which selects PathSelector, first.
const char kSelectorXml[] = R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="SelectorTest" VendorName="Test" StandardNameSpace="None"
    SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0"
    MajorVersion="1" MinorVersion="0" SubMinorVersion="0"
    xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root"><pFeature>Gain</pFeature></Category>
  <Port Name="Device"/>

  <Integer Name="RedAvailable"><Value>0</Value></Integer>
  <Enumeration Name="GainSelector">
    <EnumEntry Name="All"><Value>0</Value></EnumEntry>
    <EnumEntry Name="Red"><pIsAvailable>RedAvailable</pIsAvailable><Value>1</Value></EnumEntry>
    <EnumEntry Name="Blue"><Value>2</Value></EnumEntry>
    <Value>2</Value>
    <pSelected>Gain</pSelected>
    <pSelected>BlackLevel</pSelected>
  </Enumeration>
  <Integer Name="Gain"><Value>0</Value></Integer>

  <Integer Name="LineSelector">
    <Value>2</Value><Min>0</Min><Max>3</Max><Inc>1</Inc>
    <pSelected>LineLevel</pSelected>
    <pSelected>BlackLevel</pSelected>
  </Integer>
  <Integer Name="LineLevel"><Value>0</Value></Integer>
  <Integer Name="BlackLevel"><Value>0</Value></Integer>
  <Integer Name="Unselected"><Value>5</Value></Integer>

  <Integer Name="PathSelector">
    <Value>0</Value><Min>0</Min><pMax>PathMax</pMax>
    <pSelected>TriggerSource</pSelected>
    <pSelected>PathOnly</pSelected>
  </Integer>
  <IntSwissKnife Name="PathMax"><pVariable Name="SET">SetSelector</pVariable><Formula>SET</Formula></IntSwissKnife>
  <Integer Name="SetSelector">
    <Value>1</Value><Min>0</Min><Max>2</Max>
    <pSelected>PathSelector</pSelected>
    <pSelected>TriggerSource</pSelected>
  </Integer>
  <Integer Name="TriggerSource"><Value>0</Value></Integer>
  <Integer Name="PathOnly"><Value>0</Value></Integer>

  <Integer Name="OuterSelector">
    <Value>0</Value><Min>0</Min><Max>2</Max>
    <pSelected>InnerSelector</pSelected>
  </Integer>
  <IntSwissKnife Name="InnerOffered"><pVariable Name="O">OuterSelector</pVariable><Formula>O&lt;&gt;1</Formula></IntSwissKnife>
  <Enumeration Name="InnerSelector">
    <EnumEntry Name="First"><pIsAvailable>InnerOffered</pIsAvailable><Value>0</Value></EnumEntry>
    <EnumEntry Name="Second"><pIsAvailable>InnerOffered</pIsAvailable><Value>1</Value></EnumEntry>
    <Value>1</Value>
    <pSelected>Exposure</pSelected>
  </Enumeration>
  <Integer Name="Exposure"><Value>0</Value></Integer>

  <Integer Name="LockedSelector">
    <ImposedAccessMode>RO</ImposedAccessMode>
    <Value>7</Value><Min>0</Min><Max>9</Max>
    <pSelected>Locked</pSelected>
  </Integer>
  <Boolean Name="FlagSelector"><Value>1</Value><pSelected>Locked</pSelected></Boolean>
  <Integer Name="Locked"><Value>0</Value></Integer>

  <Integer Name="GoneAvailable"><Value>0</Value></Integer>
  <Integer Name="GoneSelector">
    <pIsAvailable>GoneAvailable</pIsAvailable>
    <Value>0</Value><Min>0</Min><Max>3</Max>
    <pSelected>Gone</pSelected>
  </Integer>
  <Integer Name="Gone"><Value>0</Value></Integer>

  <Integer Name="WideSelector">
    <Value>0</Value><Min>0</Min><Max>1000000000000</Max>
    <pSelected>Wide</pSelected>
  </Integer>
  <Integer Name="Wide"><Value>0</Value></Integer>

  <Integer Name="HugeStepSelector">
    <Value>0</Value><Min>-9223372036854775808</Min><Max>9223372036854775807</Max><Inc>4611686018427387904</Inc>
    <pSelected>HugeStep</pSelected>
  </Integer>
  <Integer Name="HugeStep"><Value>0</Value></Integer>

  <IntReg Name="MinOutsideMemory">
    <Address>0x7FFFFFF0</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  </IntReg>
  <Integer Name="BrokenSelector">
    <Value>0</Value><pMin>MinOutsideMemory</pMin><Max>3</Max>
    <pSelected>Broken</pSelected>
  </Integer>
  <Integer Name="Broken"><Value>0</Value></Integer>
</RegisterDescription>
)";

class SelectorSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ref._LoadXMLFromString(kSelectorXml);
        ASSERT_TRUE(ref._Connect(&port));
    }

    INode* Node(const char* name) {
        INode* node = ref._GetNode(name);
        EXPECT_NE(node, nullptr) << name;
        return node;
    }
    std::string Value(const char* name) { return dynamic_cast<IValue*>(Node(name))->ToString().c_str(); }
    void Set(const char* name, const char* value) { dynamic_cast<IValue*>(Node(name))->FromString(value); }

    // Every combination the set steps through, from SetFirst on.
    static std::vector<std::string> Walk(CSelectorSet& set, bool skipNonAvailable = true) {
        std::vector<std::string> seen;
        if (!set.SetFirst())
            return seen;
        do {
            seen.push_back(set.ToString().c_str());
        } while (set.SetNext(skipNonAvailable) && seen.size() < 100000);
        return seen;
    }

    LxTest::MemoryPort port;
    CNodeMapRef ref;
};

TEST_F(SelectorSetTest, StepsThroughEveryCombinationOutermostSelectorFirst) {
    struct Case {
        const char* feature;
        std::vector<std::string> combinations;
    };
    const Case cases[] = {
        // The entry that is not available is left out.
        {"Gain", {"[GainSelector=All]", "[GainSelector=Blue]"}},
        {"LineLevel", {"[LineSelector=0]", "[LineSelector=1]", "[LineSelector=2]", "[LineSelector=3]"}},
        // Two selectors: the last one changes fastest.
        {"BlackLevel",
         {"[GainSelector=All, LineSelector=0]", "[GainSelector=All, LineSelector=1]",
          "[GainSelector=All, LineSelector=2]", "[GainSelector=All, LineSelector=3]",
          "[GainSelector=Blue, LineSelector=0]", "[GainSelector=Blue, LineSelector=1]",
          "[GainSelector=Blue, LineSelector=2]", "[GainSelector=Blue, LineSelector=3]"}},
        // PathSelector's Max is SetSelector's value: it starts again, with its new range, after
        // each change of SetSelector.
        {"TriggerSource",
         {"[SetSelector=0, PathSelector=0]", "[SetSelector=1, PathSelector=0]",
          "[SetSelector=1, PathSelector=1]", "[SetSelector=2, PathSelector=0]",
          "[SetSelector=2, PathSelector=1]", "[SetSelector=2, PathSelector=2]"}},
        // Only PathSelector selects PathOnly; its own selector comes with it.
        {"PathOnly",
         {"[SetSelector=0, PathSelector=0]", "[SetSelector=1, PathSelector=0]",
          "[SetSelector=1, PathSelector=1]", "[SetSelector=2, PathSelector=0]",
          "[SetSelector=2, PathSelector=1]", "[SetSelector=2, PathSelector=2]"}},
        // With OuterSelector at 1 InnerSelector offers no entry: that combination is skipped.
        {"Exposure",
         {"[OuterSelector=0, InnerSelector=First]", "[OuterSelector=0, InnerSelector=Second]",
          "[OuterSelector=2, InnerSelector=First]", "[OuterSelector=2, InnerSelector=Second]"}},
        // A read-only selector keeps its value; a boolean goes from false to true.
        {"Locked", {"[LockedSelector=7, FlagSelector=0]", "[LockedSelector=7, FlagSelector=1]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feature);
        CSelectorSet set(Node(c.feature));
        EXPECT_FALSE(set.IsEmpty());
        EXPECT_EQ(Walk(set), c.combinations);
        EXPECT_FALSE(set.SetNext()) << "stays at the end";
    }
}

TEST_F(SelectorSetTest, HoldsEachSelectorOnceInOrder) {
    CSelectorSet set(Node("TriggerSource"));
    value_vector selectors;
    set.GetSelectors(selectors);
    ASSERT_EQ(selectors.size(), 2u);
    EXPECT_EQ(selectors[0]->GetNode()->GetName(), "SetSelector");
    EXPECT_EQ(selectors[1]->GetNode()->GetName(), "PathSelector");
}

TEST_F(SelectorSetTest, AFeatureWithoutSelectorsGivesAnEmptySet) {
    for (IBase* feature : {static_cast<IBase*>(Node("Unselected")), static_cast<IBase*>(nullptr)}) {
        CSelectorSet set(feature);
        EXPECT_TRUE(set.IsEmpty());
        EXPECT_EQ(set.ToString(), "[]");
        EXPECT_TRUE(set.SetFirst());
        EXPECT_FALSE(set.SetNext());
        set.Restore();
    }
    EXPECT_EQ(Value("Unselected"), "5");
}

TEST_F(SelectorSetTest, RestorePutsBackTheValuesFoundAtConstruction) {
    Set("LineSelector", "1");
    CSelectorSet set(Node("BlackLevel"));
    EXPECT_EQ(set.ToString(), "[GainSelector=Blue, LineSelector=1]");
    EXPECT_EQ(Walk(set).size(), 8u);
    Set("GainSelector", "All");
    set.Restore();
    EXPECT_EQ(Value("GainSelector"), "Blue");
    EXPECT_EQ(Value("LineSelector"), "1");
    EXPECT_FALSE(set.SetNext()) << "a restore ends the walk";
}

TEST_F(SelectorSetTest, ASelectorThatCannotBeReadHasNothingToPutBack) {
    std::unique_ptr<CSelectorSet> set;
    ASSERT_NO_THROW(set.reset(new CSelectorSet(Node("Gone"))));
    EXPECT_TRUE(set->SetFirst());
    EXPECT_FALSE(set->SetNext());
    // Available later and changed: Restore leaves it as it is.
    Set("GoneAvailable", "1");
    Set("GoneSelector", "3");
    EXPECT_NO_THROW(set->Restore());
    EXPECT_EQ(Value("GoneSelector"), "3");
}

TEST_F(SelectorSetTest, RestorePutsTheOuterSelectorBackFirst) {
    // InnerSelector's entries are available only while OuterSelector is not 1: restoring
    // InnerSelector first would be refused.
    Set("InnerSelector", "Second");
    CSelectorSet set(Node("Exposure"));
    Set("OuterSelector", "1");
    set.Restore();
    EXPECT_EQ(Value("OuterSelector"), "0");
    EXPECT_EQ(Value("InnerSelector"), "Second");
}

TEST_F(SelectorSetTest, WalksEntriesThatAreNotAvailableWhenAsked) {
    CSelectorSet set(Node("Gain"));
    EXPECT_EQ(Walk(set, false),
              (std::vector<std::string>{"[GainSelector=All]", "[GainSelector=Red]", "[GainSelector=Blue]"}));
}

TEST_F(SelectorSetTest, IntegerRangesStayBounded) {
    CSelectorSet wide(Node("Wide"));
    std::vector<std::string> combinations = Walk(wide);
    ASSERT_EQ(combinations.size(), static_cast<size_t>(CSelectorSet::kMaxIntegerValues));
    EXPECT_EQ(combinations.back(), "[WideSelector=65535]");

    // Min to Max spans more than a signed 64-bit number holds.
    CSelectorSet huge(Node("HugeStep"));
    EXPECT_EQ(Walk(huge),
              (std::vector<std::string>{"[HugeStepSelector=-9223372036854775808]",
                                        "[HugeStepSelector=-4611686018427387904]", "[HugeStepSelector=0]",
                                        "[HugeStepSelector=4611686018427387904]"}));
}

TEST_F(SelectorSetTest, ExceptionsOfTheNodesPassAndEndTheWalk) {
    CSelectorSet set(Node("Broken"));
    EXPECT_THROW(set.SetFirst(), GenICam::GenericException);
    EXPECT_FALSE(set.SetNext());
    EXPECT_EQ(set.ToString(), "[BrokenSelector=0]");
}

}  // namespace

namespace {

// On real descriptions: every selector of a feature is in its set once, after the selectors that
// select it.
TEST(SelectorSetCorpus, OrdersTheSelectorsOfRealDescriptions) {
    const std::vector<std::string> files = LxTest::CorpusFiles();
    if (files.empty())
        GTEST_SKIP() << "no corpus at " << LX_CORPUS_DIR;
    int checked = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        CNodeMapRef ref;
        try {
            ref._LoadXMLFromFile(file.c_str());
        } catch (const GenICam::GenericException&) {
            continue;  // loading is the engine tests' concern
        }
        LxTest::MemoryPort port(0x1000000);
        ref._Connect(&port);
        NodeList_t nodes;
        ref._Ptr->GetNodes(nodes);
        for (INode* node : nodes) {
            value_vector direct;
            dynamic_cast<ISelector*>(node)->GetSelectingFeatures(direct);
            if (direct.empty())
                continue;
            std::unique_ptr<CSelectorSet> set;
            try {
                set = std::make_unique<CSelectorSet>(node);
            } catch (const GenICam::GenericException&) {
                continue;  // a selector that cannot be read on this memory
            }
            value_vector selectors;
            set->GetSelectors(selectors);
            std::set<INode*> before;
            for (IValue* selector : selectors) {
                INode* selectorNode = selector->GetNode();
                EXPECT_TRUE(before.insert(selectorNode).second) << "twice: " << selectorNode->GetName();
                value_vector outer;
                dynamic_cast<ISelector*>(selectorNode)->GetSelectingFeatures(outer);
                for (IValue* o : outer)
                    EXPECT_TRUE(o->GetNode() == node || before.count(o->GetNode()))
                        << o->GetNode()->GetName() << " after " << selectorNode->GetName();
            }
            for (IValue* d : direct)
                EXPECT_TRUE(before.count(d->GetNode())) << "missing " << d->GetNode()->GetName();
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
    std::printf("%d selected features checked\n", checked);
}

}  // namespace
