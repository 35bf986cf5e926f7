#include "PnmWriter.h"

#include <string>
#include <vector>

namespace LxImageLib {

bool PnmWriter::Write(const FrameImage& image, ByteSink& sink) {
    const bool colour = image.GetKind() == FrameImage::Kind::Rgb8;
    const uint32_t maxValue = (1u << image.SignificantBits()) - 1;
    const std::string header = std::string(colour ? "P6" : "P5") + "\n" + std::to_string(image.Width()) +
                               " " + std::to_string(image.Height()) + "\n" + std::to_string(maxValue) + "\n";
    if (!sink.Write(header.data(), header.size()))
        return false;
    std::vector<uint8_t> row(image.RowBytes());
    for (uint32_t y = 0; y < image.Height(); ++y) {
        image.Row(y, row.data(), false);
        if (!sink.Write(row.data(), row.size()))
            return false;
    }
    return true;
}

}  // namespace LxImageLib
