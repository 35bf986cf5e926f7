#include "LxGenStateStack.h"

#include "GenStateStack.h"

LxGenStateStack::LxGenStateStack(LxGenParameterArray* array)
    : m_internal(new LxGenICamLib::GenStateStack(array)) {}

LxGenStateStack::~LxGenStateStack() {
    delete m_internal;
}

LxResult LxGenStateStack::SetBooleanValue(const LxString& name, bool value) {
    return m_internal->SetBooleanValue(name, value);
}

LxResult LxGenStateStack::SetEnumValue(const LxString& name, const LxString& symbol) {
    return m_internal->SetEnumValue(name, symbol);
}

LxResult LxGenStateStack::SetEnumValue(const LxString& name, int64_t value) {
    return m_internal->SetEnumValue(name, value);
}

LxResult LxGenStateStack::SetFloatValue(const LxString& name, double value) {
    return m_internal->SetFloatValue(name, value);
}

LxResult LxGenStateStack::SetIntegerValue(const LxString& name, int64_t value) {
    return m_internal->SetIntegerValue(name, value);
}

LxResult LxGenStateStack::SetStringValue(const LxString& name, const LxString& value) {
    return m_internal->SetStringValue(name, value);
}
