#pragma once

#include "LxGenParameter.h"

// A boolean parameter.
class LxGenBoolean : public LxGenParameter {
public:
    ~LxGenBoolean() override = default;

    LxResult GetValue(bool& value) const;
    LxResult SetValue(bool value);

protected:
    using LxGenParameter::LxGenParameter;
};
