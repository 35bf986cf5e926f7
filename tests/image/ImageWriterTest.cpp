// Frames written to image files, read back by another program: Debian's Python with Pillow.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LxImageWriter.h"
#include "LxPixelFormat.h"
#include "LxResultCodes.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Prints the mode and size of the image and writes its samples, 16 bits each, most significant
// byte first, to the second file.
constexpr const char* kReader = R"(
import sys
from PIL import Image
image = Image.open(sys.argv[1])
image.load()
print(image.format, image.mode, image.size[0], image.size[1])
samples = bytearray()
for pixel in image.getdata():
    for value in (pixel if isinstance(pixel, tuple) else (pixel,)):
        samples += int(value).to_bytes(2, 'big')
open(sys.argv[2], 'wb').write(samples)
)";

bool PillowPresent() {
    const std::string command = std::string(kPython) + " -c 'import PIL' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

struct ReadBack {
    std::string description;  // "PNG L 7 5"
    std::vector<uint32_t> samples;
};

ReadBack Read(const std::string& path, const std::string& directory) {
    const std::string script = directory + "/reader.py", samples = directory + "/samples.bin";
    std::ofstream(script) << kReader;
    ReadBack result;
    FILE* pipe = ::popen((std::string(kPython) + " " + script + " " + path + " " + samples).c_str(), "r");
    char line[256] = "";
    if (pipe && std::fgets(line, sizeof line, pipe)) {
        result.description = line;
        while (!result.description.empty() && result.description.back() == '\n')
            result.description.pop_back();
    }
    if (pipe)
        ::pclose(pipe);
    std::ifstream in(samples, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        result.samples.push_back(bytes[i] << 8 | bytes[i + 1]);
    return result;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

class ImageWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lx-image-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + directory).c_str()); }

    // A 7×5 frame, lines padded by 3 bytes, whose pixel values tell the pixel apart.
    static std::unique_ptr<LxFrame> Frame(uint32_t format) {
        auto frame = std::make_unique<LxFrame>(4096);
        frame->pixelFormat = format;
        frame->width = 7;
        frame->height = 5;
        frame->paddingX = 3;
        frame->SetSize(frame->ImageSize());
        for (size_t i = 0; i < frame->Size(); ++i)
            frame->Data()[i] = static_cast<uint8_t>(i * 37 + i / 5);
        return frame;
    }

    // The frame's samples in the order an image file keeps them.
    static std::vector<uint32_t> Samples(const LxFrame& frame, uint32_t channels, uint32_t bytes,
                                         uint32_t shift, bool swapRedBlue) {
        std::vector<uint32_t> samples;
        for (uint32_t y = 0; y < frame.height; ++y) {
            const uint8_t* line = frame.Data() + y * frame.LineStride();
            for (uint32_t x = 0; x < frame.width; ++x)
                for (uint32_t c = 0; c < channels; ++c) {
                    const uint32_t channel = swapRedBlue ? channels - 1 - c : c;
                    const uint8_t* sample = line + (x * channels + channel) * bytes;
                    samples.push_back((bytes == 2 ? (sample[0] | sample[1] << 8) : sample[0]) << shift);
                }
        }
        return samples;
    }

    std::string directory;
};

TEST_F(ImageWriterTest, ImagesThatAnotherProgramReads) {
    if (!PillowPresent())
        GTEST_SKIP() << "Pillow is not installed (Debian package python3-pil)";
    namespace Pf = LxPixelFormat;
    const struct {
        const char* name;
        uint32_t format;
        const char* file;
        uint32_t channels, bytes, shift;
        bool swap;
        const char* description;
    } cases[] = {
        {"Mono8 as PGM", Pf::Mono8, "a.pgm", 1, 1, 0, false, "PPM L 7 5"},
        {"Mono8 as PNG", Pf::Mono8, "a.png", 1, 1, 0, false, "PNG L 7 5"},
        {"any case of extension", Pf::Mono8, "a.PNG", 1, 1, 0, false, "PNG L 7 5"},
        {"Bayer as its raw grey", Pf::BayerRG8, "a.png", 1, 1, 0, false, "PNG L 7 5"},
        {"Mono16 as PGM", Pf::Mono16, "a.pgm", 1, 2, 0, false, "PPM I 7 5"},
        {"Mono16 as PNG", Pf::Mono16, "a.png", 1, 2, 0, false, "PNG I 7 5"},
        {"Mono12 as PGM keeps its values", Pf::Mono12, "a.pgm", 1, 2, 0, false, "PPM I 7 5"},
        {"Mono12 as PNG fills 16 bits", Pf::Mono12, "a.png", 1, 2, 4, false, "PNG I 7 5"},
        {"RGB8 as PNG", Pf::RGB8, "a.png", 3, 1, 0, false, "PNG RGB 7 5"},
        {"RGB8 as PPM", Pf::RGB8, "a.ppm", 3, 1, 0, false, "PPM RGB 7 5"},
        {"BGR8 as PNG in RGB order", Pf::BGR8, "a.png", 3, 1, 0, true, "PNG RGB 7 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LxFrame> frame = Frame(c.format);
        if (c.bytes == 2)  // values within the format's bits, as a camera sends them
            for (uint32_t y = 0; y < frame->height; ++y)
                for (uint32_t x = 0; x < frame->width; ++x)
                    frame->Data()[y * frame->LineStride() + 2 * x + 1] &=
                        c.format == Pf::Mono12 ? 0x0F : 0xFF;
        const std::string path = directory + "/" + c.file;
        LxString written;
        const LxResult result = LxImageWriter::Write(*frame, path.c_str(), &written);
        ASSERT_TRUE(result.IsOK()) << result.GetDescription().GetAscii();
        EXPECT_EQ(written, path.c_str());
        const ReadBack back = Read(path, directory);
        // Pillow names 16-bit grey "I" or "I;16", by its version.
        std::string description = back.description;
        const size_t wide = description.find(" I;16 ");
        if (wide != std::string::npos)
            description.replace(wide, 6, " I ");
        EXPECT_EQ(description, c.description);
        std::vector<uint32_t> expected = Samples(*frame, c.channels, c.bytes, c.shift, c.swap);
        if (c.format == Pf::Mono12 && back.description.rfind("PPM", 0) == 0) {
            // The file keeps the values up to 4095: its header says so, and newer Pillows scale
            // them to 16 bits as they read.
            EXPECT_EQ(Slurp(path).substr(0, 12), "P5\n7 5\n4095\n");
            ASSERT_EQ(back.samples.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                if (back.samples[i] != expected[i]) {
                    EXPECT_NEAR(back.samples[i], expected[i] * 65535.0 / 4095, 1.0) << "sample " << i;
                }
            }
            continue;
        }
        EXPECT_EQ(back.samples, expected);
    }
}

TEST_F(ImageWriterTest, WhatAFileCannotHoldGoesRawWithTheReason) {
    namespace Pf = LxPixelFormat;
    const struct {
        const char* name;
        uint32_t format;
        uint32_t width;
        size_t size;  // of the payload; 0 for the image's
        const char* file;
        const char* why;
    } cases[] = {
        {"a packed format", Pf::Mono12Packed, 7, 0, "a.png", "not Mono12Packed"},
        {"colour asked of PGM", Pf::RGB8, 7, 0, "a.pgm", "a PGM file holds grey images"},
        {"grey asked of PPM", Pf::Mono8, 7, 0, "a.ppm", "a PPM file holds colour images"},
        {"no image description", Pf::Mono8, 0, 64, "a.png", "has no image description"},
        {"a payload shorter than its image", Pf::Mono8, 7, 20, "a.png",
         "is shorter than its image (50 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LxFrame> frame = Frame(c.format);
        frame->width = c.width;
        if (c.size)
            frame->SetSize(c.size);
        frame->frameId = 42;
        LxString written, why;
        const LxResult result =
            LxImageWriter::Write(*frame, (directory + "/" + c.file).c_str(), &written, &why);
        ASSERT_TRUE(result.IsOK()) << result.GetDescription().GetAscii();
        EXPECT_EQ(written, (directory + "/a.raw").c_str());
        EXPECT_NE(why.str().find(c.why), std::string::npos) << why.str();
        EXPECT_FALSE(Exists(directory + "/" + c.file));
        EXPECT_EQ(Slurp(directory + "/a.raw"),
                  std::string(reinterpret_cast<const char*>(frame->Data()), frame->Size()));
        const std::string note = Slurp(directory + "/a.txt");
        EXPECT_NE(note.find(c.why), std::string::npos) << note;
        EXPECT_NE(note.find("frame id: 42"), std::string::npos) << note;
        std::remove((directory + "/a.raw").c_str());
        std::remove((directory + "/a.txt").c_str());
    }
}

TEST_F(ImageWriterTest, RawOnRequestIsTheBytesAlone) {
    std::unique_ptr<LxFrame> frame = Frame(LxPixelFormat::Mono8);
    LxString why = "left over";
    ASSERT_TRUE(LxImageWriter::Write(*frame, (directory + "/b.raw").c_str(), nullptr, &why).IsOK());
    EXPECT_EQ(why.str(), "");
    EXPECT_EQ(Slurp(directory + "/b.raw"),
              std::string(reinterpret_cast<const char*>(frame->Data()), frame->Size()));
    EXPECT_FALSE(Exists(directory + "/b.txt"));
}

// A file in memory is the file the writer writes; what a format cannot hold is refused, not raw.
TEST_F(ImageWriterTest, EncodedInMemoryAsInTheFile) {
    namespace Pf = LxPixelFormat;
    const struct {
        uint32_t format;
        const char* extension;
    } held[] = {{Pf::Mono8, "png"}, {Pf::Mono16, "png"},   {Pf::RGB8, "png"},
                {Pf::BGR8, "ppm"},  {Pf::BayerRG8, "pgm"}, {Pf::Mono12, "pgm"}};
    for (const auto& c : held) {
        SCOPED_TRACE(LxPixelFormat::Name(c.format).str() + " " + c.extension);
        std::unique_ptr<LxFrame> frame = Frame(c.format);
        const std::string path = directory + "/e." + c.extension;
        ASSERT_TRUE(LxImageWriter::Write(*frame, path.c_str()).IsOK());
        std::vector<uint8_t> bytes{1, 2, 3};
        const LxResult encoded = LxImageWriter::Encode(*frame, c.extension, bytes);
        ASSERT_TRUE(encoded.IsOK()) << encoded.GetDescription().str();
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), Slurp(path));
    }
    const struct {
        uint32_t format;
        const char* extension;
        int32_t code;
        const char* why;
    } refused[] = {
        {Pf::RGB8, "pgm", LxResultCode::NOT_SUPPORTED,
         "Cannot encode the frame as pgm: a PGM file holds grey"},
        {Pf::Mono12Packed, "png", LxResultCode::NOT_SUPPORTED, "Cannot encode the frame as png: "},
        {Pf::Mono8, "raw", LxResultCode::INVALID_PARAMETER,
         "Cannot encode a frame as 'raw': name png, pgm or ppm"},
        {Pf::Mono8, "jpg", LxResultCode::INVALID_PARAMETER, "Cannot encode a frame as 'jpg'"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes{1, 2, 3};
        const LxResult result = LxImageWriter::Encode(*Frame(c.format), c.extension, bytes);
        EXPECT_EQ(result.GetCode(), c.code);
        EXPECT_EQ(result.GetDescription().str().rfind(c.why, 0), 0u) << result.GetDescription().str();
        EXPECT_TRUE(bytes.empty());
    }
}

// A write that fails on the way (here: beyond the file size the process may write) leaves the file
// of before as it was and nothing beside it; one that succeeds replaces it whole.
TEST_F(ImageWriterTest, AFileIsReplacedWholeOrNotAtAll) {
    auto frame = std::make_unique<LxFrame>(1 << 20);
    frame->pixelFormat = LxPixelFormat::Mono8;
    frame->width = 1024;
    frame->height = 1024;
    frame->SetSize(frame->ImageSize());
    const std::string path = directory + "/r.pgm";
    const std::string before = "the file of before";
    std::ofstream(path) << before;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 << 10, 64 << 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(LxImageWriter::Write(*frame, path.c_str()).GetCode() == LxResultCode::CANNOT_OPEN_FILE ? 0
                                                                                                       : 1);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(status, 0) << "the write was refused";
    EXPECT_EQ(Slurp(path), before);
    FILE* listing = ::popen(("ls -A " + directory).c_str(), "r");
    char line[256] = "";
    std::string names;
    while (listing && std::fgets(line, sizeof line, listing))
        names += line;
    if (listing)
        ::pclose(listing);
    EXPECT_EQ(names, "r.pgm\n");

    ASSERT_TRUE(LxImageWriter::Write(*frame, path.c_str()).IsOK());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(LxImageWriter::Encode(*frame, "pgm", bytes).IsOK());
    EXPECT_EQ(Slurp(path), std::string(bytes.begin(), bytes.end()));
}

TEST_F(ImageWriterTest, FailuresLeaveNoFileBehind) {
    std::unique_ptr<LxFrame> frame = Frame(LxPixelFormat::Mono8);
    const LxResult unknown = LxImageWriter::Write(*frame, (directory + "/a.jpg").c_str());
    EXPECT_EQ(unknown.GetCode(), LxResultCode::INVALID_PARAMETER);
    EXPECT_NE(unknown.GetDescription().str().find("name a .pgm, .ppm, .png or .raw file"), std::string::npos);
    EXPECT_EQ(LxImageWriter::Write(*frame, (directory + "/noext").c_str()).GetCode(),
              LxResultCode::INVALID_PARAMETER);
    EXPECT_FALSE(Exists(directory + "/a.jpg"));
    for (const char* name : {"a.png", "b.PGM", "c.ppm", "d.d/e.raw"})
        EXPECT_TRUE(LxImageWriter::Writes(name)) << name;
    for (const char* name : {"a.jpg", "noext", "png", "a.png/b", ""})
        EXPECT_FALSE(LxImageWriter::Writes(name)) << name;

    for (const char* file : {"/missing/a.png", "/missing/a.pgm", "/missing/a.raw"}) {
        SCOPED_TRACE(file);
        const LxResult result = LxImageWriter::Write(*frame, (directory + file).c_str());
        EXPECT_EQ(result.GetCode(), LxResultCode::CANNOT_OPEN_FILE);
        EXPECT_NE(result.GetDescription().str().find("No such file or directory"), std::string::npos)
            << result.GetDescription().GetAscii();
    }
    // A full disk: /dev/full takes the open and refuses the bytes.
    const std::string full = directory + "/full.png";
    if (Exists("/dev/full") && ::symlink("/dev/full", full.c_str()) == 0) {
        const LxResult refused = LxImageWriter::Write(*frame, full.c_str());
        EXPECT_EQ(refused.GetCode(), LxResultCode::CANNOT_OPEN_FILE);
        EXPECT_NE(refused.GetDescription().str().find("No space left on device"), std::string::npos)
            << refused.GetDescription().GetAscii();
    }
}

}  // namespace
