#include "GenStateStack.h"

#include <cstring>

#include "GenParameterInternal.h"
#include "LxGenParameterArray.h"
#include "QoUtilsLib/Logger.h"
#include "ValueText.h"

namespace LxGenICamLib {

namespace {

const char* const kSource = "Libraries/LxGenICam/GenStateStack";

}  // namespace

GenStateStack::GenStateStack(LxGenParameterArray* array)
    : m_array(array), m_logger(QoUtilsLib::Logger::Create("LxGenICamLib", nullptr, 0)) {}

GenStateStack::~GenStateStack() {
    for (const SavedState& state : m_savedStates) {
        if (m_logger && m_logger->IsPriorityEnabled(QoUtilsLib::LOG_INFORMATION))
            m_logger->Log(QoUtilsLib::LOG_INFORMATION, kSource, __LINE__,
                          "LxGenICamLib::GenStateStack::~GenStateStack", "Setting %s back to %s",
                          state.parameter->GetName().GetAscii(), state.value.GetAscii());
        // A value that cannot be put back does not keep the others from being restored.
        state.parameter->FromString(state.value);
    }
    QoUtilsLib::Logger::Free(m_logger);
}

template <class Parameter, class Value>
LxResult GenStateStack::Change(const LxString& name, const Value& requested, const char* function,
                               Parameter* (LxGenParameterArray::*lookup)(const LxString&) const) {
    Parameter* parameter = m_array ? (m_array->*lookup)(name) : nullptr;
    if (!parameter) {
        if (!m_logger)
            return LxResult(LxResultCode::NOT_FOUND);
        return ToLxResult(m_logger->LogResult(LxResultCode::NOT_FOUND, kSource, __LINE__, function,
                                              "Parameter not found: %s", name.GetAscii()));
    }
    Value current{};
    LxResult result = parameter->GetValue(current);
    if (!result.IsOK())
        return result;
    // != rather than !(==): a NaN on either side counts as a change.
    if (!(current != requested))
        return LxResult();
    result = Push(parameter);
    if (!result.IsOK())
        return result;
    result = parameter->SetValue(requested);
    if (!result.IsOK())
        m_savedStates.pop_front();
    return result;
}

LxResult GenStateStack::SetBooleanValue(const LxString& name, bool value) {
    return Change(name, value, "LxGenICamLib::GenStateStack::SetBooleanValue",
                  &LxGenParameterArray::GetBoolean);
}

LxResult GenStateStack::SetEnumValue(const LxString& name, const LxString& symbol) {
    return Change(name, symbol, "LxGenICamLib::GenStateStack::SetEnumValue", &LxGenParameterArray::GetEnum);
}

LxResult GenStateStack::SetEnumValue(const LxString& name, int64_t value) {
    return Change(name, value, "LxGenICamLib::GenStateStack::SetEnumValue", &LxGenParameterArray::GetEnum);
}

LxResult GenStateStack::SetFloatValue(const LxString& name, double value) {
    return Change(name, value, "LxGenICamLib::GenStateStack::SetFloatValue", &LxGenParameterArray::GetFloat);
}

LxResult GenStateStack::SetIntegerValue(const LxString& name, int64_t value) {
    return Change(name, value, "LxGenICamLib::GenStateStack::SetIntegerValue",
                  &LxGenParameterArray::GetInteger);
}

LxResult GenStateStack::SetStringValue(const LxString& name, const LxString& value) {
    return Change(name, value, "LxGenICamLib::GenStateStack::SetStringValue",
                  &LxGenParameterArray::GetString);
}

LxResult GenStateStack::Push(LxGenParameter* parameter) {
    if (!parameter)
        return LxResult(LxResultCode::INVALID_PARAMETER);
    LxString value;
    LxResult result = parameter->ToString(value);
    if (!result.IsOK())
        return result;
    // A float's text carries only its display precision; the value put back must be the one
    // that was there.
    if (auto* number = dynamic_cast<LxGenFloat*>(parameter)) {
        double exact = 0;
        if (number->GetValue(exact).IsOK())
            value = LxString(ExactFloatText(exact));
    }
    if (m_logger && m_logger->IsPriorityEnabled(QoUtilsLib::LOG_INFORMATION))
        m_logger->Log(QoUtilsLib::LOG_INFORMATION, kSource, __LINE__, "LxGenICamLib::GenStateStack::Push",
                      "Saving %s state of %s", parameter->GetName().GetAscii(), value.GetAscii());
    m_savedStates.push_front(SavedState{parameter, value});
    return LxResult();
}

}  // namespace LxGenICamLib
