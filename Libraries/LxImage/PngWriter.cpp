#include "PngWriter.h"

#include <png.h>
#include <zlib.h>

#include <vector>

namespace LxImageLib {

namespace {
void OnError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message ? message : "libpng failed";
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}
void OnWrite(png_structp png, png_bytep data, size_t size) {
    if (!static_cast<ByteSink*>(png_get_io_ptr(png))->Write(data, size))
        png_error(png, "the bytes cannot be written");
}
void OnFlush(png_structp) {}

// Between setjmp and a longjmp of libpng nothing with a destructor may come to life: the buffer
// for the rows is made by the caller.
bool WriteRows(png_structp png, png_infop info, const FrameImage& image, ByteSink& sink, uint8_t* row) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &sink, OnWrite, OnFlush);
    // Frames are written while a camera streams: speed before the last percent of size.
    png_set_compression_level(png, Z_BEST_SPEED);
    const int colourType =
        image.GetKind() == FrameImage::Kind::Rgb8 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
    png_set_IHDR(png, info, image.Width(), image.Height(), static_cast<int>(8 * image.SampleBytes()),
                 colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (image.GetKind() == FrameImage::Kind::Grey16 && image.SignificantBits() < 16) {
        png_color_8 significant{};
        significant.gray = static_cast<png_byte>(image.SignificantBits());
        png_set_sBIT(png, info, &significant);
    }
    png_write_info(png, info);
    for (uint32_t y = 0; y < image.Height(); ++y) {
        image.Row(y, row, true);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}
}  // namespace

bool PngWriter::Write(const FrameImage& image, ByteSink& sink, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "libpng cannot start";
        return false;
    }
    std::vector<uint8_t> row(image.RowBytes());
    const bool written = WriteRows(png, info, image, sink, row.data());
    png_destroy_write_struct(&png, &info);
    return written;
}

}  // namespace LxImageLib
