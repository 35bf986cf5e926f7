#pragma once

#include <string>

#include "LxFrame.h"
#include "OutputFile.h"

namespace LxImageLib {

// The payload as it came, and the text that says what it holds.
class RawWriter {
public:
    static bool Write(const LxFrame& frame, ByteSink& sink);
    // "why" first, then the frame's description: enough to read the bytes elsewhere.
    static std::string Note(const LxFrame& frame, const std::string& why);
};

}  // namespace LxImageLib
