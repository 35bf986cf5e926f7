#include "LxImageWriter.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "FrameImage.h"
#include "LxResultCodes.h"
#include "OutputFile.h"
#include "PngWriter.h"
#include "PnmWriter.h"
#include "RawWriter.h"

namespace {
using LxImageLib::FrameImage;
using LxImageLib::OutputFile;

enum class Format { Pgm, Ppm, Png, Raw, Unknown };

// The extension, lower-cased, and where it starts (npos when there is none).
std::string Extension(const std::string& path, size_t& dot) {
    dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        dot = std::string::npos;
        return std::string();
    }
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

Format FormatOf(const std::string& extension) {
    if (extension == ".pgm")
        return Format::Pgm;
    if (extension == ".ppm")
        return Format::Ppm;
    if (extension == ".png")
        return Format::Png;
    if (extension == ".raw")
        return Format::Raw;
    return Format::Unknown;
}

LxResult Failure(const std::string& path, const std::string& why) {
    return LxResult(LxResultCode::CANNOT_OPEN_FILE, LxString("Cannot write " + path + ": " + why));
}

// Whether the chosen format holds the image; why not otherwise.
bool Holds(Format format, const FrameImage& image, std::string& why) {
    const bool colour = image.GetKind() == FrameImage::Kind::Rgb8;
    if (format == Format::Pgm && colour)
        why = "a PGM file holds grey images and the frame is colour (write a .ppm or .png file)";
    else if (format == Format::Ppm && !colour)
        why = "a PPM file holds colour images and the frame is grey (write a .pgm or .png file)";
    else
        return true;
    return false;
}

LxResult Failure(const std::string& path, const OutputFile& file, const std::string& error = "") {
    return Failure(path, file.Error().empty() && !error.empty() ? error : file.Error());
}

// Encodes the image into the sink.
bool EncodeImage(Format format, const FrameImage& image, LxImageLib::ByteSink& sink, std::string& error) {
    return format == Format::Png ? LxImageLib::PngWriter::Write(image, sink, error)
                                 : LxImageLib::PnmWriter::Write(image, sink);
}

LxResult WriteImage(Format format, const FrameImage& image, const std::string& path) {
    OutputFile file(path);
    if (!file.IsOpen())
        return Failure(path, file);
    std::string error;
    if (!EncodeImage(format, image, file, error) || !file.Commit())
        return Failure(path, file, error);
    return LxResult();
}

LxResult WriteRaw(const LxFrame& frame, const std::string& path) {
    OutputFile file(path);
    if (!file.IsOpen())
        return Failure(path, file);
    if (!LxImageLib::RawWriter::Write(frame, file) || !file.Commit())
        return Failure(path, file);
    return LxResult();
}

LxResult WriteText(const std::string& text, const std::string& path) {
    OutputFile file(path);
    if (!file.IsOpen())
        return Failure(path, file);
    if (!file.Write(text.data(), text.size()) || !file.Commit())
        return Failure(path, file);
    return LxResult();
}
}  // namespace

LxResult LxImageWriter::Write(const LxFrame& frame, const LxString& path, LxString* written, LxString* why) {
    size_t dot = 0;
    const std::string& name = path.str();
    const Format format = FormatOf(Extension(name, dot));
    if (why)
        *why = "";
    if (format == Format::Unknown)
        return LxResult(LxResultCode::INVALID_PARAMETER,
                        LxString("Cannot write " + name + ": name a .pgm, .ppm, .png or .raw file"));
    if (format == Format::Raw) {
        LxResult result = WriteRaw(frame, name);
        if (result.IsOK() && written)
            *written = path;
        return result;
    }
    FrameImage image;
    std::string reason;
    if (FrameImage::Describe(frame, image, reason) && Holds(format, image, reason)) {
        LxResult result = WriteImage(format, image, name);
        if (result.IsOK() && written)
            *written = path;
        return result;
    }
    const std::string stem = name.substr(0, dot);
    LxResult result = WriteRaw(frame, stem + ".raw");
    if (result.IsOK())
        result = WriteText(LxImageLib::RawWriter::Note(frame, reason), stem + ".txt");
    if (result.IsOK() && written)
        *written = LxString(stem + ".raw");
    if (result.IsOK() && why)
        *why = LxString(reason);
    return result;
}

bool LxImageWriter::Writes(const LxString& path) {
    size_t dot = 0;
    return FormatOf(Extension(path.str(), dot)) != Format::Unknown;
}

LxResult LxImageWriter::Encode(const LxFrame& frame, const LxString& format, std::vector<uint8_t>& bytes) {
    bytes.clear();
    const Format chosen = FormatOf("." + format.str());
    if (chosen != Format::Png && chosen != Format::Pgm && chosen != Format::Ppm)
        return LxResult(LxResultCode::INVALID_PARAMETER,
                        LxString("Cannot encode a frame as '" + format.str() + "': name png, pgm or ppm"));
    FrameImage image;
    std::string why;
    if (!FrameImage::Describe(frame, image, why) || !Holds(chosen, image, why))
        return LxResult(LxResultCode::NOT_SUPPORTED,
                        LxString("Cannot encode the frame as " + format.str() + ": " + why));
    LxImageLib::MemorySink sink(bytes);
    std::string error;
    if (!EncodeImage(chosen, image, sink, error)) {
        bytes.clear();
        return LxResult(LxResultCode::GENERIC_ERROR,
                        LxString("Cannot encode the frame as " + format.str() + ": " + error));
    }
    return LxResult();
}
