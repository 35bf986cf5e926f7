// The state stack over a small device: what it changes, what it remembers, and how it puts the
// remembered values back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "LxGenICam.h"
#include "TestPorts.h"
#include "TestSupport.h"

using LxGenICamLib::GenParameterArrayManager;
using testing_support::LogCapture;

namespace {

enum Address : int64_t {
    kWidth = 0x100,
    kPixelFormat = 0x104,
    kReverseX = 0x108,
    kGainSelector = 0x10C,
    kGain = 0x110,  // one word per selector value
    kWriteOnly = 0x120,
    kRefused = 0x124,
    kExposure = 0x200,  // 8 bytes
    kUserId = 0x300,    // 16 bytes
};

// More digits than a float's text shows: only the value itself puts it back.
constexpr double kExposureValue = 1234.5678901;

std::string IntReg(const char* name, int64_t address, const char* access = "RW", const char* extra = "") {
    return std::string("<IntReg Name=\"") + name + "\"><Address>" + std::to_string(address) + "</Address>" +
           extra + "<Length>4</Length><AccessMode>" + access +
           "</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></"
           "IntReg>\n";
}

const std::string kDescription =
    std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="StateDevice" VendorName="Test" StandardNameSpace="None"
    SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0"
    MajorVersion="1" MinorVersion="0" SubMinorVersion="0"
    xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root">
    <pFeature>Width</pFeature><pFeature>ExposureTime</pFeature><pFeature>PixelFormat</pFeature>
    <pFeature>ReverseX</pFeature><pFeature>DeviceUserID</pFeature><pFeature>GainSelector</pFeature>
    <pFeature>Gain</pFeature><pFeature>WriteOnly</pFeature><pFeature>Refused</pFeature>
  </Category>
  <Integer Name="Width"><pValue>WidthReg</pValue><Min>16</Min><Max>4096</Max></Integer>
  <Float Name="ExposureTime"><pValue>ExposureReg</pValue><Min>0</Min><Max>1000000</Max></Float>
  <FloatReg Name="ExposureReg">
    <Address>0x200</Address><Length>8</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Endianess>LittleEndian</Endianess>
  </FloatReg>
  <Enumeration Name="PixelFormat">
    <EnumEntry Name="Mono8"><Value>1</Value></EnumEntry>
    <EnumEntry Name="Mono16"><Value>2</Value></EnumEntry>
    <EnumEntry Name="RGB8"><Value>3</Value></EnumEntry>
    <pValue>PixelFormatReg</pValue>
  </Enumeration>
  <Boolean Name="ReverseX"><pValue>ReverseXReg</pValue><OnValue>1</OnValue><OffValue>0</OffValue></Boolean>
  <StringReg Name="DeviceUserID">
    <Address>0x300</Address><Length>16</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  </StringReg>
  <Enumeration Name="GainSelector">
    <EnumEntry Name="Red"><Value>0</Value></EnumEntry>
    <EnumEntry Name="Blue"><Value>1</Value></EnumEntry>
    <pValue>GainSelectorReg</pValue>
    <pSelected>Gain</pSelected>
  </Enumeration>
  <Port Name="Device"/>
)") +
    IntReg("WidthReg", kWidth) + IntReg("PixelFormatReg", kPixelFormat) + IntReg("ReverseXReg", kReverseX) +
    IntReg("GainSelectorReg", kGainSelector) +
    IntReg("Gain", kGain, "RW", "<pIndex Offset=\"4\">GainSelectorReg</pIndex>") +
    IntReg("WriteOnly", kWriteOnly, "WO") + IntReg("Refused", kRefused) + "</RegisterDescription>\n";

// Device memory that keeps a log of the words written and refuses writes to chosen addresses.
class RecordingPort : public LxTest::MemoryPort {
public:
    void Write(const void* buffer, int64_t address, int64_t length) override {
        if (refused.count(address))
            throw GenICam::AccessException("The device refuses the write");
        MemoryPort::Write(buffer, address, length);
        if (length == 4)
            written.emplace_back(address, Get32(address));
    }
    // The values written to one address, in order.
    std::vector<uint32_t> WrittenTo(int64_t address) const {
        std::vector<uint32_t> values;
        for (const auto& write : written) {
            if (write.first == address)
                values.push_back(write.second);
        }
        return values;
    }
    void PutDouble(int64_t address, double value) {
        std::memcpy(memory.data() + address, &value, sizeof value);
    }
    double GetDouble(int64_t address) const {
        double value;
        std::memcpy(&value, memory.data() + address, sizeof value);
        return value;
    }
    std::string Text(int64_t address, size_t length) const {
        std::string text(reinterpret_cast<const char*>(memory.data() + address), length);
        return text.substr(0, text.find('\0'));
    }

    std::vector<std::pair<int64_t, uint32_t>> written;
    std::set<int64_t> refused;
};

class StateStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        port.Put32(kWidth, 640);
        port.Put32(kPixelFormat, 1);
        port.Put32(kReverseX, 0);
        port.Put32(kGainSelector, 0);
        port.Put32(kGain, 10);      // Red
        port.Put32(kGain + 4, 20);  // Blue
        port.Put32(kRefused, 7);
        port.PutDouble(kExposure, kExposureValue);
        port.PutText(kUserId, "camera-1");
        try {
            nodeMap._LoadXMLFromString(kDescription.c_str());
        } catch (const GenICam::GenericException& e) {
            FAIL() << e.GetDescription();
        }
        ASSERT_TRUE(nodeMap._Connect(&port));
        GenParameterArrayManager::Build(&array, nodeMap._Ptr, &port);
        port.written.clear();
    }
    // Device memory is read again on every access.
    void Refresh() { array.InvalidateCache(); }

    RecordingPort port;
    GenApi::CNodeMapRef nodeMap;
    LxGenParameterArray array;
};

// A setter call and what it writes to the device.
struct Change {
    const char* what;
    std::function<LxResult(LxGenStateStack&)> set;
    std::function<bool(const RecordingPort&)> changed;   // the device holds the new value
    std::function<bool(const RecordingPort&)> original;  // the device holds the value from SetUp
};

std::vector<Change> Changes() {
    return {
        {"integer", [](LxGenStateStack& s) { return s.SetIntegerValue("Width", 800); },
         [](const RecordingPort& p) { return p.Get32(kWidth) == 800; },
         [](const RecordingPort& p) { return p.Get32(kWidth) == 640; }},
        {"float", [](LxGenStateStack& s) { return s.SetFloatValue("ExposureTime", 50.25); },
         [](const RecordingPort& p) { return p.GetDouble(kExposure) == 50.25; },
         [](const RecordingPort& p) { return p.GetDouble(kExposure) == kExposureValue; }},
        {"float by the smallest step",
         [](LxGenStateStack& s) {
             return s.SetFloatValue("ExposureTime", std::nextafter(kExposureValue, 0.0));
         },
         [](const RecordingPort& p) { return p.GetDouble(kExposure) == std::nextafter(kExposureValue, 0.0); },
         [](const RecordingPort& p) { return p.GetDouble(kExposure) == kExposureValue; }},
        {"enumeration by symbol", [](LxGenStateStack& s) { return s.SetEnumValue("PixelFormat", "RGB8"); },
         [](const RecordingPort& p) { return p.Get32(kPixelFormat) == 3; },
         [](const RecordingPort& p) { return p.Get32(kPixelFormat) == 1; }},
        {"enumeration by number",
         [](LxGenStateStack& s) { return s.SetEnumValue("PixelFormat", int64_t{2}); },
         [](const RecordingPort& p) { return p.Get32(kPixelFormat) == 2; },
         [](const RecordingPort& p) { return p.Get32(kPixelFormat) == 1; }},
        {"boolean", [](LxGenStateStack& s) { return s.SetBooleanValue("ReverseX", true); },
         [](const RecordingPort& p) { return p.Get32(kReverseX) == 1; },
         [](const RecordingPort& p) { return p.Get32(kReverseX) == 0; }},
        {"string", [](LxGenStateStack& s) { return s.SetStringValue("DeviceUserID", "bench"); },
         [](const RecordingPort& p) { return p.Text(kUserId, 16) == "bench"; },
         [](const RecordingPort& p) { return p.Text(kUserId, 16) == "camera-1"; }},
    };
}

TEST_F(StateStackTest, EveryKindIsChangedAndPutBack) {
    for (const Change& change : Changes()) {
        SCOPED_TRACE(change.what);
        {
            LxGenStateStack stack(&array);
            LxResult result = change.set(stack);
            EXPECT_TRUE(result.IsOK()) << result.GetDescription().str();
            EXPECT_TRUE(change.changed(port));
        }
        EXPECT_TRUE(change.original(port));
        Refresh();
    }
}

TEST_F(StateStackTest, TheCurrentValueChangesNothing) {
    const std::vector<std::pair<const char*, std::function<LxResult(LxGenStateStack&)>>> sameValues = {
        {"integer", [](LxGenStateStack& s) { return s.SetIntegerValue("Width", 640); }},
        {"float, bit for bit",
         [](LxGenStateStack& s) { return s.SetFloatValue("ExposureTime", kExposureValue); }},
        {"enumeration symbol", [](LxGenStateStack& s) { return s.SetEnumValue("PixelFormat", "Mono8"); }},
        {"enumeration number", [](LxGenStateStack& s) { return s.SetEnumValue("PixelFormat", int64_t{1}); }},
        {"boolean", [](LxGenStateStack& s) { return s.SetBooleanValue("ReverseX", false); }},
        {"string", [](LxGenStateStack& s) { return s.SetStringValue("DeviceUserID", "camera-1"); }},
    };
    for (const auto& row : sameValues) {
        SCOPED_TRACE(row.first);
        const int writesBefore = port.writes;
        {
            LogCapture log;
            LxGenStateStack stack(&array);
            EXPECT_EQ(row.second(stack), LxResultCode::OK);
            EXPECT_EQ(log.Count(), 0u);
        }
        EXPECT_EQ(port.writes, writesBefore) << "nothing is written, neither now nor at destruction";
    }
}

TEST_F(StateStackTest, RepeatedChangesArePutBackLatestFirst) {
    {
        LxGenStateStack stack(&array);
        ASSERT_EQ(stack.SetIntegerValue("Width", 800), LxResultCode::OK);
        ASSERT_EQ(stack.SetEnumValue("PixelFormat", "Mono16"), LxResultCode::OK);
        ASSERT_EQ(stack.SetIntegerValue("Width", 1024), LxResultCode::OK);
        ASSERT_EQ(stack.SetIntegerValue("Width", 1024), LxResultCode::OK);  // no change
        ASSERT_EQ(stack.SetIntegerValue("Width", 16), LxResultCode::OK);
    }
    EXPECT_EQ(port.WrittenTo(kWidth), (std::vector<uint32_t>{800, 1024, 16, 1024, 800, 640}));
    EXPECT_EQ(port.WrittenTo(kPixelFormat), (std::vector<uint32_t>{2, 1}));
    // The enumeration went back between the two restores of Width that surround its change.
    std::vector<int64_t> restoreOrder;
    for (size_t i = port.written.size() - 4; i < port.written.size(); ++i)
        restoreOrder.push_back(port.written[i].first);
    EXPECT_EQ(restoreOrder, (std::vector<int64_t>{kWidth, kWidth, kPixelFormat, kWidth}));
}

TEST_F(StateStackTest, ASelectedValueIsPutBackBeforeItsSelector) {
    {
        LxGenStateStack stack(&array);
        ASSERT_EQ(stack.SetEnumValue("GainSelector", "Blue"), LxResultCode::OK);
        ASSERT_EQ(stack.SetIntegerValue("Gain", 33), LxResultCode::OK);
        EXPECT_EQ(port.Get32(kGain + 4), 33u);
    }
    // In the other order the blue gain would have been written into the red one.
    EXPECT_EQ(port.Get32(kGainSelector), 0u);
    EXPECT_EQ(port.Get32(kGain), 10u);
    EXPECT_EQ(port.Get32(kGain + 4), 20u);
}

TEST_F(StateStackTest, ARefusedWriteLeavesNothingToPutBack) {
    port.refused.insert(kRefused);
    const std::vector<std::pair<const char*, std::function<LxResult(LxGenStateStack&)>>> refusals = {
        {"out of range", [](LxGenStateStack& s) { return s.SetIntegerValue("Width", 5000); }},
        {"refused by the device", [](LxGenStateStack& s) { return s.SetIntegerValue("Refused", 8); }},
        {"not a number",
         [](LxGenStateStack& s) {
             return s.SetFloatValue("ExposureTime", std::numeric_limits<double>::quiet_NaN());
         }},
    };
    for (const auto& row : refusals) {
        SCOPED_TRACE(row.first);
        port.written.clear();
        {
            LxGenStateStack stack(&array);
            LxResult result = row.second(stack);
            EXPECT_EQ(result, LxResultCode::GENAPI_EXCEPTION);
            EXPECT_FALSE(result.GetDescription().IsEmpty());
        }
        EXPECT_TRUE(port.written.empty());
    }
    EXPECT_EQ(port.Get32(kWidth), 640u);
}

TEST_F(StateStackTest, ANaNOnTheDeviceCountsAsDifferentFromANaNAsked) {
    port.PutDouble(kExposure, std::numeric_limits<double>::quiet_NaN());
    LxGenStateStack stack(&array);
    // Equal values would have been OK without a write; the attempt meets the range check.
    EXPECT_EQ(stack.SetFloatValue("ExposureTime", std::numeric_limits<double>::quiet_NaN()),
              LxResultCode::GENAPI_EXCEPTION);
}

TEST_F(StateStackTest, AValueThatCannotBeReadIsNotChanged) {
    LxGenStateStack stack(&array);
    EXPECT_EQ(stack.SetIntegerValue("WriteOnly", 5), LxResultCode::GENAPI_EXCEPTION);
    EXPECT_TRUE(port.WrittenTo(kWriteOnly).empty());
}

TEST_F(StateStackTest, NamesOfNoParameterOfThatKindAreNotFound) {
    const std::vector<std::pair<std::string, std::function<LxResult(LxGenStateStack&)>>> misses = {
        {"ExposureTime", [](LxGenStateStack& s) { return s.SetIntegerValue("ExposureTime", 1); }},
        {"Width", [](LxGenStateStack& s) { return s.SetFloatValue("Width", 1.0); }},
        {"Width", [](LxGenStateStack& s) { return s.SetEnumValue("Width", "Mono8"); }},
        {"PixelFormat", [](LxGenStateStack& s) { return s.SetBooleanValue("PixelFormat", true); }},
        {"ReverseX", [](LxGenStateStack& s) { return s.SetStringValue("ReverseX", "x"); }},
        {"NoSuchFeature", [](LxGenStateStack& s) { return s.SetEnumValue("NoSuchFeature", int64_t{1}); }},
    };
    for (const auto& row : misses) {
        SCOPED_TRACE(row.first);
        LogCapture log;
        {
            LxGenStateStack stack(&array);
            LxResult result = row.second(stack);
            EXPECT_EQ(result, LxResultCode::NOT_FOUND);
            EXPECT_EQ(result.GetDescription().str(), "Parameter not found: " + row.first);
        }
        const QoUtilsLib::LogRecord* line = log.Find("Parameter not found: " + row.first);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->file, "Libraries/LxGenICam/GenStateStack");
        EXPECT_EQ(line->function.rfind("LxGenICamLib::GenStateStack::Set", 0), 0u) << line->function;
    }
    LxGenStateStack withoutArray(nullptr);
    EXPECT_EQ(withoutArray.SetIntegerValue("Width", 1), LxResultCode::NOT_FOUND);
}

TEST_F(StateStackTest, SavingAndRestoringAreLogged) {
    LogCapture log;
    {
        LxGenStateStack stack(&array);
        ASSERT_EQ(stack.SetEnumValue("PixelFormat", "RGB8"), LxResultCode::OK);
        ASSERT_EQ(stack.SetFloatValue("ExposureTime", 2.5), LxResultCode::OK);
    }
    const QoUtilsLib::LogRecord* saved = log.Find("Saving PixelFormat state of Mono8");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->level, QoUtilsLib::LOG_INFORMATION);
    EXPECT_EQ(saved->function, "LxGenICamLib::GenStateStack::Push");
    // The float is remembered with every digit it has, not as its display shows it.
    EXPECT_NE(log.Find("Saving ExposureTime state of 1234.5678901"), nullptr);
    const QoUtilsLib::LogRecord* restored = log.Find("Setting PixelFormat back to Mono8");
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->function, "LxGenICamLib::GenStateStack::~GenStateStack");
    EXPECT_EQ(restored->file, "Libraries/LxGenICam/GenStateStack");
}

TEST_F(StateStackTest, AValueThatCannotBePutBackDoesNotStopTheOthers) {
    {
        LxGenStateStack stack(&array);
        ASSERT_EQ(stack.SetIntegerValue("Width", 800), LxResultCode::OK);
        ASSERT_EQ(stack.SetIntegerValue("Refused", 9), LxResultCode::OK);
        ASSERT_EQ(stack.SetBooleanValue("ReverseX", true), LxResultCode::OK);
        port.refused.insert(kRefused);
    }
    EXPECT_EQ(port.Get32(kRefused), 9u);
    EXPECT_EQ(port.Get32(kWidth), 640u);
    EXPECT_EQ(port.Get32(kReverseX), 0u);
}

}  // namespace
