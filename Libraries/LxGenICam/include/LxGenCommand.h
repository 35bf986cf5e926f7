#pragma once

#include "LxGenParameter.h"

// A command parameter.
class LxGenCommand : public LxGenParameter {
public:
    ~LxGenCommand() override = default;

    LxResult Execute();
    // done is true when the command has completed.
    LxResult IsDone(bool& done);

protected:
    using LxGenParameter::LxGenParameter;
};
