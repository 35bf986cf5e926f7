// What a face shows of a feature: every kind on the software camera, why a feature cannot be
// written, values that cannot be read or are not finite, and the JSON form read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "LxDevices.h"
#include "LxGenICam.h"
#include "LxGevResultCodes.h"
#include "TestPorts.h"

namespace {

using Json = nlohmann::json;

Json Parsed(const LxFeatureInfo& info) {
    return Json::parse(info.ToJson().str());
}

class SoftwareCameraFeatures : public testing::Test {
protected:
    void SetUp() override {
        const LxResult result = m_camera.Open(LxDeviceSource::SoftwareCamera());
        ASSERT_TRUE(result.IsOK()) << result.GetDescription().str();
    }
    LxFeatureInfo Describe(const char* name) {
        LxFeatureInfo info;
        const LxResult result = LxFeatureInfo::Describe(*m_camera.GetParameters(), name, info);
        EXPECT_TRUE(result.IsOK()) << result.GetDescription().str();
        return info;
    }
    LxDevice m_camera;
};

struct KindCase {
    const char* feature;
    const char* kind;
    const char* access;
    Json::value_t value;  // discarded: no value
    std::vector<const char*> keys;
    std::vector<const char*> absentKeys;
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.feature;
}

class FeatureKindTest : public SoftwareCameraFeatures, public testing::WithParamInterface<KindCase> {};

TEST_P(FeatureKindTest, DescribedWithWhatItsKindHas) {
    const KindCase& c = GetParam();
    const LxFeatureInfo info = Describe(c.feature);
    EXPECT_EQ(info.name.str(), c.feature);
    EXPECT_EQ(info.kind.str(), c.kind);
    EXPECT_EQ(info.access.str(), c.access);
    const Json json = Parsed(info);
    EXPECT_EQ(json["name"], c.feature);
    EXPECT_EQ(json["kind"], c.kind);
    EXPECT_EQ(json["access"], c.access);
    if (c.value == Json::value_t::discarded)
        EXPECT_FALSE(json.contains("value")) << json.dump();
    else
        EXPECT_TRUE(c.value == Json::value_t::number_integer ? json["value"].is_number_integer()
                                                             : json["value"].type() == c.value)
            << json.dump();
    EXPECT_FALSE(json.contains("error")) << json.dump();
    for (const char* key : {"display_name", "tooltip", "description", "visibility", "name_space", "category",
                            "selected_by", "selects", "polling_time", "not_writable_because"})
        EXPECT_TRUE(json.contains(key)) << key << " in " << json.dump();
    for (const char* key : c.keys)
        EXPECT_TRUE(json.contains(key)) << key << " in " << json.dump();
    for (const char* key : c.absentKeys)
        EXPECT_FALSE(json.contains(key)) << key << " in " << json.dump();
}

const KindCase kKinds[] = {
    {"Width",
     "integer",
     "RW",
     Json::value_t::number_integer,
     {"min", "max", "inc", "unit"},
     {"entries", "length", "done"}},
    {"ExposureTime", "float", "RW", Json::value_t::number_float, {"min", "max", "unit"}, {"inc", "entries"}},
    {"PixelFormat", "enumeration", "RW", Json::value_t::string, {"entries"}, {"min", "unit"}},
    {"ReverseX", "boolean", "RW", Json::value_t::boolean, {}, {"min", "entries"}},
    {"AcquisitionStart", "command", "RW", Json::value_t::discarded, {"done"}, {"min", "entries"}},
    {"DeviceVendorName", "string", "RO", Json::value_t::string, {"length"}, {"min", "unit"}},
    {"FileAccessBuffer", "register", "RW", Json::value_t::string, {"length"}, {"min", "unit"}},
    {"ImageFormatControl", "category", "RO", Json::value_t::discarded, {"features"}, {"min", "entries"}},
};

INSTANTIATE_TEST_SUITE_P(SoftwareCamera, FeatureKindTest, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<KindCase>& info) {
                             return std::string(info.param.feature);
                         });

TEST_F(SoftwareCameraFeatures, TheAttributesOfAnInteger) {
    const LxFeatureInfo width = Describe("Width");
    EXPECT_EQ(width.value.kind, LxFeatureValue::Integer);
    EXPECT_EQ(width.value.integer, 640);
    EXPECT_EQ(width.min.integer, 16);
    EXPECT_EQ(width.max.integer, 1920);
    EXPECT_EQ(width.inc.integer, 16);
    EXPECT_EQ(width.unit.str(), "px");
    EXPECT_EQ(width.representation.str(), "Linear");
    EXPECT_EQ(width.displayName.str(), "Width");
    EXPECT_EQ(width.toolTip.str(), "Width of the image in pixels");
    EXPECT_EQ(width.visibility.str(), "Beginner");
    EXPECT_EQ(width.nameSpace.str(), "Standard");
    EXPECT_EQ(width.category.str(), "Root\\ImageFormatControl");
    EXPECT_EQ(width.pollingTime, -1);
    EXPECT_TRUE(width.streamable);
    EXPECT_EQ(width.notWritableBecause.str(), "");
    const Json json = Parsed(width);
    EXPECT_EQ(json["value"], 640);
    EXPECT_EQ(json["min"], 16);
    EXPECT_EQ(json["max"], 1920);
    EXPECT_EQ(json["inc"], 16);
    EXPECT_EQ(json["unit"], "px");
    EXPECT_EQ(json["category"], "Root\\ImageFormatControl");
    EXPECT_EQ(json["not_writable_because"], "");
}

TEST_F(SoftwareCameraFeatures, SelectorsBothWays) {
    const Json selector = Parsed(Describe("GainSelector"));
    EXPECT_EQ(selector["selects"], Json::array({"Gain"}));
    EXPECT_EQ(selector["selected_by"], Json::array());
    EXPECT_EQ(Parsed(Describe("Gain"))["selected_by"], Json::array({"GainSelector"}));
}

// The entries offered now: writing is offered only for a file that may be written.
TEST_F(SoftwareCameraFeatures, EntriesAvailableNow) {
    ASSERT_TRUE(m_camera.GetParameters()->SetEnumValue("FileSelector", "ReadMe").IsOK());
    LxFeatureInfo mode = Describe("FileOpenMode");
    ASSERT_EQ(mode.entries.size(), 3u);
    EXPECT_EQ(mode.entries[1].name.str(), "Write");
    EXPECT_EQ(mode.entries[1].value, 1);
    EXPECT_FALSE(mode.entries[1].available);
    EXPECT_EQ(Parsed(mode)["entries"], Json::array({"Read"}));
    ASSERT_TRUE(m_camera.GetParameters()->SetEnumValue("FileSelector", "UserData").IsOK());
    EXPECT_EQ(Parsed(Describe("FileOpenMode"))["entries"], Json::array({"Read", "Write", "ReadWrite"}));
}

TEST_F(SoftwareCameraFeatures, RegistersAsHexadecimal) {
    const LxFeatureInfo buffer = Describe("FileAccessBuffer");
    EXPECT_EQ(buffer.length.integer, 512);
    ASSERT_EQ(buffer.value.bytes.size(), 512u);
    EXPECT_EQ(Parsed(buffer)["value"], std::string(1024, '0'));
}

TEST_F(SoftwareCameraFeatures, ACategoryListsItsFeatures) {
    const LxFeatureInfo category = Describe("AnalogControl");
    ASSERT_EQ(category.features.GetSize(), 2u);
    EXPECT_EQ(category.features[0].str(), "GainSelector");
    EXPECT_EQ(category.features[1].str(), "Gain");
    EXPECT_EQ(category.notWritableBecause.str(), "a category has no value");
    LxFeatureInfo none;
    const LxResult missing = LxFeatureInfo::Describe(*m_camera.GetParameters(), "Nothing", none);
    EXPECT_EQ(missing.GetCode(), LxResultCode::NOT_FOUND);
    EXPECT_EQ(missing.GetDescription().str(), "no feature named Nothing");
}

// Floats keep every digit, in the shortest text that reads back to the same double.
TEST_F(SoftwareCameraFeatures, FloatsKeepEveryDigit) {
    const double exact = 1234.5678901234567;
    ASSERT_TRUE(m_camera.GetParameters()->SetFloatValue("ExposureTime", exact).IsOK());
    const LxFeatureInfo exposure = Describe("ExposureTime");
    EXPECT_EQ(exposure.value.floating, exact);
    const double back = Parsed(exposure)["value"].get<double>();
    EXPECT_EQ(std::memcmp(&back, &exact, sizeof exact), 0);
    ASSERT_TRUE(m_camera.GetParameters()->SetFloatValue("Gain", 0.1).IsOK());
    EXPECT_NE(Describe("Gain").ToJson().str().find("\"value\":0.1,"), std::string::npos)
        << Describe("Gain").ToJson().str();
}

struct ReasonCase {
    const char* name;
    std::vector<std::pair<const char*, int64_t>> before;  // integers written first
    const char* feature;
    const char* access;
    const char* reason;
};

void PrintTo(const ReasonCase& c, std::ostream* os) {
    *os << c.name;
}

class NotWritableTest : public SoftwareCameraFeatures, public testing::WithParamInterface<ReasonCase> {};

TEST_P(NotWritableTest, SaysWhy) {
    const ReasonCase& c = GetParam();
    for (const auto& write : c.before)
        ASSERT_TRUE(m_camera.GetParameters()->SetIntegerValue(write.first, write.second).IsOK())
            << write.first;
    const LxFeatureInfo info = Describe(c.feature);
    EXPECT_EQ(info.access.str(), c.access);
    EXPECT_EQ(info.notWritableBecause.str(), c.reason);
    EXPECT_EQ(Parsed(info)["not_writable_because"], c.reason);
}

const ReasonCase kReasons[] = {
    {"Writable", {}, "Width", "RW", ""},
    {"ReadOnly", {}, "PayloadSize", "RO", "read-only"},
    {"LockedWhileTLParamsLocked", {{"TLParamsLocked", 1}}, "Width", "RO", "locked by TLParamsLocked"},
    {"PixelFormatLockedToo", {{"TLParamsLocked", 1}}, "PixelFormat", "RO", "locked by TLParamsLocked"},
    {"UnlockedAgain", {{"TLParamsLocked", 1}, {"TLParamsLocked", 0}}, "Width", "RW", ""},
    {"ExposureNeverLocked", {{"TLParamsLocked", 1}}, "ExposureTime", "RW", ""},
};

INSTANTIATE_TEST_SUITE_P(SoftwareCamera, NotWritableTest, testing::ValuesIn(kReasons),
                         [](const testing::TestParamInfo<ReasonCase>& info) {
                             return std::string(info.param.name);
                         });

// A description of the test's own over a memory port: availability decided by other features,
// a register out of the memory, a float register whose bytes the test writes.
const char kDescription[] = R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="FeatureInfo" VendorName="Test" StandardNameSpace="None" SchemaMajorVersion="1"
    SchemaMinorVersion="1" SchemaSubMinorVersion="0" MajorVersion="1" MinorVersion="0" SubMinorVersion="0"
    ProductGuid="0" VersionGuid="0" xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root">
    <pFeature>TriggerEnable</pFeature>
    <pFeature>BurstMode</pFeature>
    <pFeature>TriggerDelay</pFeature>
    <pFeature>BurstCount</pFeature>
    <pFeature>Broken</pFeature>
    <pFeature>Ratio</pFeature>
    <pFeature>Polled</pFeature>
  </Category>
  <Integer Name="TriggerEnable"><Value>0</Value><Min>0</Min><Max>1</Max></Integer>
  <Integer Name="BurstMode"><Value>0</Value><Min>0</Min><Max>1</Max></Integer>
  <Integer Name="TriggerDelay">
    <pIsAvailable>TriggerEnable</pIsAvailable>
    <Value>0</Value><Min>0</Min><Max>100</Max>
  </Integer>
  <IntSwissKnife Name="BurstAvailable">
    <pVariable Name="T">TriggerEnable</pVariable>
    <pVariable Name="B">BurstMode</pVariable>
    <Formula>T &amp;&amp; B</Formula>
  </IntSwissKnife>
  <Integer Name="BurstCount">
    <pIsAvailable>BurstAvailable</pIsAvailable>
    <Value>1</Value><Min>1</Min><Max>10</Max>
  </Integer>
  <IntReg Name="Broken">
    <ToolTip>Out of the memory: Gr\xB5n</ToolTip>
    <Address>0x10000</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
    <Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <FloatReg Name="Ratio">
    <Address>0x0</Address><Length>8</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Cachable>NoCache</Cachable><Endianess>BigEndian</Endianess>
  </FloatReg>
  <Integer Name="Polled">
    <PollingTime>250</PollingTime>
    <Value>3</Value><Min>0</Min><Max>10</Max>
  </Integer>
  <Port Name="Device"/>
</RegisterDescription>
)";

// The node map and array over a test port whose access mode the test chooses.
class TestDevice {
public:
    explicit TestDevice(GenApi::EAccessMode mode = GenApi::RW) : m_port(0x100, mode) {
        std::string xml = kDescription;
        // A tooltip in Latin-1, as some real descriptions have: not valid UTF-8.
        const size_t escape = xml.find("\\xB5");
        xml.replace(escape, 4, "\xB5");
        m_nodeMap.reset(new GenApi::CNodeMapRef());
        m_nodeMap->_LoadXMLFromString(xml.c_str());
        m_nodeMap->_Connect(&m_port);
        LxGenICamLib::GenParameterArrayManager::Build(&m_parameters, m_nodeMap->_Ptr, &m_port);
    }
    ~TestDevice() {
        m_nodeMap.reset();
        LxGenICamLib::GenParameterArrayManager::Clear(&m_parameters);
    }
    LxFeatureInfo Describe(const char* name) {
        LxFeatureInfo info;
        EXPECT_TRUE(LxFeatureInfo::Describe(m_parameters, name, info).IsOK()) << name;
        return info;
    }
    void PutDouble(double value) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 8; ++i)
            m_port.memory[static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * (7 - i)));
    }
    LxGenParameterArray& Parameters() { return m_parameters; }

private:
    LxTest::MemoryPort m_port;
    std::unique_ptr<GenApi::CNodeMapRef> m_nodeMap;
    LxGenParameterArray m_parameters;
};

TEST(FeatureReasonTest, NotAvailableBecauseOfTheFeaturesThatDecide) {
    TestDevice device;
    EXPECT_EQ(device.Describe("TriggerDelay").access.str(), "NA");
    EXPECT_EQ(device.Describe("TriggerDelay").notWritableBecause.str(),
              "not available because of TriggerEnable");
    // A formula decides: the features among its variables are named.
    EXPECT_EQ(device.Describe("BurstCount").notWritableBecause.str(),
              "not available because of TriggerEnable, BurstMode");
    ASSERT_TRUE(device.Parameters().SetIntegerValue("TriggerEnable", 1).IsOK());
    ASSERT_TRUE(device.Parameters().SetIntegerValue("BurstMode", 1).IsOK());
    EXPECT_EQ(device.Describe("TriggerDelay").notWritableBecause.str(), "");
    EXPECT_EQ(device.Describe("BurstCount").access.str(), "RW");
}

TEST(FeatureReasonTest, TheDeviceIsNotOpenOrOnlyForReading) {
    TestDevice closed(GenApi::NA);
    EXPECT_EQ(closed.Describe("Ratio").notWritableBecause.str(), "the device is not open");
    TestDevice monitored(GenApi::RO);
    EXPECT_EQ(monitored.Describe("Ratio").notWritableBecause.str(), "the device is open for reading only");
}

TEST(FeatureValueTest, AValueThatCannotBeReadSaysWhy) {
    TestDevice device;
    const LxFeatureInfo broken = device.Describe("Broken");
    EXPECT_FALSE(broken.value.IsPresent());
    EXPECT_NE(broken.value.error.str().find("Address out of the test memory"), std::string::npos)
        << broken.value.error.str();
    const Json json = Parsed(broken);
    EXPECT_FALSE(json.contains("value"));
    EXPECT_EQ(json["error"], broken.value.error.str());
    // The tooltip's byte that is no UTF-8 is replaced, not a reason to fail.
    EXPECT_EQ(json["tooltip"], "Out of the memory: Gr\xEF\xBF\xBDn");
}

TEST(FeatureValueTest, FloatsThatAreNotFiniteAreStrings) {
    TestDevice device;
    const double kInfinity = std::numeric_limits<double>::infinity();
    const std::pair<double, const char*> cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), "nan"}, {kInfinity, "inf"}, {-kInfinity, "-inf"}};
    for (const auto& c : cases) {
        device.PutDouble(c.first);
        const LxFeatureInfo ratio = device.Describe("Ratio");
        EXPECT_EQ(ratio.value.kind, LxFeatureValue::Float);
        const Json json = Parsed(ratio);
        EXPECT_EQ(json["value"], c.second) << ratio.ToJson().str();
        // A float register's range is the whole of the doubles: finite, written as numbers.
        EXPECT_TRUE(json["min"].is_number()) << ratio.ToJson().str();
    }
    device.PutDouble(-0.5);
    EXPECT_EQ(Parsed(device.Describe("Ratio"))["value"], -0.5);
}

TEST(FeatureValueTest, PollingTime) {
    TestDevice device;
    EXPECT_EQ(device.Describe("Polled").pollingTime, 250);
    EXPECT_EQ(Parsed(device.Describe("Polled"))["polling_time"], 250);
}

TEST(ResultJsonTest, ErrorAndTheCodesName) {
    const std::pair<LxResult, const char*> cases[] = {
        {LxResult(LxResultCode::NOT_FOUND, "no feature named Nothing"), "NOT_FOUND"},
        {LxResult(LxGevResultCode::TIMEOUT, "192.168.1.20 \"stopped\" answering"), "TIMEOUT"},
        {LxResult(12345, "\xB5"), "UNKNOWN"},
    };
    for (const auto& c : cases) {
        const Json json = Json::parse(LxResultToJson(c.first).str());
        EXPECT_EQ(json.size(), 2u);
        EXPECT_EQ(json["code_name"], c.second);
        EXPECT_TRUE(json["error"].is_string());
    }
    EXPECT_EQ(Json::parse(LxResultToJson(LxResult(LxResultCode::NOT_FOUND, "a \"b\"")).str())["error"],
              "a \"b\"");
}

// Every feature and category of the software camera has a JSON form that reads back.
TEST_F(SoftwareCameraFeatures, EveryFeatureReadsBack) {
    LxGenParameterArray& parameters = *m_camera.GetParameters();
    for (uint32_t i = 0; i < parameters.GetCount(); ++i) {
        const LxFeatureInfo info = LxFeatureInfo::Of(*parameters.Get(i), &parameters);
        const Json json = Parsed(info);
        EXPECT_EQ(json["name"], info.name.str());
        EXPECT_NE(info.kind.str(), "unknown") << info.name.str();
    }
    for (uint32_t i = 0; i < parameters.GetCategoryCount(); ++i)
        EXPECT_EQ(Parsed(LxFeatureInfo::Of(*parameters.GetCategory(i)))["kind"], "category");
}

}  // namespace
