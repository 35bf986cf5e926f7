// Software devices built with the factory, used through the parameter array, the port and the
// register map, with operation objects that compute, act and refuse.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "DynamicTestSupport.h"
#include "TestSupport.h"

using namespace LxGenICamLib;
using namespace WdUtilsLib::Device;
using dynamic_test::Named;
using dynamic_test::WithEntries;
using QoUtilsLib::Result;

namespace {

const int64_t kMono8 = 0x01080001;
const int64_t kMono16 = 0x01100007;

IntegerInfo* Integer(const std::string& name, const std::string& category, int64_t min, int64_t max) {
    auto* info = Named<IntegerInfo>(name, category);
    info->NameSpace = 0;
    info->Min = min;
    info->Max = max;
    return info;
}

CommandInfo* Command(const std::string& name, IOperation* action) {
    auto* info = Named<CommandInfo>(name, "AcquisitionControl");
    info->Operations.push_back(action);
    return info;
}

// A small camera whose device side is written as operation objects.
class SmallCamera : public testing::Test {
protected:
    void SetUp() override {
        DynamicFactory factory(&registers, nullptr, nullptr);
        auto* width = Integer("Width", "ImageFormatControl", 16, 4096);
        width->Inc = 16;
        width->OperationsA.push_back(OnWrite([](OperationContext& c) {
            return c.GetInteger("AcquisitionActive")
                       ? OperationContext::Refuse("Width cannot change while acquiring")
                       : Result();
        }));
        // Loading a user set changes them behind the node map's back: it must forget their values.
        width->pInvalidators = {"UserSetLoad"};
        factory.AddInteger(width);
        auto* height = Integer("Height", "ImageFormatControl", 1, 3072);
        height->pInvalidators = {"UserSetLoad"};
        factory.AddInteger(height);
        auto* format = WithEntries(Named<EnumInfo>("PixelFormat", "ImageFormatControl"), {"Mono8", "Mono16"});
        format->Entries.front()->HasValue = true;
        format->Entries.front()->Value = kMono8;
        format->Entries.back()->HasValue = true;
        format->Entries.back()->Value = kMono16;
        format->Entries.back()->EntryStrings = {"16 bits"};
        factory.AddEnum(format);
        auto* payload = Integer("PayloadSize", "ImageFormatControl", 0, IntegerInfo::sDefaultMaximum);
        payload->AccessMode = 0;
        payload->OperationsA.push_back(Compute([](OperationContext& c) {
            const uint64_t bitsPerPixel = (c.GetInteger("PixelFormat") >> 16) & 0xFF;
            return c.GetInteger("Width") * c.GetInteger("Height") * bitsPerPixel / 8;
        }));
        factory.AddInteger(payload);

        auto* active = Integer("AcquisitionActive", "AcquisitionControl", 0, 1);
        active->AccessMode = 0;
        factory.AddInteger(active);
        factory.AddCommand(Command("AcquisitionStart", OnWrite([](OperationContext& c) {
                                       c.SetInteger("AcquisitionActive", 1);
                                       c.SetInteger(0);  // done at once
                                   })));
        factory.AddCommand(Command("AcquisitionStop", OnWrite([](OperationContext& c) {
                                       c.SetInteger("AcquisitionActive", 0);
                                       c.SetInteger(0);
                                   })));
        for (const char* saved : {"SavedWidth", "SavedHeight"})
            factory.AddInteger(Integer(saved, "", 0, 4096));  // in no category: the device's own memory
        factory.AddCommand(Command("UserSetSave", OnWrite([](OperationContext& c) {
                                       c.SetInteger("SavedWidth", c.GetInteger("Width"));
                                       c.SetInteger("SavedHeight", c.GetInteger("Height"));
                                       c.SetInteger(0);
                                   })));
        factory.AddCommand(Command("UserSetLoad", OnWrite([](OperationContext& c) {
                                       c.SetInteger("Width", c.GetInteger("SavedWidth"));
                                       c.SetInteger("Height", c.GetInteger("SavedHeight"));
                                       c.SetInteger(0);
                                   })));

        auto* reverse = WithEntries(Named<BooleanInfo>("ReverseX", "ImageFormatControl"), {"True", "False"});
        reverse->Entries.front()->Operations.push_back(Operation([this](OperationContext&) { ++mirrored; }));
        factory.AddBoolean(reverse);
        auto* user = Named<StringInfo>("DeviceUserID", "DeviceControl");
        user->Length = 16;
        factory.AddString(user);
        auto* exposure = Named<FloatInfo>("ExposureTime", "AcquisitionControl");
        exposure->Length = 8;
        exposure->Min = 10.0;
        exposure->Max = 1e6;
        factory.AddFloat(exposure);
        auto* fixed = Integer("Fixed", "DeviceControl", 0, 100);
        fixed->Placement = 0;
        fixed->Address = 0x400;
        factory.AddInteger(fixed);
        auto* detached = Integer("Detached", "DeviceControl", 0, 100);
        detached->Placement = 2;
        factory.AddInteger(detached);

        ASSERT_TRUE(device.Create(factory).IsOK());
        array = device.GetParameterArray();
        map = device.GetRegisterMap();
        // The factory is gone from here on: what it handed out must stand on its own.
    }

    MemoryRegister& Reg(const std::string& name) {
        return *dynamic_cast<MemoryRegister*>(map->GetByName(name));
    }
    int64_t Get(const char* name) {
        int64_t value = -1;
        LxResult result = array->GetIntegerValue(name, value);
        EXPECT_TRUE(result.IsOK()) << name << ": " << result.GetDescription().GetAscii();
        return value;
    }
    void Set(const char* name, int64_t value) {
        LxResult result = array->SetIntegerValue(name, value);
        EXPECT_TRUE(result.IsOK()) << name << ": " << result.GetDescription().GetAscii();
    }
    void Execute(const char* name) {
        LxResult result = array->ExecuteCommand(name);
        EXPECT_TRUE(result.IsOK()) << name << ": " << result.GetDescription().GetAscii();
    }

    MemoryRegisterFactory registers;
    DynamicDevice device;
    LxGenParameterArray* array = nullptr;
    IRegisterMap* map = nullptr;
    int mirrored = 0;
};

TEST_F(SmallCamera, ComputedValuesFollowTheFeaturesTheyAreMadeFrom) {
    Set("Width", 640);
    Set("Height", 480);
    EXPECT_TRUE(array->SetEnumValue("PixelFormat", "Mono8").IsOK());
    EXPECT_EQ(640 * 480, Get("PayloadSize"));
    EXPECT_TRUE(array->SetEnumValue("PixelFormat", "Mono16").IsOK());
    Set("Width", 320);
    EXPECT_EQ(320 * 480 * 2, Get("PayloadSize"));
    EXPECT_EQ(kMono16, static_cast<int64_t>(Reg("PixelFormat").GetInteger()));  // the value, not the position
    EXPECT_FALSE(array->SetIntegerValue("PayloadSize", 1).IsOK());

    // The port reads the register where the map put it, and the description says the same place.
    const uint32_t address = Reg("Width").GetAddress();
    EXPECT_EQ(&Reg("Width"), map->GetByAddress(address));
    uint32_t raw = 0;
    device.GetPort()->Read(&raw, address, 4);
    EXPECT_EQ(320u, raw);
    auto* node = dynamic_cast<GenApi::IRegister*>(device.GetNodeMap()->_GetNode("WidthReg"));
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(static_cast<int64_t>(address), node->GetAddress());
}

TEST_F(SmallCamera, CommandsChangeOtherRegisters) {
    Set("Width", 800);
    Set("Height", 600);
    Execute("UserSetSave");
    Set("Width", 64);
    Set("Height", 48);
    Execute("UserSetLoad");
    EXPECT_EQ(800, Get("Width"));
    EXPECT_EQ(600, Get("Height"));

    Execute("AcquisitionStart");
    bool done = false;
    EXPECT_TRUE(array->GetCommand("AcquisitionStart")->IsDone(done).IsOK());
    EXPECT_TRUE(done);
    EXPECT_EQ(1, Get("AcquisitionActive"));
    LxResult refused = array->SetIntegerValue("Width", 1024);
    EXPECT_EQ(LxResultCode::GENAPI_EXCEPTION, static_cast<int32_t>(refused.GetCode()));
    const std::string description = refused.GetDescription().GetAscii();
    EXPECT_NE(std::string::npos, description.find("Register write error at 0x")) << description;
    EXPECT_NE(std::string::npos, description.find("Width cannot change while acquiring")) << description;
    EXPECT_EQ(800, Get("Width"));
    Execute("AcquisitionStop");
    Set("Width", 1024);
    EXPECT_EQ(1024, Get("Width"));
}

TEST_F(SmallCamera, BooleansStringsAndFloatsLiveInTheirRegisters) {
    EXPECT_TRUE(array->SetBooleanValue("ReverseX", true).IsOK());
    EXPECT_EQ(1u, Reg("ReverseX").GetInteger());
    EXPECT_EQ(1, mirrored);
    EXPECT_TRUE(array->SetBooleanValue("ReverseX", false).IsOK());
    EXPECT_EQ(0u, Reg("ReverseX").GetInteger());
    EXPECT_EQ(1, mirrored);
    MemoryRegister& format = Reg("PixelFormat");
    ASSERT_EQ(2u, format.GetEntryCount());
    EXPECT_EQ(1u, format.GetEntry(1)->Value);  // positions on the device side
    EXPECT_EQ("16 bits", format.GetEntry(1)->Strings.front());

    EXPECT_TRUE(array->SetStringValue("DeviceUserID", "left").IsOK());
    EXPECT_EQ("left", Reg("DeviceUserID").GetString());
    Reg("DeviceUserID").SetString("right");
    EXPECT_TRUE(array->InvalidateCache().IsOK());
    LxString text;
    EXPECT_TRUE(array->GetStringValue("DeviceUserID", text).IsOK());
    EXPECT_EQ("right", text);
    EXPECT_TRUE(array->SetFloatValue("ExposureTime", 1500.5).IsOK());
    EXPECT_EQ(1500.5, Reg("ExposureTime").GetFloat());
    EXPECT_FALSE(array->SetFloatValue("ExposureTime", 5.0).IsOK());
}

TEST_F(SmallCamera, PlacementDecidesWhereARegisterLives) {
    EXPECT_EQ(&Reg("Fixed"), map->GetByAddress(0x400));
    Set("Fixed", 42);
    EXPECT_EQ(42u, Reg("Fixed").GetInteger());
    EXPECT_EQ(nullptr, map->GetByName("Detached"));
    int64_t value = 0;
    LxResult missing = array->GetIntegerValue("Detached", value);
    EXPECT_FALSE(missing.IsOK());
    EXPECT_NE(std::string::npos,
              std::string(missing.GetDescription().GetAscii()).find("does not exist, cannot read"));
}

TEST_F(SmallCamera, HasTheTransportLayerLockOutsideEveryCategory) {
    LxGenInteger* locked = array->GetInteger("TLParamsLocked");
    ASSERT_NE(nullptr, locked);
    int64_t min = -1, max = -1;
    EXPECT_TRUE(array->GetIntegerRange("TLParamsLocked", min, max).IsOK());
    EXPECT_EQ(0, min);
    EXPECT_EQ(1, max);
    EXPECT_EQ(0, Get("TLParamsLocked"));
}

TEST(SoftwareDevice, FormulasSplitIntegersBitFieldsAndRawRegistersWorkOnTheDevice) {
    MemoryRegisterFactory registers;
    DynamicFactory factory(&registers, nullptr, nullptr);
    factory.AddInteger(Integer("Width", "Image", 0, 10000));
    auto* scale = Integer("Scale", "", 1, 100);
    scale->LocalValue = true;
    scale->Value = 10;
    factory.AddInteger(scale);
    auto* twice = Named<SwissKnifeInfo>("Twice", "Image");
    twice->Variables = {"Width"};
    twice->Formula = "Width*2";
    factory.AddIntSwissKnife(twice);
    auto* centimetres = Named<ConverterInfo>("WidthCm", "Image");
    centimetres->Variables = {"Scale"};
    centimetres->pConvertedValue = "Width";
    centimetres->FormulaTo = "FROM*Scale";
    centimetres->FormulaFrom = "TO/Scale";
    factory.AddFloatConverter(centimetres);
    auto* stamp = Integer("Timestamp", "Clock", IntegerInfo::sDefaultMinimum, IntegerInfo::sDefaultMaximum);
    stamp->Placement = 0;
    stamp->Address = 0x100;
    stamp->LowAddress = 0x104;
    stamp->AccessMode = 0;
    factory.AddInteger(stamp);  // its own register is the high half
    auto* low = Integer("StampLowWord", "", 0, 0xFFFFFFFF);
    low->Placement = 0;
    low->Address = 0x104;
    factory.AddInteger(low);
    auto* flags = Integer("Flags", "Image", 0, 15);
    flags->LSB = 4;
    flags->MSB = 7;
    factory.AddInteger(flags);
    auto* lut = Named<LxGenICamLib::RegisterInfo>("LUT", "Image");
    lut->Length = 16;
    factory.AddRegister(lut);
    DynamicDevice device;
    const Result created = device.Create(factory);
    ASSERT_TRUE(created.IsOK()) << created.GetMessage();
    LxGenParameterArray* array = device.GetParameterArray();
    IRegisterMap* map = device.GetRegisterMap();
    auto reg = [map](const char* name) -> MemoryRegister& {
        return *dynamic_cast<MemoryRegister*>(map->GetByName(name));
    };

    ASSERT_TRUE(array->SetIntegerValue("Width", 640).IsOK());
    int64_t value = 0;
    EXPECT_TRUE(array->GetIntegerValue("Twice", value).IsOK());
    EXPECT_EQ(1280, value);
    double centimetresValue = 0;
    EXPECT_TRUE(array->GetFloatValue("WidthCm", centimetresValue).IsOK());
    EXPECT_EQ(64.0, centimetresValue);
    EXPECT_TRUE(array->SetFloatValue("WidthCm", 32.0).IsOK());
    EXPECT_EQ(320u, reg("Width").GetInteger());

    reg("Timestamp").SetInteger(1);
    reg("StampLowWord").SetInteger(2);
    EXPECT_TRUE(array->GetIntegerValue("Timestamp", value).IsOK());
    EXPECT_EQ(0x100000002, value);

    reg("Flags").SetInteger(0xAB);
    EXPECT_TRUE(array->GetIntegerValue("Flags", value).IsOK());
    EXPECT_EQ(0xA, value);
    EXPECT_TRUE(array->SetIntegerValue("Flags", 3).IsOK());
    EXPECT_EQ(0x3Bu, reg("Flags").GetInteger());

    uint8_t table[16];
    for (int i = 0; i < 16; ++i)
        table[i] = static_cast<uint8_t>(i * 3);
    EXPECT_TRUE(array->GetRegister("LUT")->Set(table, 16).IsOK());
    EXPECT_EQ(std::vector<uint8_t>(table, table + 16), reg("LUT").GetBytes());
}

TEST(SoftwareDevice, AThrowingOrRefusingOperationIsAnErrorOfTheAccessNeverACrash) {
    struct Row {
        const char* name;
        std::function<Result(OperationContext&)> operation;
        const char* reason;
    };
    const Row rows[] = {
        {"refusal", [](OperationContext&) { return OperationContext::Refuse("not now"); }, "not now"},
        {"standard exception", [](OperationContext&) -> Result { throw std::logic_error("broken"); },
         "broken"},
        {"anything thrown", [](OperationContext&) -> Result { throw "text"; }, "unknown exception"},
        {"engine exception", [](OperationContext&) -> Result { throw GenICam::RuntimeException("inner"); },
         "inner"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MemoryRegisterFactory registers;
        DynamicFactory factory(&registers, nullptr, nullptr);
        auto* faulty = Integer("Faulty", "Cat", 0, 100);
        faulty->OperationsA.push_back(Operation(row.operation));
        factory.AddInteger(faulty);
        DynamicDevice device;
        ASSERT_TRUE(device.Create(factory).IsOK());
        LxGenParameterArray* array = device.GetParameterArray();
        int64_t value = 0;
        for (bool write : {false, true}) {
            LxResult result =
                write ? array->SetIntegerValue("Faulty", 5) : array->GetIntegerValue("Faulty", value);
            EXPECT_EQ(LxResultCode::GENAPI_EXCEPTION, static_cast<int32_t>(result.GetCode()));
            const std::string description = result.GetDescription().GetAscii();
            EXPECT_NE(std::string::npos,
                      description.find(write ? "Register write error" : "Register read error"))
                << description;
            EXPECT_NE(std::string::npos, description.find(row.reason)) << description;
        }
        const uint32_t address = device.GetRegisterMap()->GetByName("Faulty")->GetAddress();
        EXPECT_THROW(device.GetPort()->Read(&value, address, 4), GenICam::RuntimeException);
    }
}

TEST(SoftwareDevice, ADescriptionThatDoesNotLoadGivesNothingOut) {
    testing_support::LogCapture log;
    DynamicFactory factory(nullptr, nullptr, nullptr);
    auto* width = Named<IntegerInfo>("Width", "Cat");
    width->pValue = "Nowhere";
    factory.AddInteger(width);
    LxGenParameterArray* array = nullptr;
    GenApi::CNodeMapRef* nodeMap = nullptr;
    GenApi::IPort* port = nullptr;
    IRegisterMap* map = nullptr;
    const Result result = factory.Create(&array, &nodeMap, &port, &map);
    EXPECT_EQ(LxResultCode::XML_RETRIEVAL_ERROR, result.GetCode());
    EXPECT_TRUE(array == nullptr && nodeMap == nullptr && port == nullptr && map == nullptr);
    bool logged = false;
    for (const QoUtilsLib::LogRecord& record : log.Records())
        logged |= record.level == QoUtilsLib::LOG_ERROR &&
                  record.function == "LxGenICamLib::DynamicFactory::Create" &&
                  record.message.find("Could not build camera GenApi interface: ") == 0 &&
                  record.message.find("Nowhere") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(SoftwareDevice, AFactoryThatHandedItsDeviceOutAddsAndCreatesNothingMore) {
    DynamicFactory factory(nullptr, nullptr, nullptr);
    DynamicDevice device;
    ASSERT_TRUE(device.Create(factory).IsOK());
    EXPECT_NE(nullptr, device.GetParameterArray()->GetInteger("TLParamsLocked"));
    const std::string written(factory.GetDocument());
    EXPECT_EQ(LxResultCode::STATE_ERROR, factory.AddInteger(Named<IntegerInfo>("Late")).GetCode());
    DynamicDevice second;
    EXPECT_EQ(LxResultCode::STATE_ERROR, second.Create(factory).GetCode());
    LxString text;
    EXPECT_EQ(LxResultCode::STATE_ERROR, factory.Create(text, false).GetCode());
    EXPECT_EQ(written, factory.GetDocument());
}

}  // namespace
