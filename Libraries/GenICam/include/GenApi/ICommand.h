#pragma once

#include "LxExport.h"
#include "GenApi/IValue.h"

namespace GenApi {

struct LX_EXPORT ICommand : virtual public IValue {
    virtual void Execute(bool verify = true) = 0;
    // True when the command has finished (its register no longer reads the command value).
    virtual bool IsDone(bool verify = true) = 0;

    void operator()() { Execute(); }
};

}  // namespace GenApi
