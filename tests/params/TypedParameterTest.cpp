// The typed parameters, enumeration entries and categories: the calls they make, their messages
// when the node raises, the representation mapping, the string length check and entry lookups.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeNodeMap.h"
#include "GenParameterInternal.h"
#include "LxGenParameters.h"
#include "TestSupport.h"

using fake::AsFeature;
using fake::FakeNodeMap;
using LxGenICamLib::GenParameterAccess;
using LxGenICamLib::GenParameterArrayManager;
using testing_support::LogCapture;
using testing_support::Text;

namespace {

class TypedTest : public ::testing::Test {
protected:
    void SetUp() override {
        integer = &map.Add<fake::IntegerNode>("Int");
        floating = &map.Add<fake::FloatNode>("Flt");
        boolean = &map.Add<fake::BooleanNode>("Bool");
        command = &map.Add<fake::CommandNode>("Cmd");
        enumeration = &map.Add<fake::EnumNode>("Enum");
        off = &map.AddEntry(*enumeration, "Off", 0);
        on = &map.AddEntry(*enumeration, "On", 1);
        alias = &map.AddEntry(*enumeration, "AlsoOn", 1);
        string = &map.Add<fake::StringNode>("Str");
        reg = &map.Add<fake::RegisterNode>("Reg");
        map.AddRoot().features = {AsFeature(*integer), AsFeature(*floating),    AsFeature(*boolean),
                                  AsFeature(*command), AsFeature(*enumeration), AsFeature(*string),
                                  AsFeature(*reg)};
        GenParameterArrayManager::Build(&array, &map, nullptr);
        ASSERT_EQ(array.GetCount(), 7u);
    }
    const LxGenEnumEntry* Entry(const char* name) {
        const LxGenEnumEntry* entry = nullptr;
        EXPECT_TRUE(array.GetEnum("Enum")->GetEntryByName(name, &entry).IsOK()) << name;
        return entry;
    }

    FakeNodeMap map;
    fake::IntegerNode* integer = nullptr;
    fake::FloatNode* floating = nullptr;
    fake::BooleanNode* boolean = nullptr;
    fake::CommandNode* command = nullptr;
    fake::EnumNode* enumeration = nullptr;
    fake::EntryNode* off = nullptr;
    fake::EntryNode* on = nullptr;
    fake::EntryNode* alias = nullptr;
    fake::StringNode* string = nullptr;
    fake::RegisterNode* reg = nullptr;
    LxGenParameterArray array;
};

TEST_F(TypedTest, ValuesTravelBothWays) {
    integer->intValue = 640;
    integer->intMin = 16;
    integer->intMax = 4096;
    integer->intInc = 8;
    int64_t i = 0;
    auto* intParameter = array.GetInteger("Int");
    ASSERT_TRUE(intParameter->GetValue(i).IsOK());
    EXPECT_EQ(i, 640);
    ASSERT_TRUE(intParameter->GetMin(i).IsOK());
    EXPECT_EQ(i, 16);
    ASSERT_TRUE(intParameter->GetMax(i).IsOK());
    EXPECT_EQ(i, 4096);
    ASSERT_TRUE(intParameter->GetIncrement(i).IsOK());
    EXPECT_EQ(i, 8);
    ASSERT_TRUE(intParameter->SetValue(-5).IsOK());
    EXPECT_EQ(integer->intValue, -5);
    LxString unit;
    ASSERT_TRUE(intParameter->GetUnit(unit).IsOK());
    EXPECT_EQ(Text(unit), "px");

    double d = 0;
    auto* floatParameter = array.GetFloat("Flt");
    ASSERT_TRUE(floatParameter->SetValue(0.25).IsOK());
    ASSERT_TRUE(floatParameter->GetValue(d).IsOK());
    EXPECT_EQ(d, 0.25);
    ASSERT_TRUE(floatParameter->GetMin(d).IsOK());
    EXPECT_EQ(d, -1);
    ASSERT_TRUE(floatParameter->GetMax(d).IsOK());
    EXPECT_EQ(d, 1);
    ASSERT_TRUE(floatParameter->GetUnit(unit).IsOK());
    EXPECT_EQ(Text(unit), "us");

    bool b = false;
    ASSERT_TRUE(array.GetBoolean("Bool")->SetValue(true).IsOK());
    ASSERT_TRUE(array.GetBoolean("Bool")->GetValue(b).IsOK());
    EXPECT_TRUE(b);

    ASSERT_TRUE(array.GetCommand("Cmd")->Execute().IsOK());
    EXPECT_EQ(command->executed, 1);
    command->done = false;
    bool done = true;
    ASSERT_TRUE(array.GetCommand("Cmd")->IsDone(done).IsOK());
    EXPECT_FALSE(done);

    auto* enumParameter = array.GetEnum("Enum");
    enumeration->text = "On";
    enumeration->enumValue = 1;
    LxString symbolic;
    ASSERT_TRUE(enumParameter->GetValue(symbolic).IsOK());
    EXPECT_EQ(Text(symbolic), "On");
    ASSERT_TRUE(enumParameter->GetValue(i).IsOK());
    EXPECT_EQ(i, 1);
    ASSERT_TRUE(enumParameter->SetValue("Off").IsOK());
    EXPECT_EQ(enumeration->text, "Off");
    ASSERT_TRUE(enumParameter->SetValue(int64_t{0}).IsOK());
    EXPECT_EQ(enumeration->enumValue, 0);

    LxString text;
    ASSERT_TRUE(array.GetString("Str")->SetValue("hello").IsOK());
    ASSERT_TRUE(array.GetString("Str")->GetValue(text).IsOK());
    EXPECT_EQ(Text(text), "hello");
    int64_t maxLength = 0;
    ASSERT_TRUE(array.GetString("Str")->GetMaxLength(maxLength).IsOK());
    EXPECT_EQ(maxLength, 16);

    auto* regParameter = array.GetRegister("Reg");
    const uint8_t written[4] = {1, 2, 3, 4};
    ASSERT_TRUE(regParameter->Set(written, 4).IsOK());
    uint8_t read[4] = {};
    ASSERT_TRUE(regParameter->Get(read, 4).IsOK());
    EXPECT_EQ(std::vector<uint8_t>(read, read + 4), std::vector<uint8_t>(written, written + 4));
    int64_t length = 0;
    ASSERT_TRUE(regParameter->GetLength(length).IsOK());
    EXPECT_EQ(length, 4);
}

// Reads go without verification and with the cache allowed; writes and commands verify.
TEST_F(TypedTest, ReadsAreUnverifiedAndCachedWritesAreVerified) {
    struct Case {
        const char* label;
        fake::FakeCore* node;
        const char* operation;
        bool verify;
        bool checkCache;
        std::function<LxResult()> call;
    };
    int64_t i = 0;
    double d = 0;
    bool b = false;
    LxString s;
    uint8_t buffer[4];
    const Case cases[] = {
        {"integer get", integer, "GetValue", false, true,
         [&] { return array.GetInteger("Int")->GetValue(i); }},
        {"integer set", integer, "SetValue", true, false,
         [&] { return array.GetInteger("Int")->SetValue(1); }},
        {"float get", floating, "GetValue", false, true, [&] { return array.GetFloat("Flt")->GetValue(d); }},
        {"float set", floating, "SetValue", true, false, [&] { return array.GetFloat("Flt")->SetValue(1); }},
        {"bool get", boolean, "GetValue", false, true, [&] { return array.GetBoolean("Bool")->GetValue(b); }},
        {"bool set", boolean, "SetValue", true, false,
         [&] { return array.GetBoolean("Bool")->SetValue(true); }},
        {"execute", command, "Execute", true, false, [&] { return array.GetCommand("Cmd")->Execute(); }},
        {"is done", command, "IsDone", true, false, [&] { return array.GetCommand("Cmd")->IsDone(b); }},
        {"enum get text", enumeration, "ToString", false, true,
         [&] { return array.GetEnum("Enum")->GetValue(s); }},
        {"enum get int", enumeration, "GetIntValue", false, true,
         [&] { return array.GetEnum("Enum")->GetValue(i); }},
        {"enum set text", enumeration, "FromString", true, false,
         [&] { return array.GetEnum("Enum")->SetValue("On"); }},
        {"enum set int", enumeration, "SetIntValue", true, false,
         [&] { return array.GetEnum("Enum")->SetValue(int64_t{1}); }},
        {"string get", string, "GetValue", false, true, [&] { return array.GetString("Str")->GetValue(s); }},
        {"string set", string, "SetValue", true, false,
         [&] { return array.GetString("Str")->SetValue("x"); }},
        {"register get", reg, "Get", false, true, [&] { return array.GetRegister("Reg")->Get(buffer, 4); }},
        {"register set", reg, "Set", true, false, [&] { return array.GetRegister("Reg")->Set(buffer, 4); }},
    };
    for (const Case& c : cases) {
        c.node->calls.clear();
        ASSERT_TRUE(c.call().IsOK()) << c.label;
        const fake::Call* call = c.node->LastCall(c.operation);
        ASSERT_NE(call, nullptr) << c.label;
        EXPECT_EQ(call->verify, c.verify) << c.label;
        if (c.checkCache) {
            EXPECT_FALSE(call->ignoreCache) << c.label;
        }
    }
}

// When the node raises: the code, the exact message (with the value that was to be set), the
// logged function and file, and the last error.
TEST_F(TypedTest, ErrorFrameMessages) {
    struct Case {
        fake::FakeCore* node;
        const char* failing;
        const char* function;
        const char* file;
        std::string prefix;  // the message up to the description
        std::function<LxResult()> call;
    };
    int64_t i = 0;
    double d = 0;
    bool b = false;
    LxString s;
    LxGenRepresentation representation = LxGenRepresentationLinear;
    uint8_t buffer[8];
    const Case cases[] = {
        {integer, "GetValue", "LxGenInteger::GetValue", "LxGenInteger",
         "GenApi exception on Int GetValue: ", [&] { return array.GetInteger("Int")->GetValue(i); }},
        {integer, "SetValue", "LxGenInteger::SetValue", "LxGenInteger",
         "GenApi exception on Int SetValue -5: ", [&] { return array.GetInteger("Int")->SetValue(-5); }},
        {integer, "GetMin", "LxGenInteger::GetMin", "LxGenInteger",
         "GenApi exception on Int GetMin: ", [&] { return array.GetInteger("Int")->GetMin(i); }},
        {integer, "GetMax", "LxGenInteger::GetMax", "LxGenInteger",
         "GenApi exception on Int GetMax: ", [&] { return array.GetInteger("Int")->GetMax(i); }},
        {integer, "GetInc", "LxGenInteger::GetIncrement", "LxGenInteger",
         "GenApi exception on Int GetIncrement: ", [&] { return array.GetInteger("Int")->GetIncrement(i); }},
        {integer, "GetRepresentation", "LxGenInteger::GetRepresentation", "LxGenInteger",
         "GenApi exception on Int GetRepresentation: ",
         [&] { return array.GetInteger("Int")->GetRepresentation(representation); }},
        {integer, "GetUnit", "LxGenInteger::GetUnit", "LxGenInteger",
         "GenApi exception on Int GetUnit: ", [&] { return array.GetInteger("Int")->GetUnit(s); }},
        {floating, "GetValue", "LxGenFloat::GetValue", "LxGenFloat",
         "GenApi exception on Flt GetValue: ", [&] { return array.GetFloat("Flt")->GetValue(d); }},
        {floating, "SetValue", "LxGenFloat::SetValue", "LxGenFloat",
         "GenApi exception on Flt SetValue 1.500000: ", [&] { return array.GetFloat("Flt")->SetValue(1.5); }},
        {floating, "GetMin", "LxGenFloat::GetMin", "LxGenFloat",
         "GenApi exception on Flt GetMin: ", [&] { return array.GetFloat("Flt")->GetMin(d); }},
        {floating, "GetMax", "LxGenFloat::GetMax", "LxGenFloat",
         "GenApi exception on Flt GetMax: ", [&] { return array.GetFloat("Flt")->GetMax(d); }},
        {floating, "GetRepresentation", "LxGenFloat::GetRepresentation", "LxGenFloat",
         "GenApi exception on Flt GetRepresentation: ",
         [&] { return array.GetFloat("Flt")->GetRepresentation(representation); }},
        {floating, "GetUnit", "LxGenFloat::GetUnit", "LxGenFloat",
         "GenApi exception on Flt GetUnit: ", [&] { return array.GetFloat("Flt")->GetUnit(s); }},
        {boolean, "GetValue", "LxGenBoolean::GetValue", "LxGenBoolean",
         "GenApi exception on Bool GetValue: ", [&] { return array.GetBoolean("Bool")->GetValue(b); }},
        {boolean, "SetValue", "LxGenBoolean::SetValue", "LxGenBoolean",
         "GenApi exception on Bool SetValue( false ): ",
         [&] { return array.GetBoolean("Bool")->SetValue(false); }},
        {boolean, "SetValue", "LxGenBoolean::SetValue", "LxGenBoolean",
         "GenApi exception on Bool SetValue( true ): ",
         [&] { return array.GetBoolean("Bool")->SetValue(true); }},
        {command, "Execute", "LxGenCommand::Execute", "LxGenCommand",
         "GenApi exception on Cmd Execute: ", [&] { return array.GetCommand("Cmd")->Execute(); }},
        {command, "IsDone", "LxGenCommand::IsDone", "LxGenCommand",
         "GenApi exception Cmd IsDone: ", [&] { return array.GetCommand("Cmd")->IsDone(b); }},
        {enumeration, "ToString", "LxGenEnum::GetValue", "LxGenEnum",
         "GenApi exception on Enum GetValue: ", [&] { return array.GetEnum("Enum")->GetValue(s); }},
        {enumeration, "GetIntValue", "LxGenEnum::GetValue", "LxGenEnum",
         "GenApi exception on Enum GetValue: ", [&] { return array.GetEnum("Enum")->GetValue(i); }},
        {enumeration, "FromString", "LxGenEnum::SetValue", "LxGenEnum",
         "GenApi exception on Enum SetValue Auto: ", [&] { return array.GetEnum("Enum")->SetValue("Auto"); }},
        {enumeration, "SetIntValue", "LxGenEnum::SetValue", "LxGenEnum",
         "GenApi exception on Enum SetValue 7: ",
         [&] { return array.GetEnum("Enum")->SetValue(int64_t{7}); }},
        {string, "GetValue", "LxGenString::GetValue", "LxGenString",
         "GenApi exception, Str GetValue: ", [&] { return array.GetString("Str")->GetValue(s); }},
        {string, "SetValue", "LxGenString::SetValue", "LxGenString",
         "GenApi exception, Str SetValue: ", [&] { return array.GetString("Str")->SetValue("abc"); }},
        {string, "GetMaxLength", "LxGenString::GetMaxLength", "LxGenString",
         "GenApi exception, Str GetMaxLength: ", [&] { return array.GetString("Str")->GetMaxLength(i); }},
        {reg, "Get", "LxGenRegister::Get", "LxGenRegister",
         "GenApi exception, Reg Get 8 bytes: ", [&] { return array.GetRegister("Reg")->Get(buffer, 8); }},
        {reg, "Set", "LxGenRegister::Set", "LxGenRegister",
         "GenApi exception, Reg Set 3 bytes: ", [&] { return array.GetRegister("Reg")->Set(buffer, 3); }},
        {reg, "GetLength", "LxGenRegister::GetLength", "LxGenRegister",
         "GenApi exception, Reg GetLength: ", [&] { return array.GetRegister("Reg")->GetLength(i); }},
    };
    for (const Case& c : cases) {
        c.node->failing = {c.failing};
        LogCapture log;
        LxResult result = c.call();
        c.node->failing.clear();
        const std::string description = c.node->FailureText(c.failing);
        EXPECT_EQ(result.GetCode(), LxResultCode::GENAPI_EXCEPTION) << c.function;
        EXPECT_EQ(Text(result.GetDescription()), c.prefix + description) << c.function;
        auto records = log.Records();
        ASSERT_EQ(records.size(), 1u) << c.function;
        EXPECT_EQ(records[0].message, c.prefix + description);
        EXPECT_EQ(records[0].level, QoUtilsLib::LOG_ERROR);
        EXPECT_EQ(records[0].function, c.function);
        EXPECT_EQ(records[0].file, std::string("Libraries/LxGenICam/") + c.file);
        LxGenParameter* parameter = array.Get(c.node->name.c_str());
        EXPECT_EQ(Text(GenParameterAccess::Record(parameter)->lastError.Get()), description) << c.function;
    }
}

TEST_F(TypedTest, FailedReadsLeaveOutputsAlone) {
    integer->failing = {"GetValue", "GetMin"};
    string->failing = {"GetValue"};
    LogCapture log;
    int64_t i = 42;
    EXPECT_FALSE(array.GetInteger("Int")->GetValue(i).IsOK());
    EXPECT_FALSE(array.GetInteger("Int")->GetMin(i).IsOK());
    EXPECT_EQ(i, 42);
    LxString s("kept");
    EXPECT_FALSE(array.GetString("Str")->GetValue(s).IsOK());
    EXPECT_EQ(Text(s), "kept");
}

// Only numbers the node map's enumeration can hold are tried: anything else would be undefined.
TEST_F(TypedTest, IntegerRepresentation) {
    struct Case {
        int node;
        LxGenRepresentation expected;
    } cases[] = {
        {0, LxGenRepresentationLinear},     {1, LxGenRepresentationLogarithmic},
        {2, LxGenRepresentationBoolean},    {3, LxGenRepresentationPureNumber},
        {4, LxGenRepresentationHexNumber},  {5, LxGenRepresentationIPV4Address},
        {6, LxGenRepresentationMACAddress}, {7, LxGenRepresentationUndefined},
    };
    for (const Case& c : cases) {
        integer->intRepresentation = static_cast<GenApi::ERepresentation>(c.node);
        LxGenRepresentation representation = LxGenRepresentationHexNumber;
        ASSERT_TRUE(array.GetInteger("Int")->GetRepresentation(representation).IsOK());
        EXPECT_EQ(representation, c.expected) << c.node;
    }
    integer->failing = {"GetRepresentation"};
    LogCapture log;
    LxGenRepresentation representation = LxGenRepresentationHexNumber;
    EXPECT_FALSE(array.GetInteger("Int")->GetRepresentation(representation).IsOK());
    EXPECT_EQ(representation, LxGenRepresentationLinear);  // set before asking
}

TEST_F(TypedTest, FloatRepresentation) {
    struct Case {
        int node;
        LxGenRepresentation expected;
    } cases[] = {
        {0, LxGenRepresentationLinear},    {1, LxGenRepresentationLogarithmic},
        {2, LxGenRepresentationBoolean},   {3, LxGenRepresentationPureNumber},
        {4, LxGenRepresentationHexNumber}, {5, LxGenRepresentationLinear},
        {6, LxGenRepresentationLinear},    {7, LxGenRepresentationLinear},
    };
    for (const Case& c : cases) {
        floating->floatRepresentation = static_cast<GenApi::ERepresentation>(c.node);
        LxGenRepresentation representation = LxGenRepresentationMACAddress;
        ASSERT_TRUE(array.GetFloat("Flt")->GetRepresentation(representation).IsOK());
        EXPECT_EQ(representation, c.expected) << c.node;
    }
}

TEST_F(TypedTest, StringLengthCheck) {
    auto* parameter = array.GetString("Str");
    string->maxLength = 16;
    ASSERT_TRUE(parameter->SetValue(std::string(15, 'a')).IsOK());
    EXPECT_EQ(string->stringValue, std::string(15, 'a'));

    string->calls.clear();
    LogCapture log;
    LxResult result = parameter->SetValue(std::string(16, 'b'));
    const std::string message =
        "String is longer than allowed: 16 characters when the maximum allowed is 15 plus a NULL terminator.";
    EXPECT_EQ(result.GetCode(), LxResultCode::INVALID_PARAMETER);
    EXPECT_EQ(Text(result.GetDescription()), message);
    ASSERT_NE(log.Find(message), nullptr);
    EXPECT_EQ(log.Find(message)->function, "LxGenString::SetValue");
    EXPECT_EQ(string->CountCalls("SetValue"), 0u);  // the node is not written
    EXPECT_EQ(string->stringValue, std::string(15, 'a'));
}

// A text that holds a NULL character is refused before the node sees it: the node would take it
// only up to the NULL.
TEST_F(TypedTest, TextsHoldingANullCharacterAreRefused) {
    const LxString withNull(std::string("ab\0cd", 5));
    struct Case {
        const char* function;
        fake::FakeCore* node;
        const char* name;
        std::function<LxResult()> run;
        const char* nodeOperation;  // what the node would have been asked
        int position;               // of the NULL
    } cases[] = {
        {"LxGenString::SetValue", string, "Str", [&] { return array.GetString("Str")->SetValue(withNull); },
         "SetValue", 2},
        {"LxGenString::SetValue", string, "Str", [&] { return array.SetStringValue("Str", withNull); },
         "SetValue", 2},
        {"LxGenParameter::FromString", string, "Str", [&] { return array.Get("Str")->FromString(withNull); },
         "FromString", 2},
        {"LxGenParameter::FromString", integer, "Int",
         [&] {
             return array.Get("Int")->FromString(
                 LxString(std::string("5\0"
                                      "9",
                                      3)));
         },
         "FromString", 1},
        {"LxGenEnum::SetValue", enumeration, "Enum",
         [&] { return array.GetEnum("Enum")->SetValue(LxString(std::string("On\0", 3))); }, "FromString", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        c.node->calls.clear();
        LogCapture log;
        LxResult result = c.run();
        EXPECT_EQ(result.GetCode(), LxResultCode::INVALID_PARAMETER);
        const std::string message = "Value for " + std::string(c.name) +
                                    " holds a NULL character at position " + std::to_string(c.position) +
                                    "; a text ends at its first NULL";
        EXPECT_EQ(Text(result.GetDescription()), message);
        ASSERT_NE(log.Find(message), nullptr);
        EXPECT_EQ(log.Find(message)->function, c.function);
        EXPECT_EQ(c.node->CountCalls(c.nodeOperation), 0u);
    }
}

TEST_F(TypedTest, StringWhoseMaximumCannotBeReadAcceptsNothing) {
    auto* parameter = array.GetString("Str");
    string->failing = {"GetMaxLength"};
    for (const char* text : {"", "x"}) {
        LogCapture log;
        LxResult result = parameter->SetValue(text);
        EXPECT_EQ(result.GetCode(), LxResultCode::INVALID_PARAMETER) << text;
        const std::string message = std::string("String is longer than allowed: ") +
                                    std::to_string(std::string(text).size()) +
                                    " characters when the maximum allowed is -1 plus a NULL terminator.";
        EXPECT_EQ(Text(result.GetDescription()), message);
        // The failed GetMaxLength is reported and kept as last error too.
        EXPECT_NE(log.Find("GenApi exception, Str GetMaxLength: " + string->FailureText("GetMaxLength")),
                  nullptr);
        EXPECT_EQ(log.Count(), 2u);
    }
    EXPECT_EQ(Text(GenParameterAccess::Record(array.Get("Str"))->lastError.Get()),
              string->FailureText("GetMaxLength"));
    EXPECT_EQ(string->CountCalls("SetValue"), 0u);
}

TEST_F(TypedTest, RegisterSetFailureNamesTheStoredDescription) {
    reg->failing = {"Set"};
    LogCapture log;
    const uint8_t data[2] = {9, 9};
    LxResult result = array.GetRegister("Reg")->Set(data, 2);
    EXPECT_EQ(Text(result.GetDescription()), "GenApi exception, Reg Set 2 bytes: " + reg->FailureText("Set"));
}

// Entries: the list Build kept (Off, On, AlsoOn), looked up by position, name and value.
TEST_F(TypedTest, EntryLookups) {
    auto* parameter = array.GetEnum("Enum");
    int64_t count = 0;
    ASSERT_TRUE(parameter->GetEntriesCount(count).IsOK());
    EXPECT_EQ(count, 3);

    const LxGenEnumEntry* sentinel = reinterpret_cast<const LxGenEnumEntry*>(0x1);
    for (int64_t index : {int64_t{-1}, count, int64_t{1} << 40}) {
        LogCapture log;
        const LxGenEnumEntry* entry = sentinel;
        LxResult result = parameter->GetEntryByIndex(index, &entry);
        EXPECT_EQ(result.GetCode(), LxResultCode::NOT_FOUND) << index;
        EXPECT_EQ(Text(result.GetDescription()), "");
        EXPECT_EQ(entry, sentinel);
        EXPECT_EQ(log.Count(), 0u);
    }
    const LxGenEnumEntry* byIndex = nullptr;
    ASSERT_TRUE(parameter->GetEntryByIndex(1, &byIndex).IsOK());
    EXPECT_EQ(byIndex, Entry("On"));

    {
        LogCapture log;
        const LxGenEnumEntry* entry = sentinel;
        LxResult result = parameter->GetEntryByName("on", &entry);  // exact match only
        EXPECT_EQ(result.GetCode(), LxResultCode::NOT_FOUND);
        EXPECT_EQ(Text(result.GetDescription()), "");
        EXPECT_EQ(entry, sentinel);
        EXPECT_EQ(log.Count(), 0u);
    }

    const LxGenEnumEntry* byValue = nullptr;
    ASSERT_TRUE(parameter->GetEntryByValue(1, &byValue).IsOK());
    EXPECT_EQ(byValue, Entry("On"));  // the first of two with that value
    {
        LogCapture log;
        LxResult result = parameter->GetEntryByValue(5, &byValue);
        EXPECT_EQ(result.GetCode(), LxResultCode::NOT_FOUND);
        EXPECT_EQ(Text(result.GetDescription()), "Requested entry not found");
        ASSERT_NE(log.Find("Requested entry not found"), nullptr);
        EXPECT_EQ(log.Find("Requested entry not found")->function, "LxGenEnum::GetEntryByValue");
    }
    {
        on->failing = {"GetValue"};
        LogCapture log;
        LxResult result = parameter->GetEntryByValue(1, &byValue);
        EXPECT_EQ(result.GetCode(), LxResultCode::GENAPI_EXCEPTION);
        EXPECT_EQ(Text(result.GetDescription()),
                  "GenApi exception on Enum GetEntryByValue 1: " + on->FailureText("GetValue"));
        EXPECT_EQ(Text(GenParameterAccess::Record(array.Get("Enum"))->lastError.Get()),
                  on->FailureText("GetValue"));
    }
}

TEST_F(TypedTest, EntriesCountedAtBuildTimeOnly) {
    map.AddEntry(*enumeration, "Late", 9);
    int64_t count = 0;
    ASSERT_TRUE(array.GetEnum("Enum")->GetEntriesCount(count).IsOK());
    EXPECT_EQ(count, 3);
}

TEST_F(TypedTest, EntryOperations) {
    const LxGenEnumEntry* entry = Entry("On");
    ASSERT_NE(entry, nullptr);
    on->failing = {"GetName", "GetSymbolic"};  // the name was taken by Build
    LxString text;
    ASSERT_TRUE(entry->GetName(text).IsOK());
    EXPECT_EQ(Text(text), "On");
    on->failing.clear();

    on->entryValue = 12;
    int64_t value = 0;
    ASSERT_TRUE(entry->GetValue(value).IsOK());
    EXPECT_EQ(value, 12);
    ASSERT_TRUE(entry->GetDescription(text).IsOK());
    EXPECT_EQ(Text(text), "description");
    ASSERT_TRUE(entry->GetDisplayName(text).IsOK());
    EXPECT_EQ(Text(text), "display name");
    ASSERT_TRUE(entry->GetToolTip(text).IsOK());
    EXPECT_EQ(Text(text), "tool tip");

    on->nameSpace = GenApi::Standard;
    LxGenNameSpace nameSpace = LxGenNameSpaceCustom;
    ASSERT_TRUE(entry->GetNameSpace(nameSpace).IsOK());
    EXPECT_EQ(nameSpace, LxGenNameSpaceStandard);
    on->nameSpace = GenApi::_UndefinedNameSpace;
    ASSERT_TRUE(entry->GetNameSpace(nameSpace).IsOK());
    EXPECT_EQ(nameSpace, LxGenNameSpaceStandard);

    on->visibility = GenApi::Expert;
    LxGenVisibility visibility = LxGenVisibilityBeginner;
    ASSERT_TRUE(entry->GetVisibility(visibility).IsOK());
    EXPECT_EQ(visibility, LxGenVisibilityExpert);
    EXPECT_FALSE(entry->IsVisible(LxGenVisibilityBeginner));
    EXPECT_TRUE(entry->IsVisible(LxGenVisibilityExpert));
    EXPECT_FALSE(entry->IsVisible(LxGenVisibilityUndefined));

    for (auto mode : {GenApi::NA, GenApi::NI}) {
        on->accessMode = mode;
        bool available = true;
        ASSERT_TRUE(entry->IsAvailable(available).IsOK());
        EXPECT_FALSE(available);
        EXPECT_FALSE(entry->IsAvailable());
    }
    for (auto mode : {GenApi::RO, GenApi::WO, GenApi::RW}) {
        on->accessMode = mode;
        EXPECT_TRUE(entry->IsAvailable());
    }
}

TEST_F(TypedTest, EntryErrorFrameNamesTheSymbolicAndKeepsItsOwnLastError) {
    const LxGenEnumEntry* entry = Entry("Off");
    struct Case {
        const char* failing;
        const char* operation;
        std::function<LxResult()> call;
    };
    int64_t value = 0;
    LxString text;
    LxGenNameSpace nameSpace;
    LxGenVisibility visibility;
    bool flag;
    const Case cases[] = {
        {"GetValue", "GetValue", [&] { return entry->GetValue(value); }},
        {"GetDescription", "GetDescription", [&] { return entry->GetDescription(text); }},
        {"GetDisplayName", "GetDisplayName", [&] { return entry->GetDisplayName(text); }},
        {"GetToolTip", "GetToolTip", [&] { return entry->GetToolTip(text); }},
        {"GetNameSpace", "GetNameSpace", [&] { return entry->GetNameSpace(nameSpace); }},
        {"GetVisibility", "GetVisibility", [&] { return entry->GetVisibility(visibility); }},
        {"GetVisibility", "IsVisible", [&] { return entry->IsVisible(LxGenVisibilityGuru, flag); }},
        {"GetAccessMode", "IsAvailable", [&] { return entry->IsAvailable(flag); }},
    };
    for (const Case& c : cases) {
        off->failing = {c.failing};
        LogCapture log;
        LxResult result = c.call();
        const std::string message =
            std::string("GenApi exception on Off ") + c.operation + ": " + off->FailureText(c.failing);
        EXPECT_EQ(result.GetCode(), LxResultCode::GENAPI_EXCEPTION) << c.operation;
        EXPECT_EQ(Text(result.GetDescription()), message);
        ASSERT_NE(log.Find(message), nullptr) << c.operation;
        EXPECT_EQ(log.Find(message)->function, std::string("LxGenEnumEntry::") + c.operation);
        EXPECT_EQ(log.Find(message)->file, "Libraries/LxGenICam/LxGenEnumEntry");
        EXPECT_EQ(Text(GenParameterAccess::Record(entry)->lastError.Get()), off->FailureText(c.failing));
    }
    EXPECT_EQ(Text(GenParameterAccess::Record(array.Get("Enum"))->lastError.Get()), "");
}

TEST(Category, OperationsAndErrorFrame) {
    FakeNodeMap map;
    auto& root = map.AddRoot();
    auto& group = map.Add<fake::CategoryNode>("Group");
    root.features = {AsFeature(group)};
    LxGenParameterArray array;
    GenParameterArrayManager::Build(&array, &map, nullptr);
    LxGenCategory* category = array.GetCategory("Group");
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->GetNode(), static_cast<GenApi::INode*>(&group));

    LxString text;
    ASSERT_TRUE(category->GetName(text).IsOK());
    EXPECT_EQ(Text(text), "Group");
    ASSERT_TRUE(category->GetDescription(text).IsOK());
    EXPECT_EQ(Text(text), "description");
    group.visibility = GenApi::Guru;
    LxGenVisibility visibility;
    ASSERT_TRUE(category->GetVisibility(visibility).IsOK());
    EXPECT_EQ(visibility, LxGenVisibilityGuru);
    EXPECT_TRUE(category->IsVisible(LxGenVisibilityGuru));
    EXPECT_FALSE(category->IsVisible(LxGenVisibilityExpert));
    group.accessMode = GenApi::NI;
    EXPECT_FALSE(category->IsImplemented());
    group.accessMode = GenApi::RO;
    EXPECT_TRUE(category->IsImplemented());

    struct Case {
        const char* failing;
        const char* operation;
        std::function<LxResult()> call;
    };
    LxGenNameSpace nameSpace;
    bool flag;
    const Case cases[] = {
        {"GetName", "GetName", [&] { return category->GetName(text); }},
        {"GetDescription", "GetDescription", [&] { return category->GetDescription(text); }},
        {"GetDisplayName", "GetDisplayName", [&] { return category->GetDisplayName(text); }},
        {"GetToolTip", "GetToolTip", [&] { return category->GetToolTip(text); }},
        {"GetNameSpace", "GetNameSpace", [&] { return category->GetNameSpace(nameSpace); }},
        {"GetVisibility", "GetVisibility", [&] { return category->GetVisibility(visibility); }},
        {"GetVisibility", "IsVisible", [&] { return category->IsVisible(LxGenVisibilityGuru, flag); }},
        {"GetAccessMode", "IsImplemented", [&] { return category->IsImplemented(flag); }},
    };
    for (const Case& c : cases) {
        group.failing = {c.failing};
        LogCapture log;
        LxResult result = c.call();
        const std::string message =
            std::string("GenApi exception on Group ") + c.operation + ": " + group.FailureText(c.failing);
        EXPECT_EQ(result.GetCode(), LxResultCode::GENAPI_EXCEPTION) << c.operation;
        EXPECT_EQ(Text(result.GetDescription()), message);
        ASSERT_NE(log.Find(message), nullptr) << c.operation;
        EXPECT_EQ(log.Find(message)->function, std::string("LxGenCategory::") + c.operation);
        EXPECT_EQ(log.Find(message)->file, "Libraries/LxGenICam/LxGenCategory");
        EXPECT_EQ(Text(GenParameterAccess::Record(category)->lastError.Get()), group.FailureText(c.failing));
    }
    group.failing = {"GetName"};
    LogCapture log;
    EXPECT_EQ(Text(category->GetName()), "");
}

}  // namespace
