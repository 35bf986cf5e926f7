#pragma once

#include <cxxabi.h>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "GenApi/GenApi.h"
#include "LxGenCategory.h"
#include "LxGenEnumEntry.h"
#include "LxGenEventSink.h"
#include "LxGenParameter.h"
#include "LxGenTypes.h"
#include "LxResult.h"
#include "LxString.h"
#include "QoUtilsLib/Logger.h"
#include "QoUtilsLib/Mutex.h"
#include "ResultConversion.h"

class LxGenParameterArray;

namespace LxGenICamLib {

struct GenParameterInternal;
class GenParameterArray;

// The description of the last failure of an object's operations. Operations on one object may fail
// on several threads at once, each with its own text, so the text is only touched under its lock.
class LastError {
public:
    LastError() = default;
    LastError(const LastError&) = delete;
    LastError& operator=(const LastError&) = delete;

    void Set(const char* text);
    LxString Get() const;

private:
    mutable std::mutex m_mutex;
    LxString m_text;
};

// Where the walk of Build met a category: its name and the place of the category it was listed in
// (null for "Root"). The array keeps the places while its parameters live; a parameter's category
// path is composed from them when asked, so a deep tree costs memory in proportion to its
// categories, not to their number times their depth.
struct CategoryPlace {
    std::string name;
    const CategoryPlace* parent;
};

// The names from the outermost category down to place, joined by backslashes; "" for null.
LxString CategoryPathOf(const CategoryPlace* place);

// Stands between a node's change callback and the record it reports to. The node owns the
// callback (and so shares this link) for as long as the node map lives, which may be longer or
// shorter than the record: the record disarms the link when it goes, after which a callback
// returns at once and nothing of the record is touched.
class CallbackLink {
public:
    explicit CallbackLink(GenParameterInternal* record) : m_record(record) {}
    CallbackLink(const CallbackLink&) = delete;
    CallbackLink& operator=(const CallbackLink&) = delete;

    void Notify(GenApi::INode* node);
    // Waits for a notification running on another thread, then cuts the link for good.
    void Disarm();

private:
    // Recursive: a sink may change its own parameter, which fires this link again on the same thread.
    std::recursive_mutex m_mutex;
    GenParameterInternal* m_record;
};

// The change callback registered on a parameter's node; the node map destroys it with the node.
class ParameterCallback : public GenApi::CNodeCallback {
public:
    ParameterCallback(GenApi::INode* node, std::shared_ptr<CallbackLink> link)
        : GenApi::CNodeCallback(node, GenApi::cbPostInsideLock), m_link(std::move(link)) {}
    void operator()(GenApi::ECallbackType callbackType) const override {
        if (callbackType == m_callbackType)
            m_link->Notify(m_node);
    }
    void Destroy() override { delete this; }

private:
    std::shared_ptr<CallbackLink> m_link;
};

// The record behind every parameter and category.
struct GenParameterInternal {
    GenParameterInternal() = default;
    GenParameterInternal(const GenParameterInternal&) = delete;
    GenParameterInternal& operator=(const GenParameterInternal&) = delete;
    ~GenParameterInternal();

    GenApi::INode* node = nullptr;
    GenApi::IBoolean* boolean = nullptr;
    GenApi::ICommand* command = nullptr;
    GenApi::IEnumeration* enumeration = nullptr;
    GenApi::IFloat* floating = nullptr;
    GenApi::IInteger* integer = nullptr;
    GenApi::IString* string = nullptr;
    GenApi::IRegister* reg = nullptr;
    GenApi::ICategory* category = nullptr;
    LxString name;
    const CategoryPlace* categoryPlace = nullptr;  // parameters met outside the tree have none
    LastError lastError;
    std::vector<LxGenEnumEntry*> entries;  // owned by the enumeration parameter
    std::vector<LxGenEventSink*> sinks;
    QoUtilsLib::Mutex sinkMutex{nullptr, nullptr};
    LxGenParameter* owner = nullptr;
    LxGenParameterArray* array = nullptr;
    std::atomic<bool> updatesEnabled{true};
    std::atomic<bool> inNotification{false};
    // The array's state, for changes held while it refreshes (see GenParameterArray::heldChanges).
    GenParameterArray* arrayState = nullptr;
    bool changeHeld = false;
    // Shared with the callback on the node; null until Build registers one.
    std::shared_ptr<CallbackLink> link;

    // Tells every registered sink that the node changed; while the array refreshes, once the
    // refresh has read ahead.
    void OnNodeChanged(GenApi::INode* node);
    // Whether a sink is registered.
    bool HasSinks();
    // Creates the link and registers a callback on the node that reports through it.
    void RegisterCallback();
};

// The record behind an enumeration entry.
struct GenEnumEntryInternal {
    GenApi::IEnumEntry* entry = nullptr;
    LxString symbolic;
    LastError lastError;
};

// Reaches the records behind the public objects.
struct GenParameterAccess {
    static GenParameterInternal* Record(const LxGenParameter* parameter) { return parameter->m_internal; }
    static GenParameterInternal* Record(const LxGenCategory* category) { return category->m_internal; }
    static GenEnumEntryInternal* Record(const LxGenEnumEntry* entry) { return entry->m_internal; }
};

// The description of the exception being handled; only inside a catch block. The node map's
// exceptions give their description, others their what(), anything else "Unknown exception".
std::string CurrentExceptionText();

// Runs body and returns OK (or, when body returns a result, that result). Whatever it throws is
// handed as text to fail, which gives the result: the node map's exceptions, and any exception
// that a caller's port lets pass through the node map.
template <class Body, class Fail>
LxResult RunGuarded(Body&& body, Fail&& fail) {
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            return LxResult();
        } else {
            return body();
        }
    } catch (abi::__forced_unwind&) {
        throw;  // a cancelled thread must go on unwinding
    } catch (...) {
        const std::string description = CurrentExceptionText();
        return fail(description.c_str());
    }
}

// The error frame's failure: stores the description as last error (when one is given), logs the
// formatted message with GENAPI_EXCEPTION and returns it as result.
LxResult GenApiFailure(LastError* lastError, const char* description, const char* file, int line,
                       const char* function, const char* format, ...) QO_PRINTF_FORMAT(6, 7);

// Runs body inside the error frame for the common messages "... %s <operation>: %s", which take
// the object's name and the description of the failure.
template <class Body>
LxResult GenApiFrame(LastError* lastError, const LxString& name, const char* file, int line,
                     const char* function, const char* format, Body&& body) {
    return RunGuarded(std::forward<Body>(body), [&](const char* description) {
        return GenApiFailure(lastError, description, file, line, function, format, name.GetAscii(),
                             description);
    });
}

// Logs code and message (LogResult) on the library's channel and returns it as public result.
LxResult LogFailure(int32_t code, const char* file, int line, const char* function, const char* format, ...)
    QO_PRINTF_FORMAT(5, 6);

// A text for a node cannot hold a NULL character: the node would end it there and take the cut
// text without a word. INVALID_PARAMETER, logged, when value holds one; OK otherwise.
LxResult RefuseEmbeddedNull(const LxString& value, const LxString& name, const char* file, int line,
                            const char* function);

// "off", "on" or "check", in any case; false for anything else.
bool ParseRegisterCachePolicy(const char* text, GenApi::ERegisterCachePolicy& policy);

// Mappings of the node map's answers.
LxGenVisibility MapVisibility(GenApi::EVisibility visibility);
// False when the answer is neither Standard nor Custom.
bool MapNameSpace(GenApi::ENameSpace nameSpace, LxGenNameSpace& result);
// Visible when the node's visibility is at most level; a level outside the four known counts as Beginner.
bool IsVisibleAt(GenApi::EVisibility visibility, LxGenVisibility level);

extern const char* const kLoggerChannel;

}  // namespace LxGenICamLib
