// The feature browser on a GigE Vision camera, Aravis's fake one on 127.0.0.1: served with the
// control privilege, which a stop gives back at once.
#include <gtest/gtest.h>

#include <string>

#include "FakeCamera.h"
#include "LxGevPort.h"
#include "ServeTestSupport.h"

namespace {

TEST(ServeGev, ServesTheCameraAndGivesBackItsControlWhenStopped) {
    GevTest::FakeCamera camera;
    std::string why;
    bool skip = false;
    if (!camera.Start(why, skip)) {
        if (skip)
            GTEST_SKIP() << why;
        FAIL() << why;
    }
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

}  // namespace
