// The properties of a node: every attribute and element of its definition, by name, with the
// value texts and, for elements that carry attributes (pVariable, ValueIndexed, pIndex), the
// attribute texts; several values of one property come separated by tabs.
#include <ostream>

#include "EngineTestSupport.h"

using namespace GenApi;
using LxTest::Device;
using ::testing::ElementsAreArray;

namespace {

const char* const kNodes = R"(
<Integer Name="Sel"><Value>0</Value></Integer>
<Integer Name="A"><Value>1</Value></Integer>
<Integer Name="W" NameSpace="Custom" MergePriority="1">
  <ToolTip>The width</ToolTip>
  <!-- a comment is no property, nor is stray text -->
  stray text
  <pSelected>Sel</pSelected>
  <pIndex Offset="4">Sel</pIndex>
  <ValueIndexed Index="0">10</ValueIndexed>
  <pValueIndexed Index="1">A</pValueIndexed>
  <pSelected>A</pSelected>
  <ValueDefault>5</ValueDefault>
</Integer>
<IntSwissKnife Name="Sum" NameSpace="Standard">
  <pVariable Name="X">A</pVariable>
  <pVariable Name="Y">W</pVariable>
  <Formula>
    X + Y
  </Formula>
</IntSwissKnife>
<Enumeration Name="Mode">
  <EnumEntry Name="On" NameSpace="Standard"><Value>1</Value></EnumEntry>
  <EnumEntry Name="Off"><Value>0</Value></EnumEntry>
  <Value>1</Value>
</Enumeration>
<Register Name="Block">
  <Address>0x10</Address>
  <IntSwissKnife><pVariable Name="S">Sel</pVariable><Formula>S * 4</Formula></IntSwissKnife>
  <Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
</Register>
<StructReg Comment="Status">
  <Address>0x20</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  <StructEntry Name="Low" NameSpace="Standard"><LSB>0</LSB><MSB>7</MSB></StructEntry>
  <StructEntry Name="High"><LSB>8</LSB><MSB>15</MSB></StructEntry>
</StructReg>
)";

struct NamesCase {
    const char* node;
    std::vector<const char*> names;
};

void PrintTo(const NamesCase& c, std::ostream* out) {
    *out << c.node;
}

class PropertyNames : public ::testing::TestWithParam<NamesCase> {};

TEST_P(PropertyNames, ListEveryAttributeAndElementOnceInOrder) {
    Device dev(kNodes);
    gcstring_vector names{"stale"};
    dev.Node(GetParam().node).GetPropertyNames(names);
    EXPECT_THAT(names, ElementsAreArray(GetParam().names));
}

const NamesCase kNames[] = {
    {"W",
     {"Name", "NameSpace", "MergePriority", "ToolTip", "pSelected", "pIndex", "ValueIndexed", "pValueIndexed",
      "ValueDefault"}},
    {"Sum", {"Name", "NameSpace", "pVariable", "Formula"}},
    {"Mode", {"Name", "pEnumEntry", "Value"}},
    {"EnumEntry_Mode_On", {"Name", "NameSpace", "Value"}},
    {"Block", {"Name", "Address", "pAddress", "Length", "AccessMode", "pPort"}},
    {"Low", {"Name", "NameSpace", "Comment", "Address", "Length", "AccessMode", "pPort", "LSB", "MSB"}},
    {"High", {"Name", "Comment", "Address", "Length", "AccessMode", "pPort", "LSB", "MSB"}},
    {"Device", {"Name"}},
};

INSTANTIATE_TEST_SUITE_P(Nodes, PropertyNames, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<NamesCase>& info) { return info.param.node; });

struct PropertyCase {
    const char* node;
    const char* property;
    bool found;
    const char* value;
    const char* attribute;
};

TEST(Properties, AnswerWithTheValuesAndTheAttributesOfTheirElements) {
    const PropertyCase cases[] = {
        {"W", "Name", true, "W", ""},
        {"W", "NameSpace", true, "Custom", ""},
        {"W", "MergePriority", true, "1", ""},
        {"W", "ToolTip", true, "The width", ""},
        {"W", "pSelected", true, "Sel\tA", ""},
        {"W", "pIndex", true, "Sel", "4"},
        {"W", "ValueIndexed", true, "10", "0"},
        {"W", "pValueIndexed", true, "A", "1"},
        {"W", "Description", false, "", ""},
        {"Sum", "pVariable", true, "A\tW", "X\tY"},
        {"Sum", "Formula", true, "X + Y", ""},
        {"Mode", "pEnumEntry", true, "EnumEntry_Mode_On\tEnumEntry_Mode_Off", ""},
        {"Mode", "EnumEntry", false, "", ""},
        {"EnumEntry_Mode_On", "Name", true, "EnumEntry_Mode_On", ""},
        {"EnumEntry_Mode_On", "Value", true, "1", ""},
        {"Block", "Address", true, "0x10", ""},
        {"Block", "pAddress", true, "Block_Address0", ""},
        {"Low", "Name", true, "Low", ""},
        {"Low", "Comment", true, "Status", ""},
        {"Low", "pPort", true, "Device", ""},
        {"High", "MSB", true, "15", ""},
        {"High", "NameSpace", false, "", ""},
    };
    Device dev(kNodes);
    for (const PropertyCase& c : cases) {
        SCOPED_TRACE(std::string(c.node) + "." + c.property);
        gcstring value = "stale", attribute = "stale";
        EXPECT_EQ(dev.Node(c.node).GetProperty(c.property, value, attribute), c.found);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(attribute, c.attribute);
    }
}

}  // namespace
