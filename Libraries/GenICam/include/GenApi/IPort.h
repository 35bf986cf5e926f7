#pragma once

#include <cstdint>

#include "LxExport.h"
#include "GenApi/IBase.h"

namespace GenApi {

// Register access to a device. Implemented by callers and by the engine's Port nodes.
struct LX_EXPORT IPort : virtual public IBase {
    virtual void Read(void* buffer, int64_t address, int64_t length) = 0;
    virtual void Write(const void* buffer, int64_t address, int64_t length) = 0;
};

}  // namespace GenApi
