#pragma once

#include <cstdint>

#include "LxExport.h"
#include "LxGenParameter.h"

// An integer parameter.
class LX_EXPORT LxGenInteger : public LxGenParameter {
public:
    ~LxGenInteger() override = default;

    LxResult GetValue(int64_t& value) const;
    LxResult SetValue(int64_t value);
    LxResult GetMin(int64_t& min) const;
    LxResult GetMax(int64_t& max) const;
    LxResult GetIncrement(int64_t& increment) const;
    // Sets representation to Linear first; the node map's undefined representation gives 999.
    LxResult GetRepresentation(LxGenRepresentation& representation) const;
    LxResult GetUnit(LxString& unit) const;

protected:
    using LxGenParameter::LxGenParameter;
};
