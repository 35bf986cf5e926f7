#include "PngWriter.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <vector>

#include "QoUtilsLib/SharedLibrary.h"

namespace LxImageLib {

namespace {

// libpng is loaded on the first PNG, not at the start of every program that links the library.
struct PngFunctions {
    decltype(&png_create_write_struct) create_write_struct = nullptr;
    decltype(&png_create_info_struct) create_info_struct = nullptr;
    decltype(&png_destroy_write_struct) destroy_write_struct = nullptr;
    decltype(&png_get_error_ptr) get_error_ptr = nullptr;
    decltype(&png_get_io_ptr) get_io_ptr = nullptr;
    decltype(&png_longjmp) longjmp = nullptr;
    decltype(&png_error) error = nullptr;
    decltype(&png_set_longjmp_fn) set_longjmp_fn = nullptr;
    decltype(&png_set_write_fn) set_write_fn = nullptr;
    decltype(&png_set_compression_level) set_compression_level = nullptr;
    decltype(&png_set_IHDR) set_IHDR = nullptr;
    decltype(&png_set_sBIT) set_sBIT = nullptr;
    decltype(&png_write_info) write_info = nullptr;
    decltype(&png_write_row) write_row = nullptr;
    decltype(&png_write_end) write_end = nullptr;
};

using QoUtilsLib::SharedLibrary;

PngFunctions png;
SharedLibrary library("libpng16.so.16",
                      {SharedLibrary::Bind("png_create_write_struct", png.create_write_struct),
                       SharedLibrary::Bind("png_create_info_struct", png.create_info_struct),
                       SharedLibrary::Bind("png_destroy_write_struct", png.destroy_write_struct),
                       SharedLibrary::Bind("png_get_error_ptr", png.get_error_ptr),
                       SharedLibrary::Bind("png_get_io_ptr", png.get_io_ptr),
                       SharedLibrary::Bind("png_longjmp", png.longjmp),
                       SharedLibrary::Bind("png_error", png.error),
                       SharedLibrary::Bind("png_set_longjmp_fn", png.set_longjmp_fn),
                       SharedLibrary::Bind("png_set_write_fn", png.set_write_fn),
                       SharedLibrary::Bind("png_set_compression_level", png.set_compression_level),
                       SharedLibrary::Bind("png_set_IHDR", png.set_IHDR),
                       SharedLibrary::Bind("png_set_sBIT", png.set_sBIT),
                       SharedLibrary::Bind("png_write_info", png.write_info),
                       SharedLibrary::Bind("png_write_row", png.write_row),
                       SharedLibrary::Bind("png_write_end", png.write_end)});

void OnError(png_structp writer, png_const_charp message) {
    *static_cast<std::string*>(png.get_error_ptr(writer)) = message ? message : "libpng failed";
    png.longjmp(writer, 1);
}
void OnWarning(png_structp, png_const_charp) {}
void OnWrite(png_structp writer, png_bytep data, size_t size) {
    if (!static_cast<ByteSink*>(png.get_io_ptr(writer))->Write(data, size))
        png.error(writer, "the bytes cannot be written");
}
void OnFlush(png_structp) {}

// Between setjmp and a longjmp of libpng nothing with a destructor may come to life: the buffer
// for the rows is made by the caller.
bool WriteRows(png_structp writer, png_infop info, const FrameImage& image, ByteSink& sink, uint8_t* row) {
    // What png_jmpbuf does, through the library loaded here.
    if (setjmp(*png.set_longjmp_fn(writer, std::longjmp, sizeof(std::jmp_buf))))
        return false;
    png.set_write_fn(writer, &sink, OnWrite, OnFlush);
    // Frames are written while a camera streams: speed before the last percent of size.
    png.set_compression_level(writer, Z_BEST_SPEED);
    const int colourType =
        image.GetKind() == FrameImage::Kind::Rgb8 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
    png.set_IHDR(writer, info, image.Width(), image.Height(), static_cast<int>(8 * image.SampleBytes()),
                 colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (image.GetKind() == FrameImage::Kind::Grey16 && image.SignificantBits() < 16) {
        png_color_8 significant{};
        significant.gray = static_cast<png_byte>(image.SignificantBits());
        png.set_sBIT(writer, info, &significant);
    }
    png.write_info(writer, info);
    for (uint32_t y = 0; y < image.Height(); ++y) {
        image.Row(y, row, true);
        png.write_row(writer, row);
    }
    png.write_end(writer, info);
    return true;
}
}  // namespace

bool PngWriter::Write(const FrameImage& image, ByteSink& sink, std::string& error) {
    if (!library.Load()) {
        error = "PNG files need libpng (libpng16.so.16, Debian package libpng16-16): " + library.Error();
        return false;
    }
    png_structp writer = png.create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
    png_infop info = writer ? png.create_info_struct(writer) : nullptr;
    if (!info) {
        png.destroy_write_struct(&writer, nullptr);
        error = "libpng cannot start";
        return false;
    }
    std::vector<uint8_t> row(image.RowBytes());
    const bool written = WriteRows(writer, info, image, sink, row.data());
    png.destroy_write_struct(&writer, &info);
    return written;
}

}  // namespace LxImageLib
