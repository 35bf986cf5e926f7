// The feature browser on a GigE Vision camera, Aravis's fake one on 127.0.0.1: served with the
// control privilege, which a stop gives back at once; and its live image.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "FakeCameraFixture.h"
#include "LxGevPort.h"
#include "ServeTestSupport.h"

namespace {

using ServeGev = GevTest::WithFakeCamera;

TEST_F(ServeGev, ServesTheCameraAndGivesBackItsControlWhenStopped) {
    ServeTest::ServeProcess server({"--gev", "127.0.0.1"});
    const int port = server.Port();
    ASSERT_GT(port, 0) << server.Errors();
    httplib::Client client("127.0.0.1", port);
    const httplib::Result vendor = client.Get("/api/features/DeviceVendorName");
    ASSERT_TRUE(vendor);
    EXPECT_EQ(ServeTest::Json::parse(vendor->body)["value"], "Aravis");
    const httplib::Result written =
        client.Put("/api/features/Width", R"({"value": 256})", "application/json");
    EXPECT_EQ(written->status, 200) << written->body;
    EXPECT_EQ(ServeTest::Json::parse(client.Get("/api/device")->body)["kind"], "gigevision");

    LxGevPortOptions options;
    options.controlWaitLimitMs = 0;
    LxGevPort other;
    EXPECT_FALSE(other.Open("127.0.0.1", LxGevAccess::Control, options).IsOK()) << "the server holds control";
    other.Close();
    EXPECT_EQ(server.Stop(SIGTERM), 0) << server.Errors();
    const LxResult taken = other.Open("127.0.0.1", LxGevAccess::Control, options);
    EXPECT_TRUE(taken.IsOK()) << taken.GetDescription().str();
}

// The live image of the fake camera: started, frames coming as PNG images of the camera's size,
// stopped (the last frame still shown), started again, and ended with the server, which gives
// the camera's channel and control back.
TEST_F(ServeGev, TheLiveImageStartsStopsAndEndsWithTheServer) {
    ServeTest::ServeProcess server({"--gev", "127.0.0.1"});
    const int port = server.Port();
    ASSERT_GT(port, 0) << server.Errors();
    httplib::Client client("127.0.0.1", port);
    const auto status = [&] { return ServeTest::Json::parse(client.Get("/api/stream")->body); };
    // A PNG image's width and height, from its header; 0 when the answer is none.
    const auto frameSize = [&](uint32_t& width, uint32_t& height) {
        const httplib::Result png = client.Get("/api/frame.png");
        width = height = 0;
        if (!png || png->status != 200 || png->get_header_value("Content-Type") != "image/png" ||
            png->body.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png->body.size() < 24)
            return;
        const auto word = [&](size_t at) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(png->body.data() + at);
            return static_cast<uint32_t>(bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]);
        };
        width = word(16);
        height = word(20);
    };
    ASSERT_EQ(status()["available"], true);
    EXPECT_EQ(client.Get("/api/frame.png")->status, 404) << "no frame before a start";

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const httplib::Result started = client.Post("/api/stream/start", "{}", "application/json");
        ASSERT_TRUE(started);
        ASSERT_EQ(started->status, 200) << started->body;
        EXPECT_EQ(ServeTest::Json::parse(started->body)["running"], true);
        // Frames come, each newer than the one before.
        uint64_t first = 0, later = 0;
        const auto deadline = ServeTest::Clock::now() + std::chrono::seconds(10);
        while (ServeTest::Clock::now() < deadline && (first == 0 || later <= first)) {
            const ServeTest::Json now = status();
            if (now["frame"].is_object())
                (first ? later : first) = now["frame"]["frame_id"];
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_GT(later, first);
        uint32_t width = 0, height = 0;
        frameSize(width, height);
        EXPECT_EQ(width, 512u);
        EXPECT_EQ(height, 512u);
        EXPECT_GT(status()["statistics"]["frames_complete"], 1);

        const httplib::Result stopped = client.Post("/api/stream/stop", "{}", "application/json");
        ASSERT_TRUE(stopped);
        EXPECT_EQ(stopped->status, 200) << stopped->body;
        EXPECT_EQ(ServeTest::Json::parse(stopped->body)["running"], false);
        frameSize(width, height);
        EXPECT_EQ(width, 512u) << "the last frame stays to be seen";
    }
    // Ended while it runs: the server stops the acquisition and gives everything back.
    ASSERT_EQ(client.Post("/api/stream/start", "{}", "application/json")->status, 200);
    EXPECT_EQ(server.Stop(SIGTERM), 0) << server.Errors();
    LxGevPortOptions options;
    options.controlWaitLimitMs = 0;
    LxGevPort other;
    const LxResult taken = other.Open("127.0.0.1", LxGevAccess::Control, options);
    ASSERT_TRUE(taken.IsOK()) << taken.GetDescription().str();
    uint32_t channelPort = 1;
    EXPECT_TRUE(other.ReadRegister(0x0D00, channelPort).IsOK());
    EXPECT_EQ(channelPort, 0u);
}

}  // namespace
