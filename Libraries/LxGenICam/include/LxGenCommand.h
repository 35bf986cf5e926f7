#pragma once

#include "LxExport.h"
#include "LxGenParameter.h"

// A command parameter.
class LX_EXPORT LxGenCommand : public LxGenParameter {
public:
    ~LxGenCommand() override = default;

    LxResult Execute();
    // done is true when the command has completed.
    LxResult IsDone(bool& done);

protected:
    using LxGenParameter::LxGenParameter;
};
