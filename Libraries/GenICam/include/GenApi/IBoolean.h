#pragma once

#include "LxExport.h"
#include "GenApi/IValue.h"

namespace GenApi {

struct LX_EXPORT IBoolean : virtual public IValue {
    virtual void SetValue(bool value, bool verify = true) = 0;
    virtual bool GetValue(bool verify = false, bool ignoreCache = false) const = 0;

    IBoolean& operator=(bool value) {
        SetValue(value);
        return *this;
    }
    bool operator()() const { return GetValue(); }
    bool operator*() const { return GetValue(); }
};

}  // namespace GenApi
