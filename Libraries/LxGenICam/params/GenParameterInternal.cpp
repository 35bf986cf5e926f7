#include "GenParameterInternal.h"

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <string>
#include <utility>

#include "GenParameterArray.h"

namespace LxGenICamLib {

const char* const kLoggerChannel = "LxGenICamLib";

std::string CurrentExceptionText() {
    try {
        throw;
    } catch (const GenICam::GenericException& exception) {
        return exception.GetDescription();
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "Unknown exception";
    }
}

LxString CategoryPathOf(const CategoryPlace* place) {
    std::vector<const CategoryPlace*> outward;
    for (const CategoryPlace* at = place; at; at = at->parent)
        outward.push_back(at);
    std::string path;
    for (auto at = outward.rbegin(); at != outward.rend(); ++at) {
        if (!path.empty())
            path += '\\';
        path += (*at)->name;
    }
    return LxString(path);
}

void LastError::Set(const char* text) {
    LxString copy(text);  // allocated outside the lock
    std::lock_guard<std::mutex> lock(m_mutex);
    std::swap(m_text, copy);
}

LxString LastError::Get() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_text;
}

void CallbackLink::Notify(GenApi::INode* node) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_record)
        m_record->OnNodeChanged(node);
}

void CallbackLink::Disarm() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_record = nullptr;
}

GenParameterInternal::~GenParameterInternal() {
    if (link)
        link->Disarm();
}

namespace {
// Clears the in-notification flag however the sinks leave.
class NotificationScope {
public:
    explicit NotificationScope(std::atomic<bool>& flag) : m_flag(flag) { m_flag = true; }
    ~NotificationScope() { m_flag = false; }
    NotificationScope(const NotificationScope&) = delete;
    NotificationScope& operator=(const NotificationScope&) = delete;

private:
    std::atomic<bool>& m_flag;
};
}  // namespace

void GenParameterInternal::OnNodeChanged(GenApi::INode* /*node*/) {
    if (!updatesEnabled || inNotification)
        return;
    if (arrayState && arrayState->heldChanges) {
        if (!changeHeld)
            arrayState->heldChanges->push_back(this);
        changeHeld = true;
        return;
    }
    QoUtilsLib::LockScope lock(sinkMutex, 0);
    NotificationScope scope(inNotification);
    if (sinks.empty())
        return;
    // A sink may register or unregister sinks of this parameter while we walk: walk a copy, skip
    // the sinks removed meanwhile (their owner may already have destroyed them) and leave the sinks
    // added meanwhile for the next change.
    const std::vector<LxGenEventSink*> snapshot = sinks;
    for (LxGenEventSink* sink : snapshot) {
        if (std::find(sinks.begin(), sinks.end(), sink) == sinks.end())
            continue;
        sink->OnParameterChanged(owner);
    }
}

bool ParseRegisterCachePolicy(const char* text, GenApi::ERegisterCachePolicy& policy) {
    static const std::pair<const char*, GenApi::ERegisterCachePolicy> kNames[] = {
        {"off", GenApi::RegisterCacheOff},
        {"on", GenApi::RegisterCacheOn},
        {"check", GenApi::RegisterCacheCheck}};
    for (const auto& name : kNames) {
        if (strcasecmp(text, name.first) == 0) {
            policy = name.second;
            return true;
        }
    }
    return false;
}

bool GenParameterInternal::HasSinks() {
    QoUtilsLib::LockScope lock(sinkMutex, 0);
    return !sinks.empty();
}

void GenParameterInternal::RegisterCallback() {
    link = std::make_shared<CallbackLink>(this);
    std::unique_ptr<ParameterCallback> callback(new ParameterCallback(node, link));
    node->RegisterCallback(callback.get());
    callback.release();  // the node owns it now
}

LxResult GenApiFailure(LastError* lastError, const char* description, const char* file, int line,
                       const char* function, const char* format, ...) {
    if (lastError)
        lastError->Set(description);
    va_list args;
    va_start(args, format);
    const std::string message = QoUtilsLib::FormatV(format, args);
    va_end(args);
    QoUtilsLib::Logger logger(kLoggerChannel, 0);
    return ToLxResult(
        logger.LogResult(LxResultCode::GENAPI_EXCEPTION, file, line, function, "%s", message.c_str()));
}

LxResult LogFailure(int32_t code, const char* file, int line, const char* function, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string message = QoUtilsLib::FormatV(format, args);
    va_end(args);
    QoUtilsLib::Logger logger(kLoggerChannel, 0);
    return ToLxResult(logger.LogResult(code, file, line, function, "%s", message.c_str()));
}

LxResult RefuseEmbeddedNull(const LxString& value, const LxString& name, const char* file, int line,
                            const char* function) {
    const size_t at = value.str().find('\0');
    if (at == std::string::npos)
        return LxResult();
    return LogFailure(LxResultCode::INVALID_PARAMETER, file, line, function,
                      "Value for %s holds a NULL character at position %zu; a text ends at its first NULL",
                      name.GetAscii(), at);
}

LxGenVisibility MapVisibility(GenApi::EVisibility visibility) {
    switch (visibility) {
        case GenApi::Beginner:
            return LxGenVisibilityBeginner;
        case GenApi::Expert:
            return LxGenVisibilityExpert;
        case GenApi::Guru:
            return LxGenVisibilityGuru;
        case GenApi::Invisible:
            return LxGenVisibilityInvisible;
        default:
            return LxGenVisibilityUndefined;
    }
}

bool MapNameSpace(GenApi::ENameSpace nameSpace, LxGenNameSpace& result) {
    switch (nameSpace) {
        case GenApi::Custom:
            result = LxGenNameSpaceCustom;
            return true;
        case GenApi::Standard:
            result = LxGenNameSpaceStandard;
            return true;
        default:
            return false;
    }
}

bool IsVisibleAt(GenApi::EVisibility visibility, LxGenVisibility level) {
    int wanted = static_cast<int>(level);
    if (wanted < LxGenVisibilityBeginner || wanted > LxGenVisibilityInvisible)
        wanted = LxGenVisibilityBeginner;
    return static_cast<int>(visibility) <= wanted;
}

}  // namespace LxGenICamLib
