#pragma once

#include "LxExport.h"
#include "LxGenParameter.h"

// A floating point parameter.
class LX_EXPORT LxGenFloat : public LxGenParameter {
public:
    ~LxGenFloat() override = default;

    LxResult GetValue(double& value) const;
    LxResult SetValue(double value);
    LxResult GetMin(double& min) const;
    LxResult GetMax(double& max) const;
    // Sets representation to Linear first; only Linear to HexNumber are passed on.
    LxResult GetRepresentation(LxGenRepresentation& representation) const;
    LxResult GetUnit(LxString& unit) const;

protected:
    using LxGenParameter::LxGenParameter;
};
