#include "LxGenParameter.h"

#include <algorithm>

#include "GenParameterInternal.h"
#include "LxGenParameterArray.h"

using LxGenICamLib::GenApiFrame;
using LxGenICamLib::GenParameterInternal;
using LxGenICamLib::LogFailure;
using LxGenICamLib::RefuseEmbeddedNull;

namespace {

const char* const kFile = "Libraries/LxGenICam/LxGenParameter";

// The record's value interface: the typed one, else whatever the node offers.
GenApi::IValue* ValueOf(const GenParameterInternal& record) {
    if (record.boolean)
        return record.boolean;
    if (record.command)
        return record.command;
    if (record.enumeration)
        return record.enumeration;
    if (record.floating)
        return record.floating;
    if (record.integer)
        return record.integer;
    if (record.string)
        return record.string;
    if (record.reg)
        return record.reg;
    if (GenApi::IValue* value = dynamic_cast<GenApi::IValue*>(record.node))
        return value;
    throw GenICam::LogicalErrorException(GenICam::GenericException::Compose("Node is not a value",
                                                                            "LogicalErrorException",
                                                                            record.name.str(), "ToString")
                                             .c_str());
}

// One access-mode test: false for a record without a node.
LxResult AccessTest(GenParameterInternal& record, int line, const char* function, const char* format,
                    bool (*test)(GenApi::EAccessMode), bool& answer) {
    if (!record.node) {
        answer = false;
        return LxResult();
    }
    return GenApiFrame(&record.lastError, record.name, kFile, line, function, format,
                       [&] { answer = test(record.node->GetAccessMode()); });
}

LxResult Features(GenParameterInternal& record, bool selected, LxGenParameterList& parameters, int line,
                  const char* function, const char* format) {
    return GenApiFrame(&record.lastError, record.name, kFile, line, function, format, [&] {
        GenApi::value_vector features;
        if (GenApi::ISelector* selector = dynamic_cast<GenApi::ISelector*>(record.node)) {
            if (selected) {
                selector->GetSelectedFeatures(features);
            } else {
                selector->GetSelectingFeatures(features);
            }
        }
        parameters.Clear();
        for (GenApi::IValue* feature : features) {
            GenApi::INode* node = feature ? feature->GetNode() : nullptr;
            if (!node || !record.array)
                continue;
            if (LxGenParameter* parameter = record.array->Get(LxString(node->GetName())))
                parameters.Add(parameter);
        }
    });
}

}  // namespace

LxGenParameter::LxGenParameter(GenParameterInternal* internal) : m_internal(internal) {}

LxGenParameter::~LxGenParameter() {
    delete m_internal;
}

LxResult LxGenParameter::GetName(LxString& name) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenParameter::GetName",
                       "GenApi exception on %s GetName: %s", [&] { name = LxString(r.node->GetName()); });
}

LxString LxGenParameter::GetName() const {
    LxString name;
    if (!GetName(name).IsOK())
        return LxString();
    return name;
}

LxResult LxGenParameter::GetDescription(LxString& description) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenParameter::GetDescription",
                       "GenApi exception on %s GetDescription: %s",
                       [&] { description = LxString(r.node->GetDescription()); });
}

LxResult LxGenParameter::GetDisplayName(LxString& displayName) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenParameter::GetDisplayName",
                       "GenApi exception on %s GetDisplayName: %s",
                       [&] { displayName = LxString(r.node->GetDisplayName()); });
}

LxResult LxGenParameter::GetToolTip(LxString& toolTip) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenParameter::GetToolTip",
                       "GenApi exception on %s GetToolTip: %s",
                       [&] { toolTip = LxString(r.node->GetToolTip()); });
}

LxResult LxGenParameter::GetCategory(LxString& path) const {
    path = LxGenICamLib::CategoryPathOf(m_internal->categoryPlace);
    return LxResult();
}

LxResult LxGenParameter::GetNameSpace(LxGenNameSpace& nameSpace) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenParameter::GetNameSpace",
                       "GenApi exception on %s GetNameSpace: %s",
                       [&] { LxGenICamLib::MapNameSpace(r.node->GetNameSpace(), nameSpace); });
}

LxResult LxGenParameter::GetVisibility(LxGenVisibility& visibility) const {
    GenParameterInternal& r = *m_internal;
    visibility = LxGenVisibilityUndefined;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenParameter::GetVisibility",
                       "GenApi exception on %s GetVisibility: %s",
                       [&] { visibility = LxGenICamLib::MapVisibility(r.node->GetVisibility()); });
}

LxResult LxGenParameter::IsVisible(LxGenVisibility level, bool& visible) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenParameter::IsVisible",
                       "GenApi exception on %s IsVisible: %s",
                       [&] { visible = LxGenICamLib::IsVisibleAt(r.node->GetVisibility(), level); });
}

bool LxGenParameter::IsVisible(LxGenVisibility level) const {
    bool visible = false;
    const bool ok = IsVisible(level, visible).IsOK();
    return ok && visible;
}

LxResult LxGenParameter::GetType(LxGenType& type) const {
    const GenParameterInternal& r = *m_internal;
    type = LxGenTypeUndefined;
    if (r.boolean) {
        type = LxGenTypeBoolean;
    } else if (r.command) {
        type = LxGenTypeCommand;
    } else if (r.enumeration) {
        type = LxGenTypeEnum;
    } else if (r.floating) {
        type = LxGenTypeFloat;
    } else if (r.integer) {
        type = LxGenTypeInteger;
    } else if (r.string) {
        type = LxGenTypeString;
    } else if (r.reg) {
        type = LxGenTypeRegister;
    }
    return LxResult();
}

LxResult LxGenParameter::IsAvailable(bool& available) const {
    return AccessTest(*m_internal, __LINE__, "LxGenParameter::IsAvailable",
                      "GenApi exception on %s IsAvailable: %s", &GenApi::IsAvailable, available);
}

bool LxGenParameter::IsAvailable() const {
    bool answer = false;
    const bool ok = IsAvailable(answer).IsOK();
    return ok && answer;
}

LxResult LxGenParameter::IsImplemented(bool& implemented) const {
    return AccessTest(*m_internal, __LINE__, "LxGenParameter::IsImplemented",
                      "GenApi exception on %s IsImplemented: %s", &GenApi::IsImplemented, implemented);
}

bool LxGenParameter::IsImplemented() const {
    bool answer = false;
    const bool ok = IsImplemented(answer).IsOK();
    return ok && answer;
}

LxResult LxGenParameter::IsReadable(bool& readable) const {
    return AccessTest(*m_internal, __LINE__, "LxGenParameter::IsReadable",
                      "GenApi exception on %s IsReadable: %s", &GenApi::IsReadable, readable);
}

bool LxGenParameter::IsReadable() const {
    bool answer = false;
    const bool ok = IsReadable(answer).IsOK();
    return ok && answer;
}

LxResult LxGenParameter::IsWritable(bool& writable) const {
    return AccessTest(*m_internal, __LINE__, "LxGenParameter::IsWritable",
                      "GenApi exception on %s IsWritable: %s", &GenApi::IsWritable, writable);
}

bool LxGenParameter::IsWritable() const {
    bool answer = false;
    const bool ok = IsWritable(answer).IsOK();
    return ok && answer;
}

LxResult LxGenParameter::IsStreamable(bool& streamable) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenParameter::IsStreamable",
                       "GenApi exception on %s IsStreamable: %s",
                       [&] { streamable = r.node->IsStreamable(); });
}

bool LxGenParameter::IsStreamable() const {
    bool answer = false;
    const bool ok = IsStreamable(answer).IsOK();
    return ok && answer;
}

LxResult LxGenParameter::IsPersistent(bool& persistent) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenParameter::IsPersistent",
                       "GenApi exception on %s IsPersistent: %s",
                       [&] { persistent = r.node->IsStreamable(); });
}

bool LxGenParameter::IsPersistent() const {
    bool answer = false;
    const bool ok = IsPersistent(answer).IsOK();
    return ok && answer;
}

LxResult LxGenParameter::IsValueCached(bool& cached) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenParameter::IsValueCached",
                       "GenApi exception on %s IsValueCached: %s", [&] { cached = r.node->IsCachable(); });
}

bool LxGenParameter::IsValueCached() const {
    bool answer = false;
    const bool ok = IsValueCached(answer).IsOK();
    return ok && answer;
}

LxResult LxGenParameter::IsSelector(bool& selector) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenParameter::IsSelector",
                       "GenApi exception on %s IsSelector: %s", [&] {
                           GenApi::ISelector* node = dynamic_cast<GenApi::ISelector*>(r.node);
                           selector = node && node->IsSelector();
                       });
}

LxResult LxGenParameter::GetSelectedParameters(LxGenParameterList& parameters) const {
    return Features(*m_internal, true, parameters, __LINE__, "LxGenParameter::GetSelectedParameters",
                    "GenApi exception on %s GetSelectedParameters: %s");
}

LxResult LxGenParameter::GetSelectingParameters(LxGenParameterList& parameters) const {
    return Features(*m_internal, false, parameters, __LINE__, "LxGenParameter::GetSelectingParameters",
                    "GenApi exception on %s GetSelectingParameters: %s");
}

LxResult LxGenParameter::ToString(LxString& value) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenParameter::ToString",
                       "GenApi exception on %s ToString: %s",
                       [&] { value = LxString(ValueOf(r)->ToString(false, false)); });
}

LxString LxGenParameter::ToString() const {
    LxString value;
    LxResult result = ToString(value);
    return result.IsOK() ? value : result.GetDescription();
}

LxResult LxGenParameter::FromString(const LxString& value) {
    GenParameterInternal& r = *m_internal;
    LxResult refused = RefuseEmbeddedNull(value, r.name, kFile, __LINE__, "LxGenParameter::FromString");
    if (!refused.IsOK())
        return refused;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenParameter::FromString",
                       "GenApi exception on %s FromString: %s",
                       [&] { ValueOf(r)->FromString(GenICam::gcstring(value.str()), true); });
}

LxResult LxGenParameter::RegisterEventSink(LxGenEventSink* sink) {
    if (!sink)
        return LxResult(LxResultCode::INVALID_PARAMETER);
    GenParameterInternal& r = *m_internal;
    QoUtilsLib::LockScope lock(r.sinkMutex, 0);
    if (std::find(r.sinks.begin(), r.sinks.end(), sink) != r.sinks.end()) {
        return LogFailure(LxResultCode::GENAPI_EXCEPTION, kFile, __LINE__,
                          "LxGenParameter::RegisterEventSink", "%s", "Event sink already registered");
    }
    r.sinks.push_back(sink);
    return LxResult();
}

LxResult LxGenParameter::UnregisterEventSink(LxGenEventSink* sink) {
    const char* function = "LxGenParameter::UnregisterEventSink";
    if (!sink) {
        return LogFailure(LxResultCode::INVALID_PARAMETER, kFile, __LINE__, function, "%s",
                          "Event sink pointer NULL");
    }
    GenParameterInternal& r = *m_internal;
    QoUtilsLib::LockScope lock(r.sinkMutex, 0);
    auto found = std::find(r.sinks.begin(), r.sinks.end(), sink);
    if (found == r.sinks.end()) {
        return LogFailure(LxResultCode::NOT_FOUND, kFile, __LINE__, function, "%s",
                          "Event sink not found, cannot unregister");
    }
    r.sinks.erase(found);
    return LxResult();
}

void LxGenParameter::SetUpdatesEnabled(bool enabled) {
    m_internal->updatesEnabled = enabled;
}

bool LxGenParameter::GetUpdatesEnabled() {
    return m_internal->updatesEnabled;
}

GenApi::INode* LxGenParameter::GetNode() {
    return m_internal->node;
}
