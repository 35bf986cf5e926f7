#pragma once

#include <string>

#include "FrameImage.h"
#include "OutputFile.h"

namespace LxImageLib {

// PNG through libpng: grey of 8 or 16 bits (fewer significant bits recorded in sBIT) or RGB.
class PngWriter {
public:
    static bool Write(const FrameImage& image, ByteSink& sink, std::string& error);
};

}  // namespace LxImageLib
