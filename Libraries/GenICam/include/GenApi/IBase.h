#pragma once

#include "LxExport.h"
#include "GenApi/Types.h"

namespace GenApi {

// Base of every interface the engine hands out.
struct LX_EXPORT IBase {
    virtual EAccessMode GetAccessMode() const = 0;

protected:
    virtual ~IBase() = default;
};

}  // namespace GenApi
