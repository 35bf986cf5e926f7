// The generated description, compared byte for byte with texts written out by hand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "DynamicDocument.h"
#include "DynamicTestSupport.h"
#include "TestSupport.h"

using namespace LxGenICamLib;
using dynamic_test::Named;
using dynamic_test::Text;
using dynamic_test::WithEntries;

namespace {

const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<RegisterDescription ModelName=\"Model\" VendorName=\"VantrelTechnologiesInc\" ToolTip=\"Model\" "
    "StandardNameSpace=\"GEV\" SchemaMajorVersion=\"1\" SchemaMinorVersion=\"1\" SchemaSubMinorVersion=\"1\" "
    "MajorVersion=\"1\" MinorVersion=\"0\" SubMinorVersion=\"0\" "
    "ProductGuid=\"5F0A7C21-9D3E-4B6A-8E12-6C4D0F9A3B57\" "
    "VersionGuid=\"A7E4C913-2B6F-4D80-9C35-1E8B7A2D6F04\" "
    "xmlns=\"http://www.genicam.org/GenApi/Version_1_1\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xsi:schemaLocation=\"http://www.genicam.org/GenApi/Version_1_1  ../GenApiSchema_Version_1_1.xsd\">\n";

const std::string kRoot = R"(  <Category Name="Root" NameSpace="Standard">
    <DisplayName>Root</DisplayName>
  </Category>
)";

const std::string kEnd = R"(  <Port Name="Device" NameSpace="Standard">
    <ToolTip>Port giving access to the operations.</ToolTip>
  </Port>
</RegisterDescription>

)";

TEST(DynamicDocument, WithoutFeaturesHoldsTheHeadRootAndTheDevicePort) {
    DynamicFactory factory(nullptr, nullptr, nullptr);
    EXPECT_EQ(kHead + kRoot + kEnd, Text(factory));
}

TEST(DynamicDocument, HeadCarriesTheGivenVersionWithCleanedNames) {
    GenICamVersion version;
    version.MajorVersion = 5;
    version.MinorVersion = 6;
    version.SubMinorVersion = 7;
    version.SchemaMajorVersion = 2;
    version.SchemaMinorVersion = 3;
    version.SchemaSubMinorVersion = 4;
    version.ProductGuid = "P";
    version.VersionGuid = "V";
    version.ModelName = "Ignored";
    version.ModelNameOverride = "My Cam-2";
    version.VendorName = "Acme & Sons_1.";
    DynamicFactory factory(nullptr, nullptr, &version);
    version.ModelNameOverride = "changed after the copy";
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<RegisterDescription ModelName=\"MyCam2\" VendorName=\"AcmeSons_1\" ToolTip=\"MyCam2\" "
        "StandardNameSpace=\"GEV\" SchemaMajorVersion=\"2\" SchemaMinorVersion=\"3\" "
        "SchemaSubMinorVersion=\"4\" "
        "MajorVersion=\"5\" MinorVersion=\"6\" SubMinorVersion=\"7\" ProductGuid=\"P\" VersionGuid=\"V\" "
        "xmlns=\"http://www.genicam.org/GenApi/Version_2_3\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"http://www.genicam.org/GenApi/Version_1_1  "
        "../GenApiSchema_Version_2_3.xsd\">\n";
    EXPECT_EQ(head + kRoot + kEnd, Text(factory));
}

struct KindRow {
    const char* name;
    std::function<void(DynamicFactory&)> add;
    std::string body;
    std::string ports;  // the port nodes before the device port
};

void PrintTo(const KindRow& row, std::ostream* out) {
    *out << row.name;
}

class FeatureNodes : public testing::TestWithParam<KindRow> {};

TEST_P(FeatureNodes, AreWrittenAsTheirRecordsSay) {
    DynamicFactory factory(nullptr, nullptr, nullptr);
    GetParam().add(factory);
    EXPECT_EQ(kHead + GetParam().body + kRoot + GetParam().ports + kEnd, Text(factory));
}

const KindRow kKinds[] = {
    {"integer with a register at its address",
     [](DynamicFactory& factory) {
         auto* info = Named<IntegerInfo>("Width");
         info->Min = 0;
         info->Max = 100;
         info->Inc = 1;
         info->Address = 0x1A2;
         info->Length = 4;
         factory.AddInteger(info);
     },
     R"(  <Integer Name="Width">
    <DisplayName>Width</DisplayName>
    <pValue>WidthReg</pValue>
    <Min>0</Min>
    <Max>100</Max>
    <Representation>Linear</Representation>
  </Integer>
  <IntReg Name="WidthReg">
    <Address>0x1A2</Address>
    <Length>4</Length>
    <AccessMode>RW</AccessMode>
    <pPort>Device</pPort>
    <Endianess>LittleEndian</Endianess>
  </IntReg>
)",
     ""},
    {"integer with every common element and a masked register behind a chunk port",
     [](DynamicFactory& factory) {
         auto* info = Named<IntegerInfo>("OffsetX");
         info->NameSpace = 0;
         info->ToolTip = "T";
         info->Description = "D";
         info->Visibility = 2;
         info->IsDeprecated = true;
         info->pIsImplemented = "Impl";
         info->pIsAvailable = "Avail";
         info->pIsLocked = "Lock";
         info->Streamable = true;
         info->pMin = "WidthMin";
         info->Inc = 4;
         info->Unit = "px";
         info->Representation = 4;
         info->pSelected = {"A", "B"};
         info->LSB = 0;
         info->MSB = 7;
         info->Sign = 1;
         info->Endianess = 1;
         info->AccessMode = 999;
         info->Cache = 2;
         info->PollingTime = 100;
         info->pInvalidators = {"X"};
         info->EventID = 0x91A;
         info->ChunkID = 5;
         info->pAddress = "AddrNode";
         factory.AddInteger(info);
     },
     R"(  <Integer Name="OffsetX" NameSpace="Standard">
    <ToolTip>T</ToolTip>
    <Description>D</Description>
    <DisplayName>Offset X</DisplayName>
    <Visibility>Guru</Visibility>
    <IsDeprecated>Yes</IsDeprecated>
    <pIsImplemented>Impl</pIsImplemented>
    <pIsAvailable>Avail</pIsAvailable>
    <pIsLocked>Lock</pIsLocked>
    <Streamable>Yes</Streamable>
    <pValue>OffsetXReg</pValue>
    <pMin>WidthMin</pMin>
    <Inc>4</Inc>
    <Unit>px</Unit>
    <Representation>HexNumber</Representation>
    <pSelected>A</pSelected>
    <pSelected>B</pSelected>
  </Integer>
  <MaskedIntReg Name="OffsetXReg">
    <pAddress>AddrNode</pAddress>
    <Length>4</Length>
    <AccessMode>RO</AccessMode>
    <pPort>Chunk5</pPort>
    <Cachable>NoCache</Cachable>
    <PollingTime>100</PollingTime>
    <pInvalidator>X</pInvalidator>
    <LSB>0</LSB>
    <MSB>7</MSB>
    <Sign>Signed</Sign>
    <Endianess>BigEndian</Endianess>
  </MaskedIntReg>
)",
     // No address was written, so the ids keep small letters.
     R"(  <Port Name="Event91a">
    <EventID>0000091a</EventID>
  </Port>
  <Port Name="Chunk5">
    <ChunkID>00000005</ChunkID>
  </Port>
)"},
    {"integers holding their own values",
     [](DynamicFactory& factory) {
         auto* count = Named<IntegerInfo>("Count");
         count->LocalValue = true;
         count->AccessMode = 0;
         count->Value = -5;
         count->Min = -10;
         count->Max = 10;
         factory.AddInteger(count);
         auto* crossed = Named<IntegerInfo>("Crossed");
         crossed->LocalValue = true;
         crossed->Min = 10;
         crossed->Max = 5;
         crossed->Cache = 0;  // no register node, so no cache element
         factory.AddInteger(crossed);
     },
     R"(  <Integer Name="Count">
    <DisplayName>Count</DisplayName>
    <ImposedAccessMode>RO</ImposedAccessMode>
    <Value>-5</Value>
    <Min>-10</Min>
    <Max>10</Max>
    <Representation>Linear</Representation>
  </Integer>
  <Integer Name="Crossed">
    <DisplayName>Crossed</DisplayName>
    <Value>0</Value>
    <Representation>Linear</Representation>
  </Integer>
)",
     ""},
    {"64-bit integer split into two write-only halves",
     [](DynamicFactory& factory) {
         auto* info = Named<IntegerInfo>("Big");
         info->Address = 0x10;
         info->LowAddress = 0x14;
         info->Length = 8;
         info->AccessMode = 2;
         factory.AddInteger(info);
     },
     R"(  <Integer Name="Big">
    <DisplayName>Big</DisplayName>
    <pValue>BigValExpr</pValue>
    <Representation>Linear</Representation>
  </Integer>
  <IntSwissKnife Name = "BigValExpr">
    <pVariable Name = "Var_BigHigh">BigHighReg</pVariable>
    <pVariable Name = "Var_BigLow">BigLowReg</pVariable>
    <Formula>( Var_BigHigh &lt;&lt; 32 ) | Var_BigLow</Formula>
  </IntSwissKnife>
  <IntReg Name="BigHighReg">
    <Address>0x10</Address>
    <Length>4</Length>
    <AccessMode>WO</AccessMode>
    <pPort>Device</pPort>
    <Endianess>LittleEndian</Endianess>
  </IntReg>
  <IntReg Name="BigLowReg">
    <Address>0x14</Address>
    <Length>4</Length>
    <AccessMode>WO</AccessMode>
    <pPort>Device</pPort>
    <Endianess>LittleEndian</Endianess>
  </IntReg>
)",
     ""},
    {"floats, with exponent letters in capitals once an address is written",
     [](DynamicFactory& factory) {
         auto* ratio = Named<FloatInfo>("Ratio");
         ratio->LocalValue = true;
         ratio->Value = 1e-05;
         ratio->Min = 0.0;
         ratio->Max = 1e6;
         factory.AddFloat(ratio);
         auto* gain = Named<FloatInfo>("Gain");
         gain->Address = 0x20;
         gain->Length = 8;
         gain->pMax = "GainMax";
         gain->Unit = "dB";
         gain->Representation = 1;
         gain->AccessMode = 2;
         factory.AddFloat(gain);
         auto* scale = Named<FloatInfo>("Scale");
         scale->LocalValue = true;
         scale->AccessMode = 2;
         scale->Value = 1e10;
         scale->Min = 2.0;
         scale->Max = 2.0;
         factory.AddFloat(scale);
     },
     R"(  <Float Name="Ratio">
    <DisplayName>Ratio</DisplayName>
    <Value>1e-05</Value>
    <Min>0</Min>
    <Max>1e+06</Max>
    <Representation>Linear</Representation>
  </Float>
  <Float Name="Gain">
    <DisplayName>Gain</DisplayName>
    <pValue>GainReg</pValue>
    <pMax>GainMax</pMax>
    <Unit>dB</Unit>
    <Representation>Logarithmic</Representation>
  </Float>
  <FloatReg Name="GainReg">
    <Address>0x20</Address>
    <Length>8</Length>
    <AccessMode>WO</AccessMode>
    <pPort>Device</pPort>
    <Endianess>LittleEndian</Endianess>
  </FloatReg>
  <Float Name="Scale">
    <DisplayName>Scale</DisplayName>
    <ImposedAccessMode>WO</ImposedAccessMode>
    <Value>1E+10</Value>
    <Representation>Linear</Representation>
  </Float>
)",
     ""},
    {"strings in registers and through a value node",
     [](DynamicFactory& factory) {
         auto* model = Named<StringInfo>("DeviceModelName");
         model->Address = 0x48;
         model->Length = 32;
         model->AccessMode = 0;
         factory.AddString(model);
         auto* user = Named<StringInfo>("DeviceUserID");
         user->Address = 0xA0;
         user->pLength = "UserIDLength";
         user->Cache = 0;
         factory.AddString(user);
         auto* alias = Named<StringInfo>("Alias");
         alias->pValue = "DeviceUserID";
         alias->Streamable = true;
         factory.AddString(alias);
     },
     R"(  <StringReg Name="DeviceModelName">
    <DisplayName>Device Model Name</DisplayName>
    <Address>0x48</Address>
    <Length>32</Length>
    <AccessMode>RO</AccessMode>
    <pPort>Device</pPort>
  </StringReg>
  <StringReg Name="DeviceUserID">
    <DisplayName>Device User ID</DisplayName>
    <Address>0xA0</Address>
    <pLength>UserIDLength</pLength>
    <AccessMode>RW</AccessMode>
    <pPort>Device</pPort>
    <Cachable>WriteThrough</Cachable>
  </StringReg>
  <String Name="Alias">
    <DisplayName>Alias</DisplayName>
    <Streamable>Yes</Streamable>
    <pValue>DeviceUserID</pValue>
  </String>
)",
     ""},
    {"raw register at a node's address, which turns capitals on",
     [](DynamicFactory& factory) {
         auto* lut = Named<RegisterInfo>("LUT");
         lut->pAddress = "LutAddress";
         lut->Length = 16;
         factory.AddRegister(lut);
         auto* selector = Named<IntegerInfo>("Sel");
         selector->pAddress = "SelAddr";
         selector->EventID = 0xABC;
         factory.AddInteger(selector);
     },
     R"(  <Register Name="LUT">
    <DisplayName>LUT</DisplayName>
    <pAddress>LutAddress</pAddress>
    <Length>16</Length>
    <AccessMode>RW</AccessMode>
    <pPort>Device</pPort>
  </Register>
  <Integer Name="Sel">
    <DisplayName>Sel</DisplayName>
    <pValue>SelReg</pValue>
    <Representation>Linear</Representation>
  </Integer>
  <IntReg Name="SelReg">
    <pAddress>SelAddr</pAddress>
    <Length>4</Length>
    <AccessMode>RW</AccessMode>
    <pPort>Eventabc</pPort>
    <Endianess>LittleEndian</Endianess>
  </IntReg>
)",
     R"(  <Port Name="Eventabc">
    <EventID>00000ABC</EventID>
  </Port>
)"},
    {"commands, never streamable",
     [](DynamicFactory& factory) {
         auto* start = Named<CommandInfo>("AcquisitionStart");
         start->NameSpace = 0;
         start->Streamable = true;
         start->Address = 0x100;
         factory.AddCommand(start);
         auto* stop = Named<CommandInfo>("Stop");
         stop->pValue = "StopValue";
         stop->pCommandValue = "StopCode";
         factory.AddCommand(stop);
     },
     R"(  <Command Name="AcquisitionStart" NameSpace="Standard">
    <DisplayName>Acquisition Start</DisplayName>
    <pValue>AcquisitionStartReg</pValue>
    <CommandValue>1</CommandValue>
  </Command>
  <IntReg Name="AcquisitionStartReg">
    <Address>0x100</Address>
    <Length>4</Length>
    <AccessMode>RW</AccessMode>
    <pPort>Device</pPort>
    <Endianess>LittleEndian</Endianess>
  </IntReg>
  <Command Name="Stop">
    <DisplayName>Stop</DisplayName>
    <pValue>StopValue</pValue>
    <pCommandValue>StopCode</pCommandValue>
  </Command>
)",
     ""},
    {"enumerations with their entries",
     [](DynamicFactory& factory) {
         auto* mode = WithEntries(Named<EnumInfo>("Mode"), {"Off", "On", "Mono8"});
         mode->Address = 0x10;
         EnumEntryInfo* on = *std::next(mode->Entries.begin());
         on->HasValue = true;
         on->Value = 5;
         on->ToolTip = "Power";
         on->Visibility = 1;
         on->pIsImplemented = "HasOn";
         on->NameSpace = 0;
         factory.AddEnum(mode);
         auto* format = WithEntries(Named<EnumInfo>("PixelFormat"), {"Mono8", "Mono16"});
         format->Entries.back()->DisplayName = "Mono 16 bit";
         format->LocalValue = true;
         format->Value = 1;
         format->pSelected = {"PayloadSize"};
         factory.AddEnum(format);
     },
     R"(  <Enumeration Name="Mode">
    <DisplayName>Mode</DisplayName>
    <EnumEntry Name="Off">
      <DisplayName>Off</DisplayName>
      <Value>0</Value>
    </EnumEntry>
    <EnumEntry Name="On" NameSpace="Standard">
      <ToolTip>Power</ToolTip>
      <DisplayName>On</DisplayName>
      <Visibility>Expert</Visibility>
      <pIsImplemented>HasOn</pIsImplemented>
      <Value>5</Value>
    </EnumEntry>
    <EnumEntry Name="Mono8">
      <DisplayName>Mono 8</DisplayName>
      <Value>2</Value>
    </EnumEntry>
    <pValue>ModeReg</pValue>
  </Enumeration>
  <IntReg Name="ModeReg">
    <Address>0x10</Address>
    <Length>4</Length>
    <AccessMode>RW</AccessMode>
    <pPort>Device</pPort>
    <Endianess>LittleEndian</Endianess>
  </IntReg>
  <Enumeration Name="PixelFormat">
    <DisplayName>Pixel Format</DisplayName>
    <EnumEntry Name="Mono8">
      <Value>0</Value>
    </EnumEntry>
    <EnumEntry Name="Mono16">
      <DisplayName>Mono 16 bit</DisplayName>
      <Value>1</Value>
    </EnumEntry>
    <Value>1</Value>
    <pSelected>PayloadSize</pSelected>
  </Enumeration>
)",
     ""},
    {"boolean",
     [](DynamicFactory& factory) {
         auto* reverse = WithEntries(Named<BooleanInfo>("ReverseX"), {"True", "False"});
         reverse->Address = 0x30;
         reverse->pSelected = {"Width"};
         factory.AddBoolean(reverse);
     },
     R"(  <Boolean Name="ReverseX">
    <DisplayName>Reverse X</DisplayName>
    <pValue>ReverseXReg</pValue>
    <pSelected>Width</pSelected>
  </Boolean>
  <IntReg Name="ReverseXReg">
    <Address>0x30</Address>
    <Length>4</Length>
    <AccessMode>RW</AccessMode>
    <pPort>Device</pPort>
    <Endianess>LittleEndian</Endianess>
  </IntReg>
)",
     ""},
    {"converters with renamed and escaped formulas",
     [](DynamicFactory& factory) {
         auto* conv = Named<ConverterInfo>("Conv");
         conv->Variables = {"Width"};
         conv->FormulaTo = "(Width>1)&&(Width<8)";
         conv->FormulaFrom = "FROM*Width";
         conv->pConvertedValue = "Width";
         conv->Unit = "px";
         factory.AddIntConverter(conv);
         auto* plain = Named<ConverterInfo>("FConv");
         plain->NameSpace = 0;  // converters carry no name space
         plain->FormulaTo = "FROM";
         plain->FormulaFrom = "TO";
         plain->pConvertedValue = "Gain";
         factory.AddFloatConverter(plain);
     },
     R"(  <IntConverter Name="Conv">
    <DisplayName>Conv</DisplayName>
    <pVariable Name = "VAR_WIDTH">Width</pVariable>
    <FormulaTo>(VAR_WIDTH&gt;1)&amp;&amp;(VAR_WIDTH&lt;8)</FormulaTo>
    <FormulaFrom>FROM*VAR_WIDTH</FormulaFrom>
    <pValue>Width</pValue>
    <Unit>px</Unit>
    <Slope>Varying</Slope>
  </IntConverter>
  <Converter Name="FConv">
    <DisplayName>F Conv</DisplayName>
    <FormulaTo>FROM</FormulaTo>
    <FormulaFrom>TO</FormulaFrom>
    <pValue>Gain</pValue>
    <Slope>Varying</Slope>
  </Converter>
)",
     ""},
    {"swiss knives, variables renamed in their order, also inside longer names",
     [](DynamicFactory& factory) {
         auto* span = Named<SwissKnifeInfo>("Span");
         span->Variables = {"Width", "WidthMax"};
         span->Formula = "WidthMax-Width";
         span->Unit = "px";
         factory.AddFloatSwissKnife(span);
         auto* half = Named<SwissKnifeInfo>("Half");
         half->Variables = {""};  // renames nothing, and ends
         half->Formula = "A>>1";
         factory.AddIntSwissKnife(half);
     },
     R"(  <SwissKnife Name="Span">
    <DisplayName>Span</DisplayName>
    <pVariable Name = "VAR_WIDTH">Width</pVariable>
    <pVariable Name = "VAR_WIDTHMAX">WidthMax</pVariable>
    <Formula>VAR_WIDTHMax-VAR_WIDTH</Formula>
    <Unit>px</Unit>
  </SwissKnife>
  <IntSwissKnife Name="Half">
    <DisplayName>Half</DisplayName>
    <pVariable Name = "VAR_"></pVariable>
    <Formula>A&gt;&gt;1</Formula>
  </IntSwissKnife>
)",
     ""},
    {"register nodes only, described by a register or by the record, one port per id",
     [](DynamicFactory& factory) {
         const WdUtilsLib::Device::RegisterInfo gain("Gain", 0x30, 2, true, false, false);
         const WdUtilsLib::Device::RegisterInfo offset("Offset", 0x34, 4, false, true, true);
         auto* readOnly = Named<IntegerInfo>("GainRaw");
         readOnly->AccessMode = 999;
         readOnly->EventID = 0x91A;
         factory.AddIntRegister(readOnly, const_cast<WdUtilsLib::Device::RegisterInfo*>(&gain));
         auto* writeOnly = Named<IntegerInfo>("OffsetRaw");
         writeOnly->AccessMode = 999;
         writeOnly->EventID = 0x91A;
         factory.AddIntRegister(writeOnly, const_cast<WdUtilsLib::Device::RegisterInfo*>(&offset));
         auto* plain = Named<IntegerInfo>("Both");
         plain->Address = 0x40;
         plain->EventID = 2;
         plain->ChunkID = 5;
         factory.AddIntRegister(plain, nullptr);
     },
     R"(  <IntReg Name="GainReg">
    <Address>0x30</Address>
    <Length>2</Length>
    <AccessMode>RO</AccessMode>
    <pPort>Event91a</pPort>
    <Endianess>LittleEndian</Endianess>
  </IntReg>
  <IntReg Name="OffsetReg">
    <Address>0x34</Address>
    <Length>4</Length>
    <AccessMode>WO</AccessMode>
    <pPort>Event91a</pPort>
    <Endianess>LittleEndian</Endianess>
  </IntReg>
  <IntReg Name="BothReg">
    <Address>0x40</Address>
    <Length>4</Length>
    <AccessMode>RW</AccessMode>
    <pPort>Chunk5</pPort>
    <Endianess>LittleEndian</Endianess>
  </IntReg>
)",
     R"(  <Port Name="Event2">
    <EventID>00000002</EventID>
  </Port>
  <Port Name="Event91a">
    <EventID>0000091A</EventID>
  </Port>
  <Port Name="Chunk5">
    <ChunkID>00000005</ChunkID>
  </Port>
)"},
};

INSTANTIATE_TEST_SUITE_P(EveryKind, FeatureNodes, testing::ValuesIn(kKinds));

TEST(DynamicDocument, CategoriesFormATreeOfNamesLinkedWhereFirstMet) {
    DynamicFactory factory(nullptr, nullptr, nullptr);
    struct Placed {
        const char* name;
        const char* category;
        uint32_t nameSpace;
        const char* categoryDisplayName;
    };
    const Placed placed[] = {
        {"X1", "A\\B", 1, ""},
        {"X2", "C\\B", 0, ""},  // B stays under A
        {"X3", "Root", 1, "Everything"},
        {"X4", "", 1, "Nowhere"},
        {"X5", "Clock\\Timing", 1, "Timing Things"},
        {"X5", "Clock\\Timing", 1, ""},  // listed twice; the last record decides the display name
    };
    for (const Placed& row : placed) {
        auto* info = Named<SwissKnifeInfo>(row.name, row.category);
        info->NameSpace = row.nameSpace;
        info->CategoryDisplayName = row.categoryDisplayName;
        info->Formula = "1";
        factory.AddIntSwissKnife(info);
    }
    const std::string text = Text(factory);
    // C is listed by Root, so it is written, empty, for the description to load.
    const std::string categories = R"(  <Category Name="A">
    <DisplayName>A</DisplayName>
    <pFeature>B</pFeature>
  </Category>
  <Category Name="B" NameSpace="Standard">
    <DisplayName>B</DisplayName>
    <pFeature>X1</pFeature>
    <pFeature>X2</pFeature>
  </Category>
  <Category Name="C">
    <DisplayName>C</DisplayName>
  </Category>
  <Category Name="Clock">
    <DisplayName>Clock</DisplayName>
    <pFeature>Timing</pFeature>
  </Category>
  <Category Name="Root" NameSpace="Standard">
    <DisplayName>Everything</DisplayName>
    <pFeature>A</pFeature>
    <pFeature>C</pFeature>
    <pFeature>X3</pFeature>
    <pFeature>Clock</pFeature>
  </Category>
  <Category Name="Timing">
    <DisplayName>Timing</DisplayName>
    <pFeature>X5</pFeature>
    <pFeature>X5</pFeature>
  </Category>
)";
    ASSERT_NE(std::string::npos, text.find("  <Category"));
    EXPECT_EQ(categories + kEnd, text.substr(text.find("  <Category")));
}

TEST(DynamicDocument, DisplayNamesAreMadeFromNameAndCategory) {
    const struct {
        const char* name;
        const char* category;
        const char* displayName;
    } rows[] = {
        {"ExposureTime", "", "Exposure Time"},
        {"GevSCPSPacketSize", "GigEVision", "SCPS Packet Size"},
        {"GevSCPSPacketSize", "", "Gev SCPS Packet Size"},
        {"ImageWidth", "ImageFormatControl", "Width"},
        {"AcquisitionMode", "AcquisitionControl", "Acquisition Mode"},
        {"SourceCount", "SourceControl", "Source Count"},
        {"Mono8", "", "Mono 8"},
        {"IPV4Address", "", "IPV 4 Address"},
        {"TLParamsLocked", "", "TL Params Locked"},
        {"Width_Max", "", "Width  Max"},
        {"GigEVision", "", "GigE Vision"},
        {"TimingDelay", "Clock\\Timing", "Delay"},  // the last segment of the path counts
        {"Timing", "Clock\\Timing", "Timing"},      // never down to nothing
        {"DeviceGigEVision", "DeviceControl", "GigE Vision"},
        {"3DMode", "", "3 D Mode"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.displayName, DynamicDocument::DisplayName(row.name, row.category))
            << row.name << " in " << row.category;
}

TEST(DynamicDocument, FailedAdditionsLeaveTheDescriptionUntouchedAndDestroyTheirRecords) {
    struct NoEnumRegisters : INodeMapRegisterFactory {
        WdUtilsLib::Device::IRegister* CreateRegister(uint32_t, const std::string&,
                                                      WdUtilsLib::Device::IErrorHandler*) override {
            return nullptr;
        }
        WdUtilsLib::Device::IRegister* CreateEnumRegister(uint32_t, const std::string&,
                                                          WdUtilsLib::Device::IErrorHandler*) override {
            return nullptr;
        }
    } noRegisters;
    const struct {
        std::initializer_list<const char*> entries;
        bool boolean;
        const char* logged;  // null: nothing logged
    } rows[] = {
        {{"true", "false"}, true, "Unexpected Boolean entry that is not true or false: true"},
        {{"True", "Maybe", "False"}, true, "Unexpected Boolean entry that is not true or false: Maybe"},
        {{"True", "True"}, true, "Boolean missing either true or false entry"},
        {{}, true, "Boolean missing either true or false entry"},
        {{"True", "False"}, true, nullptr},  // the register factory gives no register
        {{"A", "B"}, false, nullptr},
    };
    for (const auto& row : rows) {
        DynamicFactory factory(&noRegisters, nullptr, nullptr);
        testing_support::LogCapture log;
        const std::string before(factory.GetDocument());
        int deaths = 0;
        EnumInfo* info = row.boolean ? WithEntries(Named<BooleanInfo>("B", "Cat"), row.entries)
                                     : WithEntries(Named<EnumInfo>("E", "Cat"), row.entries);
        info->Operations.push_back(new dynamic_test::CountedOperation(&deaths));
        for (EnumEntryInfo* entry : info->Entries)
            entry->Operations.push_back(new dynamic_test::CountedOperation(&deaths));
        const QoUtilsLib::Result result =
            row.boolean ? factory.AddBoolean(static_cast<BooleanInfo*>(info)) : factory.AddEnum(info);
        EXPECT_EQ(LxResultCode::GENAPI_EXCEPTION, result.GetCode());
        EXPECT_EQ(before, factory.GetDocument());
        EXPECT_EQ(static_cast<int>(row.entries.size()) + 1, deaths);
        if (row.logged) {
            const QoUtilsLib::LogRecord* record = log.Find(row.logged);
            ASSERT_NE(nullptr, record) << row.logged;
            EXPECT_EQ(QoUtilsLib::LOG_ERROR, record->level);
            EXPECT_EQ("LxGenICamLib::DynamicFactory::SortBoolean", record->function);
            EXPECT_EQ("Libraries/LxGenICam/DynamicFactory", record->file);
        } else {
            EXPECT_TRUE(log.Records().empty());
        }
        EXPECT_EQ(kHead + kRoot + kEnd, Text(factory));  // not even the category was placed
    }
}

TEST(DynamicDocument, TrialLoadReportsAMalformedDescriptionAndKeepsItInAFile) {
    char path[] = "/tmp/lx_malformed_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    for (bool withFile : {false, true}) {
        testing_support::LogCapture log;
        DynamicFactory factory(nullptr, nullptr, nullptr);
        auto* broken = Named<IntegerInfo>("Broken", "Cat");
        broken->ToolTip = "a < b";  // texts are not escaped
        broken->LocalValue = true;
        factory.AddInteger(broken);
        if (withFile)
            factory.SetMalformedXMLFile(path);
        LxString text;
        const QoUtilsLib::Result result = factory.Create(text, true);
        EXPECT_EQ(LxResultCode::XML_RETRIEVAL_ERROR, result.GetCode());
        EXPECT_EQ(factory.GetDocument(), text.str());
        ASSERT_NE(nullptr, result.GetMessage());
        const std::string message = result.GetMessage();
        const std::string prefix = "Could not build camera GenApi interface: ";
        ASSERT_EQ(0u, message.find(prefix));
        const QoUtilsLib::LogRecord* logged = log.Find(message);
        ASSERT_NE(nullptr, logged);
        EXPECT_EQ("LxGenICamLib::DynamicFactory::Create", logged->function);
        if (withFile) {
            const std::string suffix = std::string(". Malformed XML file stored in ") + path;
            ASSERT_GT(message.size(), prefix.size() + suffix.size());
            EXPECT_EQ(suffix, message.substr(message.size() - suffix.size()));
            const std::string description =
                message.substr(prefix.size(), message.size() - prefix.size() - suffix.size());
            std::ifstream in(path, std::ios::binary);
            const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(description + text.str(), kept);
        }
    }
    std::remove(path);

    DynamicFactory fine(nullptr, nullptr, nullptr);
    auto* width = Named<IntegerInfo>("Width", "Cat");
    width->LocalValue = true;
    fine.AddInteger(width);
    LxString text;
    EXPECT_TRUE(fine.Create(text, true).IsOK());
}

}  // namespace
