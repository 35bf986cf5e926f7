#pragma once

#include <cstdint>

#include "LxExport.h"
#include "LxGenParameter.h"

// A string parameter.
class LX_EXPORT LxGenString : public LxGenParameter {
public:
    ~LxGenString() override = default;

    LxResult GetValue(LxString& value) const;
    // Rejects with INVALID_PARAMETER a text that does not fit GetMaxLength with its terminator.
    LxResult SetValue(const LxString& value);
    // The node's maximum length, terminating null included.
    LxResult GetMaxLength(int64_t& maxLength) const;

protected:
    using LxGenParameter::LxGenParameter;
};
