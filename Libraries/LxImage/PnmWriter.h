#pragma once

#include "FrameImage.h"
#include "OutputFile.h"

namespace LxImageLib {

// Netpbm's binary formats: P5 (grey, 8 or 16 bits up to the image's largest value) and P6 (RGB).
class PnmWriter {
public:
    static bool Write(const FrameImage& image, ByteSink& sink);
};

}  // namespace LxImageLib
