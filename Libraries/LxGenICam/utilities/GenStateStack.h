#pragma once

#include <cstdint>
#include <list>

#include "LxResult.h"
#include "LxString.h"

class LxGenParameter;
class LxGenParameterArray;

namespace QoUtilsLib {
class Logger;
}

namespace LxGenICamLib {

// The implementation of LxGenStateStack: the saved states, newest first, each the parameter and
// its value as text from just before the change.
class GenStateStack {
public:
    explicit GenStateStack(LxGenParameterArray* array);
    // Writes every saved value back, newest first; a value that cannot be written is skipped.
    virtual ~GenStateStack();
    GenStateStack(const GenStateStack&) = delete;
    GenStateStack& operator=(const GenStateStack&) = delete;

    LxResult SetBooleanValue(const LxString& name, bool value);
    LxResult SetEnumValue(const LxString& name, const LxString& symbol);
    LxResult SetEnumValue(const LxString& name, int64_t value);
    LxResult SetFloatValue(const LxString& name, double value);
    LxResult SetIntegerValue(const LxString& name, int64_t value);
    LxResult SetStringValue(const LxString& name, const LxString& value);

    // Saves the parameter's current value as the newest state.
    LxResult Push(LxGenParameter* parameter);

private:
    struct SavedState {
        LxGenParameter* parameter;
        LxString value;
    };

    // The steps every setter shares: look up, compare with the current value, save, write.
    template <class Parameter, class Value>
    LxResult Change(const LxString& name, const Value& requested, const char* function,
                    Parameter* (LxGenParameterArray::*lookup)(const LxString&) const);

    LxGenParameterArray* m_array;
    std::list<SavedState> m_savedStates;
    QoUtilsLib::Logger* m_logger;
};

}  // namespace LxGenICamLib
