// Loads arbitrary bytes as a description, builds the parameter array from what loads and drives
// every parameter and category through the parameter model. Nothing may escape an operation that
// returns LxResult: an exception that does ends the run as a crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "GenApi/GenApi.h"
#include "LxGenParameters.h"
#include "QoUtilsLib/Logger.h"
#include "TestPorts.h"

namespace {

// Counts changes, so that the callbacks Build registered run through a sink.
class CountingSink : public LxGenEventSink {
public:
    void OnParameterChanged(LxGenParameter*) override { ++changes; }
    size_t changes = 0;
};

void ExerciseTyped(LxGenParameter& parameter) {
    if (auto* integer = dynamic_cast<LxGenInteger*>(&parameter)) {
        int64_t value = 0, min = 0, max = 0, increment = 0;
        integer->GetMin(min);
        integer->GetMax(max);
        integer->GetIncrement(increment);
        if (integer->GetValue(value).IsOK())
            integer->SetValue(value);
        integer->SetValue(max);
    } else if (auto* floating = dynamic_cast<LxGenFloat*>(&parameter)) {
        double value = 0, min = 0, max = 0;
        floating->GetMin(min);
        floating->GetMax(max);
        if (floating->GetValue(value).IsOK())
            floating->SetValue(value);
    } else if (auto* enumeration = dynamic_cast<LxGenEnum*>(&parameter)) {
        int64_t count = 0, value = 0;
        enumeration->GetEntriesCount(count);
        for (int64_t i = 0; i < count; ++i) {
            const LxGenEnumEntry* entry = nullptr;
            if (!enumeration->GetEntryByIndex(i, &entry).IsOK() || !entry)
                continue;
            int64_t entryValue = 0;
            LxString name;
            entry->GetName(name);
            entry->IsAvailable();
            if (entry->GetValue(entryValue).IsOK()) {
                const LxGenEnumEntry* found = nullptr;
                enumeration->GetEntryByValue(entryValue, &found);
            }
            enumeration->SetValue(name);
        }
        if (enumeration->GetValue(value).IsOK())
            enumeration->SetValue(value);
    } else if (auto* text = dynamic_cast<LxGenString*>(&parameter)) {
        LxString value;
        int64_t maxLength = 0;
        text->GetMaxLength(maxLength);
        if (text->GetValue(value).IsOK())
            text->SetValue(value);
    } else if (auto* reg = dynamic_cast<LxGenRegister*>(&parameter)) {
        int64_t length = 0;
        if (reg->GetLength(length).IsOK() && length > 0 && length <= 4096) {
            std::vector<uint8_t> bytes(static_cast<size_t>(length));
            if (reg->Get(bytes.data(), length).IsOK())
                reg->Set(bytes.data(), length);
        }
    } else if (auto* boolean = dynamic_cast<LxGenBoolean*>(&parameter)) {
        bool value = false;
        if (boolean->GetValue(value).IsOK())
            boolean->SetValue(!value);
    } else if (auto* command = dynamic_cast<LxGenCommand*>(&parameter)) {
        bool done = false;
        command->Execute();
        command->IsDone(done);
    }
}

void Exercise(LxGenParameter& parameter) {
    LxString text, path;
    LxGenType type;
    LxGenVisibility visibility;
    LxGenNameSpace nameSpace = LxGenNameSpaceStandard;
    parameter.GetName(text);
    parameter.GetDisplayName(text);
    parameter.GetCategory(path);
    parameter.GetType(type);
    parameter.GetVisibility(visibility);
    parameter.GetNameSpace(nameSpace);
    parameter.IsVisible(LxGenVisibilityGuru);
    parameter.IsAvailable();
    parameter.IsReadable();
    parameter.IsWritable();
    parameter.IsValueCached();
    LxGenParameterList related;
    parameter.GetSelectedParameters(related);
    parameter.GetSelectingParameters(related);
    ExerciseTyped(parameter);
    if (parameter.ToString(text).IsOK())
        parameter.FromString(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        QoUtilsLib::Logger::SetSink([](const QoUtilsLib::LogRecord&) {});
        return true;
    }();
    (void)quiet;
    GenApi::CNodeMapRef nodeMap;
    try {
        nodeMap._LoadXMLFromString(GenICam::gcstring(reinterpret_cast<const char*>(data), size));
    } catch (const GenICam::GenericException&) {
        return 0;
    }
    LxTest::PatternPort port;
    nodeMap._Connect(&port);
    LxGenParameterArray array;
    // Build passes the node map's exceptions on, and refuses categories nested too deeply; what it
    // added before stays and must be sound.
    for (int round = 0; round < 2; ++round) {
        try {
            LxGenICamLib::GenParameterArrayManager::Build(&array, nodeMap._Ptr, &port);
        } catch (const GenICam::GenericException&) {
        }
    }
    CountingSink sink;
    for (uint32_t i = 0; i < array.GetCount(); ++i)
        array.Get(i)->RegisterEventSink(&sink);
    for (uint32_t i = 0; i < array.GetCount(); ++i)
        Exercise(*array.Get(i));
    for (uint32_t i = 0; i < array.GetCategoryCount(); ++i) {
        LxGenCategory* category = array.GetCategory(i);
        LxString name;
        category->GetName(name);
        category->IsImplemented();
        category->IsVisible(LxGenVisibilityBeginner);
    }
    array.Poll();
    array.InvalidateCache();
    for (uint32_t i = 0; i < array.GetCount(); ++i)
        array.Get(i)->UnregisterEventSink(&sink);
    // The node map goes first, as its owners do it.
    nodeMap._Destroy();
    LxGenICamLib::GenParameterArrayManager::Clear(&array);
    return 0;
}
