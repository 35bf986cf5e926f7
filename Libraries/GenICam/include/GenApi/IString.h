#pragma once

#include "LxExport.h"
#include "GenApi/IValue.h"

namespace GenApi {

struct LX_EXPORT IString : virtual public IValue {
    virtual void SetValue(const gcstring& value, bool verify = true) = 0;
    virtual gcstring GetValue(bool verify = false, bool ignoreCache = false) = 0;
    virtual int64_t GetMaxLength() = 0;

    IString& operator=(const gcstring& value) {
        SetValue(value);
        return *this;
    }
    gcstring operator()() { return GetValue(); }
    gcstring operator*() { return GetValue(); }
};

}  // namespace GenApi
