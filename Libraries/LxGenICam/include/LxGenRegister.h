#pragma once

#include <cstdint>

#include "LxExport.h"
#include "LxGenParameter.h"

// A raw register parameter. Buffers hold at least length bytes.
class LX_EXPORT LxGenRegister : public LxGenParameter {
public:
    ~LxGenRegister() override = default;

    LxResult Get(uint8_t* buffer, int64_t length) const;
    LxResult Set(const uint8_t* buffer, int64_t length);
    LxResult GetLength(int64_t& length) const;

protected:
    using LxGenParameter::LxGenParameter;
};
