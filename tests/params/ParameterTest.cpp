// The operations every parameter has: the error frame, access flags, visibility and name space,
// selectors, text conversion and event sinks.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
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
using testing_support::RecordingSink;
using testing_support::Text;

namespace {

// Root { Width (integer), Gain (float), Other (integer) }, Outside (TLParamsLocked) outside the tree.
class ParameterTest : public ::testing::Test {
protected:
    void SetUp() override {
        width = &map.Add<fake::IntegerNode>("Width");
        gain = &map.Add<fake::FloatNode>("Gain");
        other = &map.Add<fake::IntegerNode>("Other");
        map.AddRoot().features = {AsFeature(*width), AsFeature(*gain), AsFeature(*other)};
        map.Add<fake::IntegerNode>("TLParamsLocked");
        GenParameterArrayManager::Build(&array, &map, nullptr);
        parameter = array.Get("Width");
        ASSERT_NE(parameter, nullptr);
    }
    std::string LastError() const { return Text(GenParameterAccess::Record(parameter)->lastError.Get()); }

    FakeNodeMap map;
    fake::IntegerNode* width = nullptr;
    fake::FloatNode* gain = nullptr;
    fake::IntegerNode* other = nullptr;
    LxGenParameterArray array;
    LxGenParameter* parameter = nullptr;
};

// Each operation that asks the node: when the node raises, the result carries GENAPI_EXCEPTION
// and "GenApi exception on <name> <operation>: <description>", which is logged as error, and the
// description becomes the last error.
TEST_F(ParameterTest, ErrorFrameOfEveryNodeOperation) {
    struct Case {
        const char* operation;  // as in the message and the logged function name
        const char* failing;    // the node's operation that raises
        std::function<LxResult(LxGenParameter&)> call;
    };
    LxString text;
    bool flag = false;
    LxGenNameSpace nameSpace = LxGenNameSpaceCustom;
    LxGenVisibility visibility = LxGenVisibilityBeginner;
    LxGenParameterList list;
    const Case cases[] = {
        {"GetName", "GetName", [&](LxGenParameter& p) { return p.GetName(text); }},
        {"GetDescription", "GetDescription", [&](LxGenParameter& p) { return p.GetDescription(text); }},
        {"GetDisplayName", "GetDisplayName", [&](LxGenParameter& p) { return p.GetDisplayName(text); }},
        {"GetToolTip", "GetToolTip", [&](LxGenParameter& p) { return p.GetToolTip(text); }},
        {"GetNameSpace", "GetNameSpace", [&](LxGenParameter& p) { return p.GetNameSpace(nameSpace); }},
        {"GetVisibility", "GetVisibility", [&](LxGenParameter& p) { return p.GetVisibility(visibility); }},
        {"IsVisible", "GetVisibility",
         [&](LxGenParameter& p) { return p.IsVisible(LxGenVisibilityGuru, flag); }},
        {"IsAvailable", "GetAccessMode", [&](LxGenParameter& p) { return p.IsAvailable(flag); }},
        {"IsImplemented", "GetAccessMode", [&](LxGenParameter& p) { return p.IsImplemented(flag); }},
        {"IsReadable", "GetAccessMode", [&](LxGenParameter& p) { return p.IsReadable(flag); }},
        {"IsWritable", "GetAccessMode", [&](LxGenParameter& p) { return p.IsWritable(flag); }},
        {"IsStreamable", "IsStreamable", [&](LxGenParameter& p) { return p.IsStreamable(flag); }},
        {"IsPersistent", "IsStreamable", [&](LxGenParameter& p) { return p.IsPersistent(flag); }},
        {"IsValueCached", "IsCachable", [&](LxGenParameter& p) { return p.IsValueCached(flag); }},
        {"IsSelector", "IsSelector", [&](LxGenParameter& p) { return p.IsSelector(flag); }},
        {"GetSelectedParameters", "GetSelectedFeatures",
         [&](LxGenParameter& p) { return p.GetSelectedParameters(list); }},
        {"GetSelectingParameters", "GetSelectingFeatures",
         [&](LxGenParameter& p) { return p.GetSelectingParameters(list); }},
        {"ToString", "ToString", [&](LxGenParameter& p) { return p.ToString(text); }},
        {"FromString", "FromString", [&](LxGenParameter& p) { return p.FromString("7"); }},
    };
    for (const Case& c : cases) {
        width->failing = {c.failing};
        text = "untouched";
        flag = true;
        nameSpace = LxGenNameSpaceCustom;
        LogCapture log;
        LxResult result = c.call(*parameter);
        const std::string description = width->FailureText(c.failing);
        const std::string message =
            std::string("GenApi exception on Width ") + c.operation + ": " + description;
        EXPECT_EQ(result.GetCode(), LxResultCode::GENAPI_EXCEPTION) << c.operation;
        EXPECT_EQ(Text(result.GetDescription()), message);
        EXPECT_EQ(LastError(), description) << c.operation;
        auto records = log.Records();
        ASSERT_EQ(records.size(), 1u) << c.operation;
        EXPECT_EQ(records[0].message, message);
        EXPECT_EQ(records[0].level, QoUtilsLib::LOG_ERROR);
        EXPECT_EQ(records[0].channel, "LxGenICamLib");
        EXPECT_EQ(records[0].file, "Libraries/LxGenICam/LxGenParameter");
        EXPECT_EQ(records[0].function, std::string("LxGenParameter::") + c.operation);
        // Outputs keep their value on failure.
        EXPECT_EQ(Text(text), "untouched") << c.operation;
        EXPECT_TRUE(flag) << c.operation;
        EXPECT_EQ(nameSpace, LxGenNameSpaceCustom) << c.operation;
    }
    // GetVisibility sets its output before asking.
    width->failing = {"GetVisibility"};
    visibility = LxGenVisibilityGuru;
    EXPECT_FALSE(parameter->GetVisibility(visibility).IsOK());
    EXPECT_EQ(visibility, LxGenVisibilityUndefined);
}

TEST_F(ParameterTest, TheErrorFrameNamesTheStoredNameEvenWhenTheNodeIsRenamed) {
    width->name = "Renamed";
    width->failing = {"GetDescription"};
    LxString description;
    LxResult result = parameter->GetDescription(description);
    EXPECT_EQ(Text(result.GetDescription()),
              "GenApi exception on Width GetDescription: " + width->FailureText("GetDescription"));
}

TEST_F(ParameterTest, ConvenienceFormsOnFailure) {
    width->failing = {"GetName", "GetAccessMode", "IsStreamable", "IsCachable", "GetVisibility", "ToString"};
    LogCapture log;
    EXPECT_EQ(Text(parameter->GetName()), "");
    EXPECT_FALSE(parameter->IsAvailable());
    EXPECT_FALSE(parameter->IsImplemented());
    EXPECT_FALSE(parameter->IsReadable());
    EXPECT_FALSE(parameter->IsWritable());
    EXPECT_FALSE(parameter->IsStreamable());
    EXPECT_FALSE(parameter->IsPersistent());
    EXPECT_FALSE(parameter->IsValueCached());
    EXPECT_FALSE(parameter->IsVisible(LxGenVisibilityInvisible));
    // ToString() gives the text of the failed result instead of the value.
    EXPECT_EQ(Text(parameter->ToString()),
              "GenApi exception on Width ToString: " + width->FailureText("ToString"));
}

TEST_F(ParameterTest, TextsComeFromTheNode) {
    LxString text;
    ASSERT_TRUE(parameter->GetName(text).IsOK());
    EXPECT_EQ(Text(text), "Width");
    EXPECT_EQ(Text(parameter->GetName()), "Width");
    ASSERT_TRUE(parameter->GetDescription(text).IsOK());
    EXPECT_EQ(Text(text), "description");
    ASSERT_TRUE(parameter->GetDisplayName(text).IsOK());
    EXPECT_EQ(Text(text), "display name");
    ASSERT_TRUE(parameter->GetToolTip(text).IsOK());
    EXPECT_EQ(Text(text), "tool tip");
    EXPECT_EQ(parameter->GetNode(), static_cast<GenApi::INode*>(width));
}

TEST_F(ParameterTest, CategoryPathNeverAsksTheNode) {
    LxString path;
    width->failing = {"GetName", "GetAccessMode"};
    ASSERT_TRUE(parameter->GetCategory(path).IsOK());
    EXPECT_EQ(Text(path), "Root");
    path = "x";
    ASSERT_TRUE(array.Get("TLParamsLocked")->GetCategory(path).IsOK());
    EXPECT_EQ(Text(path), "");
}

TEST_F(ParameterTest, AccessModeAnswers) {
    struct Case {
        GenApi::EAccessMode mode;
        bool available, implemented, readable, writable;
    } cases[] = {
        {GenApi::NI, false, false, false, false}, {GenApi::NA, false, true, false, false},
        {GenApi::WO, true, true, false, true},    {GenApi::RO, true, true, true, false},
        {GenApi::RW, true, true, true, true},
    };
    for (const Case& c : cases) {
        width->accessMode = c.mode;
        bool answer = !c.available;
        ASSERT_TRUE(parameter->IsAvailable(answer).IsOK());
        EXPECT_EQ(answer, c.available) << c.mode;
        ASSERT_TRUE(parameter->IsImplemented(answer).IsOK());
        EXPECT_EQ(answer, c.implemented) << c.mode;
        ASSERT_TRUE(parameter->IsReadable(answer).IsOK());
        EXPECT_EQ(answer, c.readable) << c.mode;
        ASSERT_TRUE(parameter->IsWritable(answer).IsOK());
        EXPECT_EQ(answer, c.writable) << c.mode;
        EXPECT_EQ(parameter->IsAvailable(), c.available);
        EXPECT_EQ(parameter->IsImplemented(), c.implemented);
        EXPECT_EQ(parameter->IsReadable(), c.readable);
        EXPECT_EQ(parameter->IsWritable(), c.writable);
    }
}

TEST_F(ParameterTest, StreamablePersistentAndCachedFollowTheNode) {
    for (bool value : {true, false}) {
        width->streamable = value;
        width->cachable = !value;
        bool streamable = !value, persistent = !value, cached = value;
        ASSERT_TRUE(parameter->IsStreamable(streamable).IsOK());
        ASSERT_TRUE(parameter->IsPersistent(persistent).IsOK());
        ASSERT_TRUE(parameter->IsValueCached(cached).IsOK());
        EXPECT_EQ(streamable, value);
        EXPECT_EQ(persistent, value);
        EXPECT_EQ(cached, !value);
        EXPECT_EQ(parameter->IsPersistent(), parameter->IsStreamable());
    }
}

TEST_F(ParameterTest, VisibilityMapping) {
    struct Case {
        int node;
        LxGenVisibility expected;
    } cases[] = {{0, LxGenVisibilityBeginner},   {1, LxGenVisibilityExpert},
                 {2, LxGenVisibilityGuru},       {3, LxGenVisibilityInvisible},
                 {4, LxGenVisibilityUndefined},  {99, LxGenVisibilityUndefined},
                 {127, LxGenVisibilityUndefined}};
    for (const Case& c : cases) {
        width->visibility = static_cast<GenApi::EVisibility>(c.node);
        LxGenVisibility visibility = LxGenVisibilityBeginner;
        ASSERT_TRUE(parameter->GetVisibility(visibility).IsOK());
        EXPECT_EQ(visibility, c.expected) << c.node;
    }
}

TEST_F(ParameterTest, NameSpaceMappingKeepsTheOutputForOtherAnswers) {
    struct Case {
        int node;
        LxGenNameSpace before, expected;
    } cases[] = {
        {GenApi::Custom, LxGenNameSpaceStandard, LxGenNameSpaceCustom},
        {GenApi::Standard, LxGenNameSpaceCustom, LxGenNameSpaceStandard},
        {GenApi::_UndefinedNameSpace, LxGenNameSpaceCustom, LxGenNameSpaceCustom},
        {GenApi::_UndefinedNameSpace, LxGenNameSpaceUndefined, LxGenNameSpaceUndefined},
        {3, LxGenNameSpaceStandard, LxGenNameSpaceStandard},
    };
    for (const Case& c : cases) {
        width->nameSpace = static_cast<GenApi::ENameSpace>(c.node);
        LxGenNameSpace nameSpace = c.before;
        ASSERT_TRUE(parameter->GetNameSpace(nameSpace).IsOK());
        EXPECT_EQ(nameSpace, c.expected) << c.node;
    }
}

TEST_F(ParameterTest, VisibleAtLevel) {
    struct Case {
        int node;
        int level;
        bool visible;
    } cases[] = {
        {GenApi::Guru, LxGenVisibilityBeginner, false},
        {GenApi::Guru, LxGenVisibilityExpert, false},
        {GenApi::Guru, LxGenVisibilityGuru, true},
        {GenApi::Guru, LxGenVisibilityInvisible, true},
        {GenApi::Beginner, LxGenVisibilityUndefined, true},  // an unknown level counts as Beginner
        {GenApi::Expert, LxGenVisibilityUndefined, false},
        {GenApi::Expert, 1000, false},
        {GenApi::Beginner, 4, true},
        {GenApi::Invisible, LxGenVisibilityInvisible, true},
        {GenApi::_UndefinedVisibility, LxGenVisibilityInvisible, false},
    };
    for (const Case& c : cases) {
        width->visibility = static_cast<GenApi::EVisibility>(c.node);
        bool visible = !c.visible;
        ASSERT_TRUE(parameter->IsVisible(static_cast<LxGenVisibility>(c.level), visible).IsOK());
        EXPECT_EQ(visible, c.visible) << c.node << " at " << c.level;
        EXPECT_EQ(parameter->IsVisible(static_cast<LxGenVisibility>(c.level)), c.visible);
    }
}

TEST_F(ParameterTest, TextConversionReadsWithoutVerifyAndWritesWithVerify) {
    width->text = "640";
    LxString value;
    ASSERT_TRUE(parameter->ToString(value).IsOK());
    EXPECT_EQ(Text(value), "640");
    EXPECT_EQ(Text(parameter->ToString()), "640");
    const fake::Call* read = width->LastCall("ToString");
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->verify);
    EXPECT_FALSE(read->ignoreCache);

    ASSERT_TRUE(parameter->FromString("800").IsOK());
    EXPECT_EQ(width->text, "800");
    const fake::Call* write = width->LastCall("FromString");
    ASSERT_NE(write, nullptr);
    EXPECT_TRUE(write->verify);
}

TEST_F(ParameterTest, SelectorListsHoldTheArraysParametersInTheNodesOrder) {
    auto& outsider = map.Add<fake::IntegerNode>("NotInArray");
    width->selector = true;
    width->selected = {AsFeature(*other), AsFeature(outsider), AsFeature(*gain)};
    other->selecting = {AsFeature(*width)};

    bool selector = false;
    ASSERT_TRUE(parameter->IsSelector(selector).IsOK());
    EXPECT_TRUE(selector);

    LxGenParameterList list;
    list.Add(array.Get("TLParamsLocked"));  // replaced, not appended to
    ASSERT_TRUE(parameter->GetSelectedParameters(list).IsOK());
    ASSERT_EQ(list.GetSize(), 2u);
    EXPECT_EQ(list[0], array.Get("Other"));
    EXPECT_EQ(list[1], array.Get("Gain"));

    ASSERT_TRUE(array.Get("Other")->GetSelectingParameters(list).IsOK());
    ASSERT_EQ(list.GetSize(), 1u);
    EXPECT_EQ(list[0], parameter);

    // Selecting nothing empties the list.
    ASSERT_TRUE(array.Get("Gain")->GetSelectedParameters(list).IsOK());
    EXPECT_EQ(list.GetSize(), 0u);
    ASSERT_TRUE(array.Get("Gain")->IsSelector(selector).IsOK());
    EXPECT_FALSE(selector);
}

TEST_F(ParameterTest, SelectorListIsLeftAsItWasWhenAskingFails) {
    width->failing = {"GetSelectedFeatures"};
    LxGenParameterList list;
    list.Add(array.Get("Gain"));
    LogCapture log;
    EXPECT_FALSE(parameter->GetSelectedParameters(list).IsOK());
    ASSERT_EQ(list.GetSize(), 1u);
    EXPECT_EQ(list[0], array.Get("Gain"));
}

// Event sinks.

TEST_F(ParameterTest, SinkRegistrationErrors) {
    RecordingSink sink;
    {
        LogCapture log;
        LxResult result = parameter->RegisterEventSink(nullptr);
        EXPECT_EQ(result.GetCode(), LxResultCode::INVALID_PARAMETER);
        EXPECT_EQ(Text(result.GetDescription()), "");
        EXPECT_EQ(log.Count(), 0u);
    }
    ASSERT_TRUE(parameter->RegisterEventSink(&sink).IsOK());
    struct Case {
        std::function<LxResult()> call;
        int32_t code;
        const char* message;
        const char* function;
    } cases[] = {
        {[&] { return parameter->RegisterEventSink(&sink); }, LxResultCode::GENAPI_EXCEPTION,
         "Event sink already registered", "LxGenParameter::RegisterEventSink"},
        {[&] { return parameter->UnregisterEventSink(nullptr); }, LxResultCode::INVALID_PARAMETER,
         "Event sink pointer NULL", "LxGenParameter::UnregisterEventSink"},
        {[&] { return array.Get("Gain")->UnregisterEventSink(&sink); }, LxResultCode::NOT_FOUND,
         "Event sink not found, cannot unregister", "LxGenParameter::UnregisterEventSink"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        LxResult result = c.call();
        EXPECT_EQ(result.GetCode(), c.code) << c.message;
        EXPECT_EQ(Text(result.GetDescription()), c.message);
        auto records = log.Records();
        ASSERT_EQ(records.size(), 1u) << c.message;
        EXPECT_EQ(records[0].message, c.message);
        EXPECT_EQ(records[0].function, c.function);
    }
    // Registered twice, told once per change.
    width->SetValue(5);
    EXPECT_EQ(sink.calls.size(), 1u);
    ASSERT_TRUE(parameter->UnregisterEventSink(&sink).IsOK());
    width->SetValue(6);
    EXPECT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(parameter->UnregisterEventSink(&sink).GetCode(), LxResultCode::NOT_FOUND);
}

TEST_F(ParameterTest, SinksAreToldInRegistrationOrderAboutTheirOwnParameter) {
    std::vector<RecordingSink*> order;
    RecordingSink first, second, third, onGain;
    for (RecordingSink* sink : {&first, &second, &third, &onGain})
        sink->order = &order;
    ASSERT_TRUE(parameter->RegisterEventSink(&first).IsOK());
    ASSERT_TRUE(parameter->RegisterEventSink(&second).IsOK());
    ASSERT_TRUE(parameter->RegisterEventSink(&third).IsOK());
    ASSERT_TRUE(array.Get("Gain")->RegisterEventSink(&onGain).IsOK());

    width->SetValue(1);
    EXPECT_EQ(order, (std::vector<RecordingSink*>{&first, &second, &third}));
    ASSERT_EQ(first.calls.size(), 1u);
    EXPECT_EQ(first.calls[0], parameter);

    // Removing one keeps the order of the others.
    order.clear();
    ASSERT_TRUE(parameter->UnregisterEventSink(&second).IsOK());
    width->SetValue(2);
    EXPECT_EQ(order, (std::vector<RecordingSink*>{&first, &third}));

    order.clear();
    gain->SetValue(0.5);
    EXPECT_EQ(order, std::vector<RecordingSink*>{&onGain});
    EXPECT_EQ(onGain.calls[0], array.Get("Gain"));
}

TEST_F(ParameterTest, UpdatesDisabledSuppressNotificationsWithoutReplay) {
    RecordingSink sink;
    ASSERT_TRUE(parameter->RegisterEventSink(&sink).IsOK());
    EXPECT_TRUE(parameter->GetUpdatesEnabled());
    parameter->SetUpdatesEnabled(false);
    EXPECT_FALSE(parameter->GetUpdatesEnabled());
    width->SetValue(1);
    width->SetValue(2);
    EXPECT_TRUE(sink.calls.empty());
    parameter->SetUpdatesEnabled(true);
    EXPECT_TRUE(sink.calls.empty());
    width->SetValue(3);
    EXPECT_EQ(sink.calls.size(), 1u);
}

TEST_F(ParameterTest, ASinkThatChangesItsOwnParameterIsNotCalledAgainMeanwhile) {
    RecordingSink sink;
    auto* integer = array.GetInteger("Width");
    sink.action = [&](LxGenParameter*) { EXPECT_TRUE(integer->SetValue(99).IsOK()); };
    ASSERT_TRUE(parameter->RegisterEventSink(&sink).IsOK());
    ASSERT_TRUE(integer->SetValue(1).IsOK());
    EXPECT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(width->intValue, 99);
    // The notification is over: the next change is reported again.
    sink.action = nullptr;
    ASSERT_TRUE(integer->SetValue(2).IsOK());
    EXPECT_EQ(sink.calls.size(), 2u);
}

TEST_F(ParameterTest, SinksRegisteredOrRemovedDuringANotification) {
    RecordingSink adder, added, remover, removed;
    std::vector<RecordingSink*> order;
    for (RecordingSink* sink : {&adder, &added, &remover, &removed})
        sink->order = &order;
    adder.action = [&](LxGenParameter* p) {
        if (adder.calls.size() == 1) {
            EXPECT_TRUE(p->RegisterEventSink(&added).IsOK());
        }
    };
    remover.action = [&](LxGenParameter* p) {
        if (remover.calls.size() == 1) {
            EXPECT_TRUE(p->UnregisterEventSink(&removed).IsOK());
        }
    };
    ASSERT_TRUE(parameter->RegisterEventSink(&adder).IsOK());
    ASSERT_TRUE(parameter->RegisterEventSink(&remover).IsOK());
    ASSERT_TRUE(parameter->RegisterEventSink(&removed).IsOK());

    width->SetValue(1);
    // The sink added meanwhile waits for the next change; the one removed meanwhile is not called.
    EXPECT_EQ(order, (std::vector<RecordingSink*>{&adder, &remover}));
    order.clear();
    width->SetValue(2);
    EXPECT_EQ(order, (std::vector<RecordingSink*>{&adder, &remover, &added}));
}

// Once UnregisterEventSink returns, no notification still uses the sink: it may be destroyed.
TEST_F(ParameterTest, SinksComeAndGoWhileAnotherThreadNotifies) {
    RecordingSink steady;
    ASSERT_TRUE(parameter->RegisterEventSink(&steady).IsOK());
    const int changes = 2000;
    std::thread notifier([&] {
        for (int i = 0; i < changes; ++i)
            width->Fire();
    });
    for (int i = 0; i < changes; ++i) {
        auto passing = std::make_unique<RecordingSink>();
        ASSERT_TRUE(parameter->RegisterEventSink(passing.get()).IsOK());
        ASSERT_TRUE(parameter->UnregisterEventSink(passing.get()).IsOK());
    }
    notifier.join();
    EXPECT_EQ(steady.calls.size(), static_cast<size_t>(changes));
}

}  // namespace
