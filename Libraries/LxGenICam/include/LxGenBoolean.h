#pragma once

#include "LxExport.h"
#include "LxGenParameter.h"

// A boolean parameter.
class LX_EXPORT LxGenBoolean : public LxGenParameter {
public:
    ~LxGenBoolean() override = default;

    LxResult GetValue(bool& value) const;
    LxResult SetValue(bool value);

protected:
    using LxGenParameter::LxGenParameter;
};
