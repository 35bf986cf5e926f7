#include "LxGenParameterArray.h"

#include <utility>

#include "GenParameterArray.h"
#include "GenParameterInternal.h"
#include "QoUtilsLib/Logger.h"
#include "QoUtilsLib/Thread.h"

using LxGenICamLib::GenApiFailure;
using LxGenICamLib::LogFailure;
using LxGenICamLib::RunGuarded;

namespace {

const char* const kFile = "Libraries/LxGenICam/LxGenParameterArray";

void LogDebug(int line, const char* function, const char* format, const LxString& name) {
    QoUtilsLib::Logger logger(LxGenICamLib::kLoggerChannel, 0);
    if (logger.IsPriorityEnabled(QoUtilsLib::LOG_DEBUG)) {
        logger.Log(QoUtilsLib::LOG_DEBUG, kFile, line, function, format, name.GetAscii());
    }
}

// The parameter of that name as Typed; a parameter of another kind is logged at debug level.
template <class Typed>
Typed* GetTyped(const LxGenParameterArray& array, const LxString& name, int line, const char* function,
                const char* wrongKindFormat) {
    LxGenParameter* parameter = array.Get(name);
    if (!parameter)
        return nullptr;
    Typed* typed = dynamic_cast<Typed*>(parameter);
    if (!typed)
        LogDebug(line, function, wrongKindFormat, name);
    return typed;
}

}  // namespace

LxGenParameterArray::LxGenParameterArray() : m_internal(new LxGenICamLib::GenParameterArray) {}

LxGenParameterArray::LxGenParameterArray(LxGenICamLib::GenParameterArray* internal) : m_internal(internal) {}

LxGenParameterArray::~LxGenParameterArray() {
    delete m_internal;
}

LxGenParameter* LxGenParameterArray::Get(const LxString& name) const {
    auto found = m_internal->parameterMap.find(name.str());
    return found == m_internal->parameterMap.end() ? nullptr : found->second;
}

LxGenParameter* LxGenParameterArray::Get(uint32_t index) const {
    return index < m_internal->parameterList.size() ? m_internal->parameterList[index] : nullptr;
}

uint32_t LxGenParameterArray::GetCount() const {
    return static_cast<uint32_t>(m_internal->parameterList.size());
}

LxGenCategory* LxGenParameterArray::GetCategory(const LxString& name) const {
    auto found = m_internal->categoryMap.find(name.str());
    return found == m_internal->categoryMap.end() ? nullptr : found->second;
}

LxGenCategory* LxGenParameterArray::GetCategory(uint32_t index) const {
    return index < m_internal->categoryList.size() ? m_internal->categoryList[index] : nullptr;
}

uint32_t LxGenParameterArray::GetCategoryCount() const {
    return static_cast<uint32_t>(m_internal->categoryList.size());
}

GenApi::INodeMap* LxGenParameterArray::GetNodeMap() const {
    return m_internal->nodeMap;
}

LxGenBoolean* LxGenParameterArray::GetBoolean(const LxString& name) const {
    LxGenParameter* parameter = Get(name);
    if (!parameter) {
        QoUtilsLib::Logger logger(LxGenICamLib::kLoggerChannel, 0);
        if (logger.IsPriorityEnabled(QoUtilsLib::LOG_WARNING)) {
            logger.Log(QoUtilsLib::LOG_WARNING, kFile, __LINE__, "LxGenParameterArray::GetBoolean",
                       "Parameter %s does not exist", name.GetAscii());
        }
        return nullptr;
    }
    LxGenBoolean* typed = dynamic_cast<LxGenBoolean*>(parameter);
    if (!typed) {
        LogDebug(__LINE__, "LxGenParameterArray::GetBoolean", "Parameter %s is not a LxGenBoolean", name);
    }
    return typed;
}

LxGenCommand* LxGenParameterArray::GetCommand(const LxString& name) const {
    return GetTyped<LxGenCommand>(*this, name, __LINE__, "LxGenParameterArray::GetCommand",
                                  "Parameter %s is not a LxGenCommand");
}

LxGenEnum* LxGenParameterArray::GetEnum(const LxString& name) const {
    return GetTyped<LxGenEnum>(*this, name, __LINE__, "LxGenParameterArray::GetEnum",
                               "Parameter %s is not a LxGenEnum");
}

LxGenFloat* LxGenParameterArray::GetFloat(const LxString& name) const {
    return GetTyped<LxGenFloat>(*this, name, __LINE__, "LxGenParameterArray::GetFloat",
                                "Parameter %s is not a LxGenFloat");
}

LxGenInteger* LxGenParameterArray::GetInteger(const LxString& name) const {
    return GetTyped<LxGenInteger>(*this, name, __LINE__, "LxGenParameterArray::GetInteger",
                                  "Parameter %s is not a LxGenInteger");
}

LxGenRegister* LxGenParameterArray::GetRegister(const LxString& name) const {
    return GetTyped<LxGenRegister>(*this, name, __LINE__, "LxGenParameterArray::GetRegister",
                                   "Parameter %s is not a LxGenRegister");
}

LxGenString* LxGenParameterArray::GetString(const LxString& name) const {
    return GetTyped<LxGenString>(*this, name, __LINE__, "LxGenParameterArray::GetString",
                                 "Parameter %s is not a LxGenString");
}

// Value shortcuts: the typed getter, or NOT_FOUND with the operation's message.

LxResult LxGenParameterArray::GetIntegerValue(const LxString& name, int64_t& value) const {
    if (LxGenInteger* parameter = GetInteger(name))
        return parameter->GetValue(value);
    return LogFailure(LxResultCode::NOT_FOUND, kFile, __LINE__, "LxGenParameterArray::GetIntegerValue",
                      "Cannot get integer %s, not in parameter array", name.GetAscii());
}

LxResult LxGenParameterArray::SetIntegerValue(const LxString& name, int64_t value) {
    if (LxGenInteger* parameter = GetInteger(name))
        return parameter->SetValue(value);
    return LogFailure(LxResultCode::NOT_FOUND, kFile, __LINE__, "LxGenParameterArray::SetIntegerValue",
                      "Cannot set integer %s, not in parameter array", name.GetAscii());
}

LxResult LxGenParameterArray::GetFloatValue(const LxString& name, double& value) const {
    if (LxGenFloat* parameter = GetFloat(name))
        return parameter->GetValue(value);
    return LogFailure(LxResultCode::NOT_FOUND, kFile, __LINE__, "LxGenParameterArray::GetFloatValue",
                      "Cannot get float %s, not in parameter array", name.GetAscii());
}

LxResult LxGenParameterArray::SetFloatValue(const LxString& name, double value) {
    if (LxGenFloat* parameter = GetFloat(name))
        return parameter->SetValue(value);
    return LogFailure(LxResultCode::NOT_FOUND, kFile, __LINE__, "LxGenParameterArray::SetFloatValue",
                      "Cannot set float %s, not in parameter array", name.GetAscii());
}

LxResult LxGenParameterArray::GetEnumValue(const LxString& name, LxString& value) const {
    if (LxGenEnum* parameter = GetEnum(name))
        return parameter->GetValue(value);
    return LogFailure(LxResultCode::NOT_FOUND, kFile, __LINE__, "LxGenParameterArray::GetEnumValue",
                      "Cannot get enum %s, not in parameter array", name.GetAscii());
}

LxResult LxGenParameterArray::GetEnumValue(const LxString& name, int64_t& value) const {
    if (LxGenEnum* parameter = GetEnum(name))
        return parameter->GetValue(value);
    return LogFailure(LxResultCode::NOT_FOUND, kFile, __LINE__, "LxGenParameterArray::GetEnumValue",
                      "Cannot get enum %s, not in parameter array", name.GetAscii());
}

LxResult LxGenParameterArray::SetEnumValue(const LxString& name, const LxString& value) {
    if (LxGenEnum* parameter = GetEnum(name))
        return parameter->SetValue(value);
    return LogFailure(LxResultCode::NOT_FOUND, kFile, __LINE__, "LxGenParameterArray::SetEnumValue",
                      "Cannot set enum %s, not in parameter array", name.GetAscii());
}

LxResult LxGenParameterArray::SetEnumValue(const LxString& name, int64_t value) {
    if (LxGenEnum* parameter = GetEnum(name))
        return parameter->SetValue(value);
    return LogFailure(LxResultCode::NOT_FOUND, kFile, __LINE__, "LxGenParameterArray::SetEnumValue",
                      "Cannot set enum %s, not in parameter array", name.GetAscii());
}

LxResult LxGenParameterArray::GetBooleanValue(const LxString& name, bool& value) const {
    if (LxGenBoolean* parameter = GetBoolean(name))
        return parameter->GetValue(value);
    return LogFailure(LxResultCode::NOT_FOUND, kFile, __LINE__, "LxGenParameterArray::GetBooleanValue",
                      "Cannot get boolean %s, not in parameter array", name.GetAscii());
}

LxResult LxGenParameterArray::SetBooleanValue(const LxString& name, bool value) {
    if (LxGenBoolean* parameter = GetBoolean(name))
        return parameter->SetValue(value);
    return LogFailure(LxResultCode::NOT_FOUND, kFile, __LINE__, "LxGenParameterArray::SetBooleanValue",
                      "Cannot set boolean %s, not in parameter array", name.GetAscii());
}

LxResult LxGenParameterArray::GetStringValue(const LxString& name, LxString& value) const {
    if (LxGenString* parameter = GetString(name))
        return parameter->GetValue(value);
    return LogFailure(LxResultCode::NOT_FOUND, kFile, __LINE__, "LxGenParameterArray::GetStringValue",
                      "Cannot get string %s, not in parameter array", name.GetAscii());
}

LxResult LxGenParameterArray::SetStringValue(const LxString& name, const LxString& value) {
    if (LxGenString* parameter = GetString(name))
        return parameter->SetValue(value);
    return LogFailure(LxResultCode::NOT_FOUND, kFile, __LINE__, "LxGenParameterArray::SetStringValue",
                      "Cannot set string %s, not in parameter array", name.GetAscii());
}

LxResult LxGenParameterArray::GetIntegerRange(const LxString& name, int64_t& min, int64_t& max) const {
    LxGenInteger* parameter = GetInteger(name);
    if (!parameter) {
        return LogFailure(LxResultCode::NOT_FOUND, kFile, __LINE__, "LxGenParameterArray::GetIntegerRange",
                          "Cannot get integer %s, not in parameter array", name.GetAscii());
    }
    LxResult result = parameter->GetMin(min);
    if (!result.IsOK())
        return result;
    return parameter->GetMax(max);
}

LxResult LxGenParameterArray::GetFloatRange(const LxString& name, double& min, double& max) const {
    LxGenFloat* parameter = GetFloat(name);
    if (!parameter) {
        return LogFailure(LxResultCode::NOT_FOUND, kFile, __LINE__, "LxGenParameterArray::GetFloatRange",
                          "Cannot get float %s, not in parameter array", name.GetAscii());
    }
    LxResult result = parameter->GetMin(min);
    if (!result.IsOK())
        return result;
    return parameter->GetMax(max);
}

LxResult LxGenParameterArray::ExecuteCommand(const LxString& name) {
    if (LxGenCommand* parameter = GetCommand(name))
        return parameter->Execute();
    return LogFailure(LxResultCode::NOT_FOUND, kFile, __LINE__, "LxGenParameterArray::ExecuteCommand",
                      "Cannot execute command %s, not in parameter array", name.GetAscii());
}

// Node map services. An array that was never built has no node map: nothing to do.

namespace {

// Runs body on the node map; what it throws is the result, "GenApi exception: <description>".
template <class Body>
LxResult NodeMapCall(int line, const char* function, Body&& body) {
    return RunGuarded(std::forward<Body>(body), [&](const char* description) {
        return GenApiFailure(nullptr, description, kFile, line, function, "GenApi exception: %s",
                             description);
    });
}

// Runs a change of the node map's values (a poll, an invalidation) as one operation: the parameters
// it changes hear of it only once the values their sinks will read are read ahead together.
template <class Change>
void Refresh(LxGenICamLib::GenParameterArray& state, Change change) {
    GenApi::CReadBatch batch(state.nodeMap);
    std::vector<LxGenICamLib::GenParameterInternal*> changed;
    struct Deliver {
        LxGenICamLib::GenParameterArray& state;
        std::vector<LxGenICamLib::GenParameterInternal*>& changed;
        ~Deliver() {
            state.heldChanges = nullptr;
            for (LxGenICamLib::GenParameterInternal* record : changed) {
                record->changeHeld = false;
                record->OnNodeChanged(record->node);
            }
        }
    } deliver{state, changed};
    state.heldChanges = &changed;
    change();
    state.heldChanges = nullptr;
    GenApi::node_vector watched;
    for (LxGenICamLib::GenParameterInternal* record : changed)
        if (record->HasSinks())
            watched.push_back(record->node);
    batch.Prefetch(watched, GenApi::PrefetchValues);
}

}  // namespace

LxResult LxGenParameterArray::Poll() {
    if (!m_internal->nodeMap)
        return LxResult();
    const int64_t now = QoUtilsLib::Thread::GetTickCount();
    // Claim the time since the last poll, so that two threads polling at once never both pass it.
    std::atomic<int64_t>& lastTick = m_internal->lastPollTick;
    const int64_t last = lastTick.exchange(now);
    const int64_t elapsed = (last != 0 && last <= now) ? now - last : 0;
    return RunGuarded([&] { Refresh(*m_internal, [&] { m_internal->nodeMap->Poll(elapsed); }); },
                      [&](const char* description) {
                          // A failed poll keeps the old time, unless another poll has moved it since.
                          int64_t claimed = now;
                          lastTick.compare_exchange_strong(claimed, last);
                          return GenApiFailure(nullptr, description, kFile, __LINE__,
                                               "LxGenParameterArray::Poll",
                                               "GenApi exception %s:", description);
                      });
}

LxResult LxGenParameterArray::InvalidateCache() {
    if (!m_internal->nodeMap)
        return LxResult();
    return NodeMapCall(__LINE__, "LxGenParameterArray::InvalidateCache",
                       [&] { Refresh(*m_internal, [&] { m_internal->nodeMap->InvalidateNodes(); }); });
}

LxResult LxGenParameterArray::Prefetch(const LxStringList& names) {
    if (!m_internal->nodeMap)
        return LxResult();
    GenApi::node_vector nodes;
    if (names.GetSize() == 0) {
        for (LxGenParameter* parameter : m_internal->parameterList)
            nodes.push_back(LxGenICamLib::GenParameterAccess::Record(parameter)->node);
    } else {
        for (const LxString& name : names)
            if (LxGenParameter* parameter = Get(name))
                nodes.push_back(LxGenICamLib::GenParameterAccess::Record(parameter)->node);
    }
    return NodeMapCall(__LINE__, "LxGenParameterArray::Prefetch",
                       [&] { m_internal->nodeMap->Prefetch(nodes, GenApi::PrefetchValues); });
}

LxResult LxGenParameterArray::SetRegisterCache(LxGenRegisterCache policy) {
    const char* function = "LxGenParameterArray::SetRegisterCache";
    if (!m_internal->nodeMap)
        return LogFailure(LxResultCode::STATE_ERROR, kFile, __LINE__, function, "%s",
                          "The array has no node map");
    GenApi::ERegisterCachePolicy engine;
    switch (policy) {
        case LxGenRegisterCacheOff:
            engine = GenApi::RegisterCacheOff;
            break;
        case LxGenRegisterCacheOn:
            engine = GenApi::RegisterCacheOn;
            break;
        case LxGenRegisterCacheCheck:
            engine = GenApi::RegisterCacheCheck;
            break;
        default:
            return LogFailure(LxResultCode::INVALID_PARAMETER, kFile, __LINE__, function,
                              "%d is no register cache policy", static_cast<int>(policy));
    }
    return NodeMapCall(__LINE__, function, [&] { m_internal->nodeMap->SetRegisterCachePolicy(engine); });
}

LxGenRegisterCache LxGenParameterArray::GetRegisterCache() const {
    if (!m_internal->nodeMap)
        return LxGenRegisterCacheUndefined;
    switch (m_internal->nodeMap->GetRegisterCachePolicy()) {
        case GenApi::RegisterCacheOff:
            return LxGenRegisterCacheOff;
        case GenApi::RegisterCacheOn:
            return LxGenRegisterCacheOn;
        case GenApi::RegisterCacheCheck:
            return LxGenRegisterCacheCheck;
    }
    return LxGenRegisterCacheUndefined;
}

LxResult LxGenParameterArray::AttachDataChunks(uint8_t* buffer, uint32_t length) {
    const char* function = "LxGenParameterArray::AttachDataChunks";
    if (!buffer || length == 0)
        return LogFailure(LxResultCode::INVALID_PARAMETER, kFile, __LINE__, function, "%s", "");
    if (!m_internal->chunkAdapter)
        return LogFailure(LxResultCode::NOT_SUPPORTED, kFile, __LINE__, function, "%s", "");
    return RunGuarded(
        [&] {
            GenApi::AttachStatistics_t statistics;
            m_internal->chunkAdapter->AttachBuffer(buffer, length, &statistics);
        },
        [&](const char* description) {
            return GenApiFailure(nullptr, description, kFile, __LINE__, function,
                                 "GenApi exception %s:", description);
        });
}

LxResult LxGenParameterArray::DetachDataChunks() {
    const char* function = "LxGenParameterArray::DetachDataChunks";
    if (!m_internal->chunkAdapter)
        return LogFailure(LxResultCode::NOT_SUPPORTED, kFile, __LINE__, function, "%s", "");
    return RunGuarded([&] { m_internal->chunkAdapter->DetachBuffer(); },
                      [&](const char* description) {
                          return GenApiFailure(nullptr, description, kFile, __LINE__, function,
                                               "GenApi exception %s:", description);
                      });
}

LxGenAccessMode LxGenParameterArray::GetAccessMode() const {
    if (!m_internal->port)
        return LxGenAccessModeUndefined;
    switch (m_internal->port->GetAccessMode()) {
        case GenApi::RO:
            return LxGenAccessModeReadOnly;
        case GenApi::RW:
            return LxGenAccessModeReadWrite;
        case GenApi::NA:
            return LxGenAccessModeNotAvailable;
        default:
            return LxGenAccessModeUndefined;
    }
}
