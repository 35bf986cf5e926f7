#pragma once

#include <cstdint>
#include <vector>

#include "LxExport.h"
#include "LxFrame.h"
#include "LxResult.h"
#include "LxString.h"

// Writes frames to image files, the format chosen by the file name's extension (any case):
//   .pgm  grey: Mono8, the Bayer 8-bit formats (their raw values), Mono10/12/14/16 (16-bit samples
//         up to the format's largest value)
//   .ppm  colour: RGB8, BGR8
//   .png  all of these; Mono10/12/14 are scaled to 16 bits with their significant bits recorded
//   .raw  the payload's bytes as they are
// A frame the chosen format cannot hold (a packed or YUV format, colour in a PGM file, a frame
// without an image description, a payload shorter than its image) is written as its raw bytes
// to the name with ".raw" instead, and a text file with ".txt" says why and how to read the bytes.
// Incomplete frames are written too: their missing bytes read 0. A file takes its name only once
// it is complete, so that no program finds a cut-off image under it, whenever the writer stops.
class LX_EXPORT LxImageWriter {
public:
    // written, when given, gets the name of the file that holds the image; why, when given, the
    // reason it went to a .raw file instead of the format asked for ("" when it did not).
    // CANNOT_OPEN_FILE when a file cannot be written (nothing is left of it, and a file of that
    // name before stays as it was), INVALID_PARAMETER for another extension.
    static LxResult Write(const LxFrame& frame, const LxString& path, LxString* written = nullptr,
                          LxString* why = nullptr);
    // Whether the name's extension is one Write takes.
    static bool Writes(const LxString& path);
    // The bytes of the file in memory, for format "png", "pgm" or "ppm" (INVALID_PARAMETER
    // otherwise); NOT_SUPPORTED, saying why, for a frame the format cannot hold.
    static LxResult Encode(const LxFrame& frame, const LxString& format, std::vector<uint8_t>& bytes);
};
