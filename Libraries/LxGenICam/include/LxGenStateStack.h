#pragma once

#include <cstdint>

#include "LxExport.h"
#include "LxResult.h"
#include "LxString.h"

class LxGenParameterArray;

namespace LxGenICamLib {
class GenStateStack;
}

// Changes parameters of one array temporarily: every setter that changes a value remembers the
// value it replaced, and the destructor puts the remembered values back, the latest change
// first. A setter that finds the parameter at the requested value changes and remembers nothing;
// one whose write fails remembers nothing either. The array and its parameters must outlive the
// state stack. One thread at a time.
class LX_EXPORT LxGenStateStack {
public:
    explicit LxGenStateStack(LxGenParameterArray* array);
    virtual ~LxGenStateStack();
    LxGenStateStack(const LxGenStateStack&) = delete;
    LxGenStateStack& operator=(const LxGenStateStack&) = delete;

    // NOT_FOUND when the array has no parameter of that name and kind; otherwise OK or the
    // result of the failed read or write.
    LxResult SetBooleanValue(const LxString& name, bool value);
    LxResult SetEnumValue(const LxString& name, const LxString& symbol);
    LxResult SetEnumValue(const LxString& name, int64_t value);
    // Exact comparison: any other double, however close, is a change; so is a NaN.
    LxResult SetFloatValue(const LxString& name, double value);
    LxResult SetIntegerValue(const LxString& name, int64_t value);
    LxResult SetStringValue(const LxString& name, const LxString& value);

private:
    LxGenICamLib::GenStateStack* m_internal;
};
