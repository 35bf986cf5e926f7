// Parameter arrays over small descriptions written the way real cameras write them: what a user
// sees of a feature (listed or not, its access, its value or the error instead).

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "GenApi/GenApi.h"
#include "LxGenParameters.h"
#include "TestPorts.h"
#include "TestSupport.h"

using LxGenICamLib::GenParameterArrayManager;
using LxTest::MemoryPort;
using testing_support::LogCapture;
using testing_support::Text;

namespace {

// A description whose Root lists the feature; the Port "Device" is connected, "Chunk" never is
// (as a chunk port while no chunk is attached).
std::string Description(const std::string& feature, const std::string& body) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="Model" VendorName="Vendor" StandardNameSpace="None"
    SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0"
    MajorVersion="1" MinorVersion="0" SubMinorVersion="0"
    ProductGuid="11111111-2222-3333-4444-555555555555" VersionGuid="11111111-2222-3333-4444-555555555556"
    xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root"><pFeature>)" +
           feature + R"(</pFeature></Category>
  <Port Name="Device"/>
  <Port Name="Chunk"/>
  <Integer Name="Zero"><Value>0</Value></Integer>
  <Integer Name="Two"><Value>2</Value></Integer>
  <IntReg Name="ChunkReg"><Address>0</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Chunk</pPort></IntReg>
)" + body + R"(
</RegisterDescription>
)";
}

// What the array shows of a feature: "absent" when it is not listed, else its access mode.
std::string AccessOf(LxGenParameter* parameter) {
    if (!parameter)
        return "absent";
    if (!parameter->IsImplemented())
        return "NI";
    if (!parameter->IsAvailable())
        return "NA";
    const bool read = parameter->IsReadable(), write = parameter->IsWritable();
    return read && write ? "RW" : read ? "RO" : write ? "WO" : "NA";
}

struct Row {
    const char* what;
    const char* feature;
    std::string body;
    const char* access;
    const char* value;  // what ToString gives, or null when it fails
    const char* error;  // a part of the failure's description
    int warnings = 0;   // log lines naming the feature or one of its entries
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.what;
}

const std::string kReg =
    "<Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort><Endianess>LittleEndian</Endianess>";

// An enumeration of many entries, the first of value 7 not implemented.
std::string ManyEntries() {
    std::string entries =
        "<EnumEntry Name=\"Legacy\"><pIsImplemented>Zero</pIsImplemented><Value>7</Value></EnumEntry>";
    for (int i = 0; i < 40; ++i)
        entries += "<EnumEntry Name=\"Mode" + std::to_string(i) + "\"><Value>" + std::to_string(i) +
                   "</Value></EnumEntry>";
    return "<Enumeration Name=\"SensorMode\">" + entries + "<Value>7</Value></Enumeration>";
}

const Row kRows[] = {
    {"StructReg entries share an inline address formula", "StatusHigh",
     "<Integer Name=\"Base\"><Value>0x10</Value></Integer>"
     "<StructReg Comment=\"Status\"><Address>0x100</Address><IntSwissKnife><pVariable Name=\"B\">Base"
     "</pVariable><Formula>B * 2</Formula></IntSwissKnife>" +
         kReg +
         "<StructEntry Name=\"StatusLow\"><LSB>0</LSB><MSB>7</MSB></StructEntry>"
         "<StructEntry Name=\"StatusHigh\"><LSB>8</LSB><MSB>15</MSB></StructEntry></StructReg>",
     "RO", "42", nullptr},
    {"every entry of the StructReg", "StatusLow",
     "<StructReg Comment=\"Status\"><Address>0x100</Address><IntSwissKnife Name=\"StatusOffset\">"
     "<pVariable Name=\"B\">Two</pVariable><Formula>B * 0x10</Formula></IntSwissKnife>" +
         kReg +
         "<StructEntry Name=\"StatusLow\"><LSB>0</LSB><MSB>7</MSB></StructEntry>"
         "<StructEntry Name=\"StatusHigh\"><LSB>8</LSB><MSB>15</MSB></StructEntry></StructReg>",
     "RO", "17", nullptr},

    {"empty Streamable", "Gain", "<Integer Name=\"Gain\"><Streamable/><Value>5</Value></Integer>", "RW", "5",
     nullptr, 1},
    {"empty register elements", "Offset",
     "<IntReg Name=\"Offset\"><Address>0x100</Address><Length>4</Length><AccessMode></AccessMode>"
     "<pPort>Device</pPort><Cachable/><Sign> </Sign><Endianess/><Representation/></IntReg>",
     "RW", "10769", nullptr, 5},
    {"empty node elements", "Mode",
     "<Enumeration Name=\"Mode\"><Visibility/><ImposedAccessMode/><IsDeprecated/>"
     "<EnumEntry Name=\"On\"><IsSelfClearing/><Value>1</Value></EnumEntry><Value>1</Value></Enumeration>",
     "RW", "On", nullptr, 4},
    {"empty float elements", "Ratio",
     "<Integer Name=\"Raw\"><Value>8</Value></Integer>"
     "<Converter Name=\"Ratio\"><pVariable Name=\"R\">Raw</pVariable><FormulaTo>FROM</FormulaTo>"
     "<FormulaFrom>TO / 4</FormulaFrom><pValue>Raw</pValue><Slope/><IsLinear/>"
     "<DisplayNotation/><Representation/></Converter>",
     "RW", "2", nullptr, 3},
    {"a value that is not allowed still fails", "Gain",
     "<Integer Name=\"Gain\"><Streamable>Maybe</Streamable><Value>5</Value></Integer>", "absent", nullptr,
     nullptr},

    {"availability computed from an unattached chunk", "Gain",
     "<IntSwissKnife Name=\"GainAvailable\"><pVariable Name=\"C\">ChunkReg</pVariable><Formula>C</Formula>"
     "</IntSwissKnife><Integer Name=\"Gain\"><pIsAvailable>GainAvailable</pIsAvailable><Value>5</Value>"
     "</Integer>",
     "NA", nullptr, "not readable"},
    {"implementation read from an unattached chunk", "Gain",
     "<Integer Name=\"Gain\"><pIsImplemented>ChunkReg</pIsImplemented><Value>5</Value></Integer>", "NA",
     nullptr, "not readable"},
    {"lock read from an unattached chunk", "Gain",
     "<Integer Name=\"Gain\"><pIsLocked>ChunkReg</pIsLocked><Value>5</Value></Integer>", "RO", "5", nullptr},

    {"SwissKnife over a chunk register", "ChunkTemperature",
     "<SwissKnife Name=\"ChunkTemperature\"><pVariable Name=\"R\">ChunkReg</pVariable><Formula>R / 10"
     "</Formula></SwissKnife>",
     "NA", nullptr, "not readable"},
    {"IntSwissKnife through an expression over a chunk register", "ChunkCount",
     "<IntSwissKnife Name=\"ChunkCount\"><pVariable Name=\"R\">ChunkReg</pVariable><Expression Name=\"E\">"
     "R + 1</Expression><Formula>E * 2</Formula></IntSwissKnife>",
     "NA", nullptr, "not readable"},
    {"SwissKnife over an unimplemented variable", "Scaled",
     "<Integer Name=\"Missing\"><pIsImplemented>Zero</pIsImplemented><Value>1</Value></Integer>"
     "<SwissKnife Name=\"Scaled\"><pVariable Name=\"M\">Missing</pVariable><pVariable Name=\"T\">Two"
     "</pVariable><Formula>M * T</Formula></SwissKnife>",
     "absent", nullptr, nullptr},
    {"SwissKnife over a write-only register", "Echo",
     "<IntReg Name=\"Sink\"><Address>0x100</Address><Length>4</Length><AccessMode>WO</AccessMode>"
     "<pPort>Device</pPort></IntReg><IntSwissKnife Name=\"Echo\"><pVariable Name=\"S\">Sink</pVariable>"
     "<Formula>S</Formula></IntSwissKnife>",
     "NA", nullptr, "not readable"},
    {"SwissKnife over readable variables", "Scaled",
     "<SwissKnife Name=\"Scaled\"><pVariable Name=\"T\">Two</pVariable><pVariable Name=\"C\">ChunkReg"
     "</pVariable><Formula>T * 1.5 + C.Max * 0</Formula></SwissKnife>",
     "RO", "3", nullptr},

    {"entries sharing a value, the first not implemented", "SensorMode",
     "<Enumeration Name=\"SensorMode\"><EnumEntry Name=\"Legacy\"><pIsImplemented>Zero</pIsImplemented>"
     "<Value>1</Value></EnumEntry><EnumEntry Name=\"Fast\"><Value>1</Value></EnumEntry>"
     "<EnumEntry Name=\"Slow\"><Value>2</Value></EnumEntry><Value>1</Value></Enumeration>",
     "RW", "Fast", nullptr},
    {"entries sharing a value, both implemented", "SensorMode",
     "<Enumeration Name=\"SensorMode\"><EnumEntry Name=\"Legacy\"><Value>1</Value></EnumEntry>"
     "<EnumEntry Name=\"Fast\"><Value>1</Value></EnumEntry><Value>1</Value></Enumeration>",
     "RW", "Legacy", nullptr},
    {"many entries sharing a value", "SensorMode", ManyEntries(), "RW", "Mode7", nullptr},

    {"width and offset limiting each other", "Width",
     "<Integer Name=\"SensorWidth\"><Value>1000</Value></Integer>"
     "<Integer Name=\"Width\"><Value>640</Value><pMax>WidthMax</pMax></Integer>"
     "<Integer Name=\"OffsetX\"><Value>0</Value><pMax>OffsetXMax</pMax></Integer>"
     "<IntSwissKnife Name=\"WidthMax\"><pVariable Name=\"S\">SensorWidth</pVariable><pVariable Name=\"X\">"
     "OffsetX</pVariable><Formula>S - X</Formula></IntSwissKnife>"
     "<IntSwissKnife Name=\"OffsetXMax\"><pVariable Name=\"S\">SensorWidth</pVariable><pVariable Name=\"W\">"
     "Width</pVariable><Formula>S - W</Formula></IntSwissKnife>",
     "RW", "640", nullptr},

    {"an index without an offset steps by the length", "Table",
     "<IntReg Name=\"Table\"><Address>120</Address><pIndex>Two</pIndex>" + kReg + "</IntReg>", "RO", "33",
     nullptr},
    {"an index with an offset steps by it", "Table",
     "<IntReg Name=\"Table\"><Address>120</Address><pIndex Offset=\"1\">Two</pIndex>" + kReg + "</IntReg>",
     "RO", "1441792", nullptr},
};

class CameraQuirks : public ::testing::TestWithParam<Row> {};

TEST_P(CameraQuirks, WhatTheUserSees) {
    const Row& row = GetParam();
    MemoryPort port;
    port.Put32(0x100, 0x2A11);
    port.Put32(0x120, 0x2A11);
    port.Put32(120, 11);
    port.Put32(124, 22);
    port.Put32(128, 33);
    GenApi::CNodeMapRef nodeMap;
    LogCapture log(QoUtilsLib::LOG_WARNING);
    try {
        nodeMap._LoadXMLFromString(Description(row.feature, row.body).c_str());
    } catch (const GenICam::GenericException& e) {
        EXPECT_STREQ(row.access, "absent") << "the description does not load: " << e.GetDescription();
        return;
    }
    int warnings = 0;
    for (const QoUtilsLib::LogRecord& record : log.Records())
        warnings += record.message.find(row.feature) != std::string::npos;
    EXPECT_EQ(warnings, row.warnings);
    ASSERT_TRUE(nodeMap._Connect(&port, "Device"));

    LxGenParameterArray array;
    GenParameterArrayManager::Build(&array, nodeMap._Ptr, &port);
    LxGenParameter* parameter = array.Get(row.feature);
    EXPECT_EQ(AccessOf(parameter), row.access);
    if (!parameter)
        return;
    LxString text;
    const LxResult result = parameter->ToString(text);
    if (row.value) {
        EXPECT_TRUE(result.IsOK()) << Text(result.GetDescription());
        EXPECT_EQ(Text(text), row.value);
    } else {
        EXPECT_EQ(result.GetCode(), LxResultCode::GENAPI_EXCEPTION);
        EXPECT_NE(Text(result.GetDescription()).find(row.error), std::string::npos)
            << Text(result.GetDescription());
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, CameraQuirks, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             std::string name;
                             bool wordStart = true;
                             for (const char* c = info.param.what; *c; ++c) {
                                 const unsigned char letter = static_cast<unsigned char>(*c);
                                 if (std::isalnum(letter))
                                     name += wordStart ? static_cast<char>(std::toupper(letter)) : *c;
                                 wordStart = !std::isalnum(letter);
                             }
                             return name;
                         });

}  // namespace
