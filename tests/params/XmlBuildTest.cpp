// Parameter arrays built from small descriptions that the engine loads, over device memory.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GenApi/GenApi.h"
#include "LxGenParameters.h"
#include "TestPorts.h"
#include "TestSupport.h"

using LxGenICamLib::GenParameterArrayManager;
using LxTest::MemoryPort;
using testing_support::Description;
using testing_support::LogCapture;
using testing_support::RecordingSink;
using testing_support::Text;

namespace {

std::string IntReg(const char* name, int address) {
    return std::string("<IntReg Name=\"") + name + "\"><Address>" + std::to_string(address) +
           "</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>"
           "<Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>\n";
}

// Memory: vendor name at 0x0 (32 bytes), user id at 0x20 (16), integers from 0x100, LUT at 0x200.
const std::string kDevice = Description(R"(
  <Category Name="Root" NameSpace="Standard">
    <pFeature>DeviceControl</pFeature>
    <pFeature>ImageFormatControl</pFeature>
    <pFeature>AcquisitionControl</pFeature>
  </Category>
  <Category Name="DeviceControl" NameSpace="Standard">
    <pFeature>DeviceVendorName</pFeature>
    <pFeature>DeviceUserID</pFeature>
  </Category>
  <Category Name="ImageFormatControl" NameSpace="Standard">
    <Visibility>Expert</Visibility>
    <pFeature>Width</pFeature>
    <pFeature>Height</pFeature>
    <pFeature>PayloadSize</pFeature>
    <pFeature>PixelFormat</pFeature>
    <pFeature>ReverseX</pFeature>
    <pFeature>Hidden</pFeature>
    <pFeature>LUTValueAll</pFeature>
  </Category>
  <Category Name="AcquisitionControl" NameSpace="Standard">
    <pFeature>ExposureTime</pFeature>
    <pFeature>AcquisitionStart</pFeature>
    <pFeature>Width</pFeature>
    <pFeature>GainSelector</pFeature>
    <pFeature>Gain</pFeature>
  </Category>
  <StringReg Name="DeviceVendorName" NameSpace="Standard">
    <Address>0x0</Address><Length>32</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  </StringReg>
  <StringReg Name="DeviceUserID" NameSpace="Standard">
    <ToolTip>A name of the user's choice</ToolTip>
    <Address>0x20</Address><Length>16</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  </StringReg>
  <Integer Name="Width" NameSpace="Standard">
    <Description>Width of the image</Description>
    <DisplayName>Image Width</DisplayName>
    <pValue>WidthReg</pValue><Min>16</Min><Max>4096</Max><Inc>8</Inc><Unit>px</Unit>
  </Integer>
  <Integer Name="Height" NameSpace="Standard">
    <Visibility>Guru</Visibility>
    <pValue>HeightReg</pValue><Min>1</Min><Max>2048</Max><Representation>HexNumber</Representation>
  </Integer>
  <IntSwissKnife Name="PayloadSize" NameSpace="Standard">
    <pVariable Name="W">Width</pVariable><pVariable Name="H">Height</pVariable><Formula>W*H</Formula>
  </IntSwissKnife>
  <Enumeration Name="PixelFormat" NameSpace="Standard">
    <EnumEntry Name="EnumEntry_PixelFormat_Mono8"><Value>1</Value><Symbolic>Mono8</Symbolic></EnumEntry>
    <EnumEntry Name="EnumEntry_PixelFormat_Mono12"><pIsImplemented>Zero</pIsImplemented><Value>3</Value><Symbolic>Mono12</Symbolic></EnumEntry>
    <EnumEntry Name="EnumEntry_PixelFormat_Mono16"><Value>2</Value><Symbolic>Mono16</Symbolic></EnumEntry>
    <pValue>PixelFormatReg</pValue>
  </Enumeration>
  <Boolean Name="ReverseX" NameSpace="Standard">
    <pValue>ReverseXReg</pValue><OnValue>1</OnValue><OffValue>0</OffValue>
  </Boolean>
  <Integer Name="Hidden"><pIsImplemented>Zero</pIsImplemented><Value>1</Value></Integer>
  <Register Name="LUTValueAll" NameSpace="Standard">
    <Address>0x200</Address><Length>8</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  </Register>
  <Float Name="ExposureTime" NameSpace="Standard">
    <Value>1000.0</Value><Min>10</Min><Max>1000000</Max><Unit>us</Unit><Representation>Logarithmic</Representation>
  </Float>
  <Command Name="AcquisitionStart" NameSpace="Standard">
    <pValue>AcquisitionStartReg</pValue><CommandValue>1</CommandValue>
  </Command>
  <Enumeration Name="GainSelector" NameSpace="Standard">
    <pSelected>Gain</pSelected>
    <EnumEntry Name="EnumEntry_GainSelector_All"><Value>0</Value><Symbolic>All</Symbolic></EnumEntry>
    <EnumEntry Name="EnumEntry_GainSelector_Red"><Value>1</Value><Symbolic>Red</Symbolic></EnumEntry>
    <pValue>GainSelectorReg</pValue>
  </Enumeration>
  <Integer Name="Gain" NameSpace="Standard"><pValue>GainReg</pValue><Min>0</Min><Max>48</Max></Integer>
  <Integer Name="TLParamsLocked"><Value>0</Value><Min>0</Min><Max>1</Max></Integer>
  <Integer Name="Zero"><Value>0</Value></Integer>
)" + IntReg("WidthReg", 0x100) + IntReg("HeightReg", 0x104) +
                                        IntReg("PixelFormatReg", 0x108) + IntReg("ReverseXReg", 0x10C) +
                                        IntReg("AcquisitionStartReg", 0x110) +
                                        IntReg("GainSelectorReg", 0x114) + IntReg("GainReg", 0x118));

class XmlTest : public ::testing::Test {
protected:
    void SetUp() override {
        port.PutText(0x0, "Vantrel Imaging");
        port.Put32(0x100, 640);
        port.Put32(0x104, 480);
        port.Put32(0x108, 1);
        nodeMap = std::make_unique<GenApi::CNodeMapRef>();
        Load(kDevice);
    }
    void Load(const std::string& xml) {
        try {
            nodeMap->_LoadXMLFromString(xml.c_str());
        } catch (const GenICam::GenericException& e) {
            FAIL() << "the engine cannot load the description: " << e.GetDescription();
        }
        ASSERT_TRUE(nodeMap->_Connect(&port));
        GenParameterArrayManager::Build(array.get(), nodeMap->_Ptr, &port);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < array->GetCount(); ++i)
            names.push_back(Text(array->Get(i)->GetName()));
        return names;
    }
    std::string PathOf(const char* name) const {
        LxString path;
        array->Get(name)->GetCategory(path);
        return Text(path);
    }

    MemoryPort port;
    std::unique_ptr<GenApi::CNodeMapRef> nodeMap;
    std::unique_ptr<LxGenParameterArray> array = std::make_unique<LxGenParameterArray>();
};

TEST_F(XmlTest, TreeOrderPathsAndKinds) {
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"DeviceVendorName", "DeviceUserID", "Width", "Height", "PayloadSize",
                                        "PixelFormat", "ReverseX", "LUTValueAll", "ExposureTime",
                                        "AcquisitionStart", "GainSelector", "Gain", "TLParamsLocked"}));
    EXPECT_EQ(PathOf("Width"), "Root\\ImageFormatControl");  // met there first
    EXPECT_EQ(PathOf("Gain"), "Root\\AcquisitionControl");
    EXPECT_EQ(PathOf("TLParamsLocked"), "");
    EXPECT_EQ(array->Get("Hidden"), nullptr);

    ASSERT_EQ(array->GetCategoryCount(), 4u);
    EXPECT_EQ(Text(array->GetCategory(3u)->GetName()), "Root");
    EXPECT_EQ(array->GetCategory("ImageFormatControl"), array->GetCategory(1u));

    struct Case {
        const char* name;
        LxGenType type;
    } cases[] = {{"DeviceVendorName", LxGenTypeString}, {"Width", LxGenTypeInteger},
                 {"PayloadSize", LxGenTypeInteger},     {"PixelFormat", LxGenTypeEnum},
                 {"ReverseX", LxGenTypeBoolean},        {"LUTValueAll", LxGenTypeRegister},
                 {"ExposureTime", LxGenTypeFloat},      {"AcquisitionStart", LxGenTypeCommand}};
    for (const Case& c : cases) {
        LxGenType type = LxGenTypeUndefined;
        array->Get(c.name)->GetType(type);
        EXPECT_EQ(type, c.type) << c.name;
    }
    EXPECT_EQ(array->GetAccessMode(), LxGenAccessModeReadWrite);
}

TEST_F(XmlTest, NodePropertiesAndMappings) {
    LxGenParameter* width = array->Get("Width");
    LxString text;
    ASSERT_TRUE(width->GetDescription(text).IsOK());
    EXPECT_EQ(Text(text), "Width of the image");
    ASSERT_TRUE(width->GetDisplayName(text).IsOK());
    EXPECT_EQ(Text(text), "Image Width");
    LxGenNameSpace nameSpace = LxGenNameSpaceUndefined;
    ASSERT_TRUE(width->GetNameSpace(nameSpace).IsOK());
    EXPECT_EQ(nameSpace, LxGenNameSpaceStandard);
    ASSERT_TRUE(array->Get("Zero") == nullptr);

    LxGenVisibility visibility = LxGenVisibilityUndefined;
    ASSERT_TRUE(array->Get("Height")->GetVisibility(visibility).IsOK());
    EXPECT_EQ(visibility, LxGenVisibilityGuru);
    EXPECT_FALSE(array->Get("Height")->IsVisible(LxGenVisibilityExpert));
    EXPECT_TRUE(array->Get("Height")->IsVisible(LxGenVisibilityGuru));
    EXPECT_TRUE(array->GetCategory("ImageFormatControl")->IsVisible(LxGenVisibilityExpert));
    EXPECT_FALSE(array->GetCategory("ImageFormatControl")->IsVisible(LxGenVisibilityBeginner));

    LxGenRepresentation representation = LxGenRepresentationUndefined;
    ASSERT_TRUE(array->GetInteger("Height")->GetRepresentation(representation).IsOK());
    EXPECT_EQ(representation, LxGenRepresentationHexNumber);
    ASSERT_TRUE(array->GetFloat("ExposureTime")->GetRepresentation(representation).IsOK());
    EXPECT_EQ(representation, LxGenRepresentationLogarithmic);

    EXPECT_TRUE(array->Get("DeviceVendorName")->IsReadable());
    EXPECT_FALSE(array->Get("DeviceVendorName")->IsWritable());
    EXPECT_TRUE(array->Get("Width")->IsWritable());
}

TEST_F(XmlTest, ValuesThroughThePort) {
    int64_t value = 0;
    ASSERT_TRUE(array->GetIntegerValue("Width", value).IsOK());
    EXPECT_EQ(value, 640);
    ASSERT_TRUE(array->SetIntegerValue("Width", 800).IsOK());
    EXPECT_EQ(port.Get32(0x100), 800u);
    ASSERT_TRUE(array->GetIntegerValue("PayloadSize", value).IsOK());
    EXPECT_EQ(value, 800 * 480);
    int64_t min = 0, max = 0;
    ASSERT_TRUE(array->GetIntegerRange("Width", min, max).IsOK());
    EXPECT_EQ(min, 16);
    EXPECT_EQ(max, 4096);

    // The engine refuses a value out of range; its description comes back and is logged.
    LogCapture log;
    LxResult result = array->SetIntegerValue("Width", 5000);
    EXPECT_EQ(result.GetCode(), LxResultCode::GENAPI_EXCEPTION);
    const std::string description = Text(result.GetDescription());
    EXPECT_EQ(description.rfind("GenApi exception on Width SetValue 5000: ", 0), 0u) << description;
    EXPECT_NE(description.find("Width"), std::string::npos);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(port.Get32(0x100), 800u);

    LxString text;
    ASSERT_TRUE(array->GetStringValue("DeviceVendorName", text).IsOK());
    EXPECT_EQ(Text(text), "Vantrel Imaging");
    ASSERT_TRUE(array->SetBooleanValue("ReverseX", true).IsOK());
    EXPECT_EQ(port.Get32(0x10C), 1u);
    ASSERT_TRUE(array->ExecuteCommand("AcquisitionStart").IsOK());
    EXPECT_EQ(port.Get32(0x110), 1u);
    double exposure = 0;
    ASSERT_TRUE(array->SetFloatValue("ExposureTime", 2500.0).IsOK());
    ASSERT_TRUE(array->GetFloatValue("ExposureTime", exposure).IsOK());
    EXPECT_EQ(exposure, 2500.0);

    const uint8_t lut[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(array->GetRegister("LUTValueAll")->Set(lut, 8).IsOK());
    EXPECT_EQ(std::vector<uint8_t>(port.memory.begin() + 0x200, port.memory.begin() + 0x208),
              std::vector<uint8_t>(lut, lut + 8));
    int64_t length = 0;
    ASSERT_TRUE(array->GetRegister("LUTValueAll")->GetLength(length).IsOK());
    EXPECT_EQ(length, 8);
}

TEST_F(XmlTest, StringLengthFollowsTheRegister) {
    LxGenString* user = array->GetString("DeviceUserID");
    int64_t maxLength = 0;
    ASSERT_TRUE(user->GetMaxLength(maxLength).IsOK());
    EXPECT_EQ(maxLength, 16);
    ASSERT_TRUE(user->SetValue(std::string(15, 'u')).IsOK());
    LogCapture log;
    EXPECT_EQ(user->SetValue(std::string(16, 'u')).GetCode(), LxResultCode::INVALID_PARAMETER);
    LxString text;
    ASSERT_TRUE(user->GetValue(text).IsOK());
    EXPECT_EQ(Text(text), std::string(15, 'u'));
}

// Settings are restored from their texts: a text that fills its register, as the device left it,
// is written back whole.
TEST_F(XmlTest, AStringThatFillsItsRegisterIsRestoredFromItsText) {
    port.PutText(0x20, "0123456789ABCDEF");
    LxGenParameter* user = array->Get("DeviceUserID");
    LxString saved;
    ASSERT_TRUE(user->ToString(saved).IsOK());
    EXPECT_EQ(Text(saved), "0123456789ABCDEF");
    ASSERT_TRUE(user->FromString(LxString("x")).IsOK());
    const LxResult restored = user->FromString(saved);
    EXPECT_TRUE(restored.IsOK()) << Text(restored.GetDescription());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(port.memory.data() + 0x20), 16), "0123456789ABCDEF");
}

TEST_F(XmlTest, EnumerationEntries) {
    LxGenEnum* format = array->GetEnum("PixelFormat");
    int64_t count = 0;
    ASSERT_TRUE(format->GetEntriesCount(count).IsOK());
    EXPECT_EQ(count, 2);  // Mono12 is not implemented
    const LxGenEnumEntry* entry = nullptr;
    ASSERT_TRUE(format->GetEntryByValue(2, &entry).IsOK());
    LxString name;
    entry->GetName(name);
    EXPECT_EQ(Text(name), "Mono16");
    EXPECT_EQ(format->GetEntryByName("Mono12", &entry).GetCode(), LxResultCode::NOT_FOUND);

    LxString symbolic;
    ASSERT_TRUE(array->GetEnumValue("PixelFormat", symbolic).IsOK());
    EXPECT_EQ(Text(symbolic), "Mono8");
    ASSERT_TRUE(array->SetEnumValue("PixelFormat", LxString("Mono16")).IsOK());
    EXPECT_EQ(port.Get32(0x108), 2u);
    int64_t value = 0;
    ASSERT_TRUE(array->GetEnumValue("PixelFormat", value).IsOK());
    EXPECT_EQ(value, 2);

    LogCapture log;
    EXPECT_EQ(array->SetEnumValue("PixelFormat", LxString("Mono12")).GetCode(),
              LxResultCode::GENAPI_EXCEPTION);
}

TEST_F(XmlTest, SelectorRelations) {
    bool selector = false;
    ASSERT_TRUE(array->Get("GainSelector")->IsSelector(selector).IsOK());
    EXPECT_TRUE(selector);
    LxGenParameterList list;
    ASSERT_TRUE(array->Get("GainSelector")->GetSelectedParameters(list).IsOK());
    ASSERT_EQ(list.GetSize(), 1u);
    EXPECT_EQ(list[0], array->Get("Gain"));
    ASSERT_TRUE(array->Get("Gain")->GetSelectingParameters(list).IsOK());
    ASSERT_EQ(list.GetSize(), 1u);
    EXPECT_EQ(list[0], array->Get("GainSelector"));
    ASSERT_TRUE(array->Get("Width")->GetSelectedParameters(list).IsOK());
    EXPECT_EQ(list.GetSize(), 0u);
}

TEST_F(XmlTest, ChangesReachTheSinksOfTheNodeAndOfItsDependents) {
    RecordingSink onWidth, onPayload, onHeight;
    ASSERT_TRUE(array->Get("Width")->RegisterEventSink(&onWidth).IsOK());
    ASSERT_TRUE(array->Get("PayloadSize")->RegisterEventSink(&onPayload).IsOK());
    ASSERT_TRUE(array->Get("Height")->RegisterEventSink(&onHeight).IsOK());
    ASSERT_TRUE(array->SetIntegerValue("Width", 1024).IsOK());
    ASSERT_FALSE(onWidth.calls.empty());
    EXPECT_EQ(onWidth.calls.back(), array->Get("Width"));
    EXPECT_FALSE(onPayload.calls.empty());
    EXPECT_TRUE(onHeight.calls.empty());

    const size_t before = onWidth.calls.size();
    array->Get("Width")->SetUpdatesEnabled(false);
    ASSERT_TRUE(array->SetIntegerValue("Width", 512).IsOK());
    EXPECT_EQ(onWidth.calls.size(), before);
}

TEST_F(XmlTest, TheNodeMapMayBeDeletedBeforeTheArray) {
    RecordingSink sink;
    ASSERT_TRUE(array->Get("Width")->RegisterEventSink(&sink).IsOK());
    nodeMap.reset();
    GenParameterArrayManager::Clear(array.get());
    EXPECT_EQ(array->GetCount(), 0u);
    array.reset();
    EXPECT_TRUE(sink.calls.empty());
}

TEST_F(XmlTest, ANodeMapThatOutlivesItsArrayCallsNobody) {
    RecordingSink sink;
    ASSERT_TRUE(array->Get("Width")->RegisterEventSink(&sink).IsOK());
    array.reset();
    auto* width = dynamic_cast<GenApi::IInteger*>(nodeMap->_GetNode("Width"));
    ASSERT_NE(width, nullptr);
    width->SetValue(128);
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_EQ(port.Get32(0x100), 128u);
}

TEST_F(XmlTest, NodeMapServices) {
    EXPECT_TRUE(array->InvalidateCache().IsOK());
    EXPECT_TRUE(array->Poll().IsOK());
    EXPECT_TRUE(array->Poll().IsOK());
    uint8_t buffer[4] = {};
    LogCapture log;
    EXPECT_EQ(array->AttachDataChunks(buffer, 4).GetCode(), LxResultCode::NOT_SUPPORTED);
    EXPECT_EQ(array->DetachDataChunks().GetCode(), LxResultCode::NOT_SUPPORTED);
    port.accessMode = GenApi::RO;
    EXPECT_EQ(array->GetAccessMode(), LxGenAccessModeReadOnly);
}

// Category graphs written out as descriptions, too big to write by hand: a diamond whose every level
// doubles the paths to the bottom, and a chain far deeper than the walk accepts.
TEST(XmlCategoryGraphs, WideDiamondsLoadAndDeepChainsAreRefused) {
    struct Case {
        const char* what;
        int levels;  // below Root
        bool diamond;
        bool refused;
    } cases[] = {
        {"diamond of 2^40 paths", 40, true, false},
        {"chain of 20000", 20000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string body = "<Category Name=\"Root\"><pFeature>A1</pFeature>";
        body += c.diamond ? "<pFeature>B1</pFeature></Category>\n" : "</Category>\n";
        for (int level = 1; level <= c.levels; ++level) {
            const std::string next = std::to_string(level + 1);
            std::string features = "<pFeature>F" + std::to_string(level) + "</pFeature>";
            if (level < c.levels) {
                features += "<pFeature>A" + next + "</pFeature>";
                if (c.diamond)
                    features += "<pFeature>B" + next + "</pFeature>";
            }
            for (const char* prefix : {"A", "B"}) {
                if (*prefix == 'B' && !c.diamond)
                    continue;
                body += "<Category Name=\"" + std::string(prefix) + std::to_string(level) + "\">" + features +
                        "</Category>\n";
            }
            body += "<Integer Name=\"F" + std::to_string(level) + "\"><Value>1</Value></Integer>\n";
        }
        GenApi::CNodeMapRef nodeMap;
        ASSERT_NO_THROW(nodeMap._LoadXMLFromString(Description(body).c_str()));
        LogCapture log(QoUtilsLib::LOG_ERROR);
        LxGenParameterArray array;
        if (c.refused) {
            EXPECT_THROW(GenParameterArrayManager::Build(&array, nodeMap._Ptr, nullptr),
                         GenICam::GenericException);
            EXPECT_EQ(log.Count(), 1u);
            continue;
        }
        ASSERT_NO_THROW(GenParameterArrayManager::Build(&array, nodeMap._Ptr, nullptr));
        EXPECT_EQ(array.GetCount(), static_cast<uint32_t>(c.levels));
        EXPECT_EQ(array.GetCategoryCount(), static_cast<uint32_t>(2 * c.levels + 1));
        LxString path;
        ASSERT_TRUE(array.Get("F3")->GetCategory(path).IsOK());
        EXPECT_EQ(Text(path), "Root\\A1\\A2\\A3");
    }
}

// Factory mode over a real description: the vendor is read through the engine.
TEST(XmlFactoryMode, WrapsFactoryFeaturesOutsideTheTree) {
    const std::string xml = Description(R"(
  <Category Name="Root"><pFeature>Width</pFeature></Category>
  <String Name="DeviceVendorName"><Value>QEL Imaging</Value></String>
  <Integer Name="Width"><Value>64</Value></Integer>
  <Integer Name="FactoryGain"><pIsImplemented>Zero</pIsImplemented><Value>3</Value></Integer>
  <Integer Name="Zero"><Value>0</Value></Integer>
)");
    for (bool extension : {false, true}) {
        if (extension) {
            setenv("LXGENICAM_EXTENSIONS", "qelfactory", 1);
        } else {
            unsetenv("LXGENICAM_EXTENSIONS");
        }
        GenApi::CNodeMapRef nodeMap;
        try {
            nodeMap._LoadXMLFromString(xml.c_str());
        } catch (const GenICam::GenericException& e) {
            FAIL() << e.GetDescription();
        }
        LxGenParameterArray array;
        GenParameterArrayManager::Build(&array, nodeMap._Ptr, nullptr);
        EXPECT_EQ(array.Get("FactoryGain") != nullptr, extension);
        EXPECT_NE(array.Get("Width"), nullptr);
        if (extension) {
            EXPECT_FALSE(array.Get("FactoryGain")->IsImplemented());
        }
    }
    unsetenv("LXGENICAM_EXTENSIONS");
}

}  // namespace
