// The stream of Aravis's fake camera on 127.0.0.1, an independent implementation of the camera
// side: its test pattern as a libaravis program receives it, and the frames written as files
// that another program (Pillow) reads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FakeCamera.h"
#include "LxGenICam.h"
#include "LxGev.h"
#include "LxGevStream.h"
#include "LxImage.h"

namespace {

class FakeCameraStream : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        bool skip = false;
        if (!camera.Start(why, skip)) {
            if (skip)
                GTEST_SKIP() << why;
            FAIL() << why;
        }
        char pattern[] = "/tmp/lx-fake-stream-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory = pattern;
    }
    void TearDown() override {
        if (!directory.empty())
            std::system(("rm -rf " + directory).c_str());
    }

    // Frames of the camera, complete, through a stream with these options.
    std::vector<std::shared_ptr<LxFrame>> Grab(const LxGevStreamOptions& options, size_t count,
                                               uint32_t* packetSize = nullptr) {
        std::vector<std::shared_ptr<LxFrame>> frames;
        LxGevDevice device;
        const LxResult opened = device.Open("127.0.0.1");
        EXPECT_TRUE(opened.IsOK()) << opened.GetDescription().GetAscii();
        LxGevStream stream;
        LxResult result = opened.IsOK() ? stream.Open(device, options) : opened;
        EXPECT_TRUE(result.IsOK()) << result.GetDescription().GetAscii();
        if (result.IsOK())
            result = stream.Start();
        EXPECT_TRUE(result.IsOK()) << result.GetDescription().GetAscii();
        std::shared_ptr<LxFrame> frame;
        while (result.IsOK() && frames.size() < count && (result = stream.Grab(frame, 2000)).IsOK())
            frames.push_back(frame);
        EXPECT_TRUE(result.IsOK()) << result.GetDescription().GetAscii();
        if (packetSize)
            *packetSize = stream.GetPacketSize();
        EXPECT_TRUE(stream.Close().IsOK());
        // The channel is closed: its port register reads 0.
        uint32_t port = 1;
        EXPECT_TRUE(device.GetPort()->ReadRegister(0x0D00, port).IsOK());
        EXPECT_EQ(port, 0u);
        return frames;
    }

    GevTest::FakeCamera camera;
    std::string directory;
};

// The fake camera draws (x + y + frame id) mod 255: two of its frames differ by a constant mod
// 255, the difference of their ids.
void ExpectSamePattern(const LxFrame& ours, const std::vector<uint8_t>& theirs, uint64_t theirId) {
    ASSERT_EQ(ours.Size(), theirs.size());
    const int64_t shift =
        ((static_cast<int64_t>(ours.frameId) - static_cast<int64_t>(theirId)) % 255 + 255) % 255;
    size_t differing = 0;
    for (size_t i = 0; i < theirs.size(); ++i)
        differing += ours.Data()[i] != (theirs[i] + shift) % 255;
    EXPECT_EQ(differing, 0u) << "frame " << ours.frameId << " against Aravis's frame " << theirId;
}

TEST_F(FakeCameraStream, CompleteFramesOfThePatternAravisSees) {
    LxGevStreamOptions negotiated;
    uint32_t packetSize = 0;
    const std::vector<std::shared_ptr<LxFrame>> large = Grab(negotiated, 3, &packetSize);
    EXPECT_GT(packetSize, 1500u) << "loopback takes more than Ethernet's packets";
    LxGevStreamOptions small;
    small.packetSize = 1400;  // 193 data packets a frame
    const std::vector<std::shared_ptr<LxFrame>> many = Grab(small, 3);
    // The same through the UDP socket, where the two above took the packet ring (as root).
    small.receivePath = LxGevStreamOptions::ReceivePath::Socket;
    const std::vector<std::shared_ptr<LxFrame>> onSocket = Grab(small, 3);
    ASSERT_EQ(large.size(), 3u);
    ASSERT_EQ(many.size(), 3u);
    ASSERT_EQ(onSocket.size(), 3u);

#ifdef LX_ARAVIS_FRAME
    const std::string file = directory + "/aravis.raw";
    FILE* peer = ::popen((std::string(LX_ARAVIS_FRAME) + " 127.0.0.1 " + file).c_str(), "r");
    ASSERT_NE(peer, nullptr);
    unsigned long long theirId = 0;
    int width = 0, height = 0;
    unsigned format = 0;
    const int fields = std::fscanf(peer, "%llu %d %d %x", &theirId, &width, &height, &format);
    ASSERT_EQ(::pclose(peer), 0);
    ASSERT_EQ(fields, 4);
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> theirs((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
#endif
    for (const auto* frames : {&large, &many, &onSocket})
        for (const std::shared_ptr<LxFrame>& frame : *frames) {
            EXPECT_TRUE(frame->IsComplete());
            EXPECT_EQ(frame->width, 512u);
            EXPECT_EQ(frame->height, 512u);
            EXPECT_EQ(frame->PixelFormatName(), "Mono8");
            EXPECT_NE(frame->timestamp, 0u);
#ifdef LX_ARAVIS_FRAME
            EXPECT_EQ(width, 512);
            EXPECT_EQ(height, 512);
            EXPECT_EQ(format, frame->pixelFormat);
            ExpectSamePattern(*frame, theirs, theirId);
#endif
        }
    // Frame ids count on from frame to frame.
    EXPECT_EQ(large[1]->frameId, large[0]->frameId + 1);
    EXPECT_EQ(many[2]->frameId, many[1]->frameId + 1);
}

TEST_F(FakeCameraStream, ItsFramesAsFilesAnotherProgramReads) {
    if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0)
        GTEST_SKIP() << "Pillow is not installed (Debian package python3-pil)";
    const std::vector<std::shared_ptr<LxFrame>> frames = Grab(LxGevStreamOptions(), 1);
    ASSERT_EQ(frames.size(), 1u);
    const LxFrame& frame = *frames[0];
    ASSERT_TRUE(LxImageWriter::Write(frame, (directory + "/frame.raw").c_str()).IsOK());
    for (const char* name : {"frame.pgm", "frame.png"}) {
        SCOPED_TRACE(name);
        const std::string path = directory + "/" + name;
        ASSERT_TRUE(LxImageWriter::Write(frame, path.c_str()).IsOK());
        const std::string check =
            "/usr/bin/python3 -c \"import sys; from PIL import Image; i = Image.open(sys.argv[1]); "
            "print(i.mode, i.size[0], i.size[1], i.tobytes() == open(sys.argv[2], 'rb').read())\" " +
            path + " " + directory + "/frame.raw";
        FILE* reader = ::popen(check.c_str(), "r");
        ASSERT_NE(reader, nullptr);
        char line[128] = "";
        const bool read = std::fgets(line, sizeof line, reader) != nullptr;
        ::pclose(reader);
        ASSERT_TRUE(read);
        EXPECT_STREQ(line, "L 512 512 True\n");
    }
}

}  // namespace
