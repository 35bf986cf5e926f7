// HTTP retrieval against a server the tests run on 127.0.0.1.
#include <gtest/gtest.h>

#include "FactoryProbe.h"
#include "HttpTestServer.h"
#include "LxResultCodes.h"
#include "SourcesTestSupport.h"

using LxGenICamLib::RawData;
using SourcesTest::FactoryProbe;
using SourcesTest::HttpTestServer;
using SourcesTest::LogCapture;

namespace {

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('A' + i % 23);
    return bytes;
}

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override { LxGenICamLib::NodeMapFactory::SetHTTPTimeouts(2000, 1000); }
    void TearDown() override {
        server.Stop();
        LxGenICamLib::NodeMapFactory::SetHTTPTimeouts(0, 0);
    }
    QoUtilsLib::Result Get(const std::string& path, RawData& buffer) {
        return factory.RetrieveHTTP(server.Url(path), buffer);
    }

    SourcesTest::ScopedEnv noProxy{"no_proxy", "*"};  // the loopback server is reached directly
    SourcesTest::ScopedEnv deadline{"LXGENICAM_HTTP_TIMEOUT_MS", "3000"};
    FactoryProbe factory;
    LogCapture log;
    HttpTestServer server;
};

TEST_F(HttpTest, BodyAsAnnouncedWithOneZeroByteAfterIt) {
    HttpTestServer::Reply reply;
    reply.body = "<RegisterDescription/>";
    server.Set("/xml/Camera.xml", reply);
    RawData buffer;
    QoUtilsLib::Result result = Get("/xml/Camera.xml", buffer);
    ASSERT_TRUE(result.IsOK()) << result.GetMessage();
    EXPECT_EQ(buffer.used, static_cast<int32_t>(reply.body.size()));
    EXPECT_EQ(buffer.size, static_cast<int32_t>(reply.body.size() + 1));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data), buffer.used), reply.body);
    EXPECT_EQ(buffer.data[buffer.used], 0);
    EXPECT_TRUE(log.Has("Retrieving GenICam XML file from HTTP, " + server.Url("/xml/Camera.xml")));
}

TEST_F(HttpTest, RequestNamesTheAgentAndRefusesCaches) {
    HttpTestServer::Reply reply;
    reply.body = "x";
    server.Set("/a.xml", reply);
    RawData buffer;
    ASSERT_TRUE(Get("/a.xml", buffer).IsOK());
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string request = server.Requests()[0];
    EXPECT_EQ(request.compare(0, 11, "GET /a.xml "), 0) << request;
    EXPECT_NE(request.find("\r\nUser-Agent: GenICam\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("\r\nCache-Control: no-cache\r\n"), std::string::npos) << request;
}

TEST_F(HttpTest, EmptyBodyGivesAOneByteBuffer) {
    HttpTestServer::Reply reply;
    server.Set("/empty.xml", reply);
    RawData buffer;
    ASSERT_TRUE(Get("/empty.xml", buffer).IsOK());
    EXPECT_NE(buffer.data, nullptr);
    EXPECT_EQ(buffer.size, 1);
    EXPECT_EQ(buffer.used, 0);
}

TEST_F(HttpTest, RedirectionIsFollowed) {
    HttpTestServer::Reply moved;
    moved.status = 302;
    moved.extraHeaders = "Location: /new.xml\r\n";
    moved.body = "moved";
    HttpTestServer::Reply target;
    target.body = "<new/>";
    server.Set("/old.xml", moved);
    server.Set("/new.xml", target);
    RawData buffer;
    ASSERT_TRUE(Get("/old.xml", buffer).IsOK());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data), buffer.used), "<new/>");
}

struct FailureCase {
    const char* name;
    int status;
    long long announced;
    bool stall;
    bool silent;
    const char* message;
    const char* why;  // what the log line says of the failure
    const char* extraHeaders;
    int trickleMs;
    bool chunked;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) {
    return out << c.name;
}

class HttpFailureTest : public HttpTest, public ::testing::WithParamInterface<FailureCase> {};

// The result carries the fixed message; one log line names the URL and says why.
TEST_P(HttpFailureTest, RetrievalErrorWithItsMessageAndTheReasonLogged) {
    const FailureCase& c = GetParam();
    HttpTestServer::Reply reply;
    reply.status = c.status;
    reply.announced = c.announced;
    reply.stall = c.stall;
    reply.silent = c.silent;
    reply.extraHeaders = c.extraHeaders;
    reply.trickleMs = c.trickleMs;
    reply.chunked = c.chunked;
    reply.body = "<partial";
    server.Set("/x.xml", reply);
    RawData buffer;
    QoUtilsLib::Result result = Get("/x.xml", buffer);
    EXPECT_EQ(result.GetCode(), LxResultCode::XML_RETRIEVAL_ERROR);
    ASSERT_NE(result.GetMessage(), nullptr);
    EXPECT_STREQ(result.GetMessage(), c.message);
    EXPECT_FALSE(log.Has(c.message));
    const std::string prefix = "HTTP retrieval of " + server.Url("/x.xml") + " failed: ";
    std::vector<std::string> lines;
    for (const std::string& message : log.Messages(QoUtilsLib::LOG_ERROR))
        if (message.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(message);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Replies, HttpFailureTest,
    ::testing::Values(
        FailureCase{"NotFound", 404, -2, false, false, "Error retrieving HTTP connection status.",
                    "the reply's status is 404", "", 0, false},
        FailureCase{"ServerError", 500, -2, false, false, "Error retrieving HTTP connection status.",
                    "the reply's status is 500", "", 0, false},
        FailureCase{"NoLength", 200, -1, false, false, "Error retrieving HTTP transfer length.",
                    "the reply has no usable Content-Length", "", 0, false},
        FailureCase{"StalledBody", 200, 1000, true, false, "Error retrieving HTTP content.",
                    "nothing arrived for 1000 ms", "", 0, false},
        FailureCase{"NoReply", 200, -2, false, true, "Error retrieving HTTP content.",
                    "nothing arrived for 1000 ms", "", 0, false},
        // Every byte in time, but the whole body not before the deadline.
        FailureCase{"SlowBody", 200, -2, false, false, "Error retrieving HTTP content.",
                    "not done within 3000 ms", "", 500, false},
        FailureCase{"ShorterThanAnnounced", 200, 1000, false, false, "Error retrieving HTTP content.",
                    "the body ended after 8 of the announced 1000 bytes", "", 0, false},
        FailureCase{"ChunksShorterThanAnnounced", 200, 1000, false, false, "Error retrieving HTTP content.",
                    "the body ended after 8 of the announced 1000 bytes", "", 0, true},
        FailureCase{"AboveTheLimit", 200, 268435457, false, false,
                    "Ran out of buffer memory for HTTP transfer.",
                    "the announced 268435457 bytes are above the limit of 268435456 bytes", "", 0, false},
        // Redirections that are not followed end with the status of the reply that made them.
        FailureCase{"RedirectToAFile", 302, -2, false, false, "Error retrieving HTTP connection status.",
                    "the reply's status is 302", "Location: file:///etc/hostname\r\n", 0, false},
        FailureCase{"EndlessRedirects", 302, -2, false, false, "Error retrieving HTTP connection status.",
                    "the reply's status is 302", "Location: /x.xml\r\n", 0, false}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(HttpTest, NoServerMeansTheUrlCannotBeOpened) {
    const std::string url = server.Url("/x.xml");
    server.Stop();  // nothing listens on the port any more
    RawData buffer;
    QoUtilsLib::Result result = factory.RetrieveHTTP(url, buffer);
    EXPECT_EQ(result.GetCode(), LxResultCode::XML_RETRIEVAL_ERROR);
    EXPECT_STREQ(result.GetMessage(), "Error opening URL.");
}

TEST_F(HttpTest, OtherSchemesAreNotFetched) {
    SourcesTest::TempDir dir;
    SourcesTest::WriteFile(dir.File("a.xml"), "<a/>");
    RawData buffer;
    QoUtilsLib::Result result = factory.RetrieveHTTP("httpfile://" + dir.File("a.xml"), buffer);
    EXPECT_EQ(result.GetCode(), LxResultCode::XML_RETRIEVAL_ERROR);
    EXPECT_STREQ(result.GetMessage(), "Error opening URL.");
}

// The body is taken as far as the announced length, whatever follows it and however long the
// server keeps the connection open.
struct BodyCase {
    const char* name;
    long long announced;
    size_t sent;
    bool keptOpen;
    bool chunked;
};

std::ostream& operator<<(std::ostream& out, const BodyCase& c) {
    return out << c.name;
}

class HttpBodyTest : public HttpTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(HttpBodyTest, AnnouncedLengthIsTaken) {
    const BodyCase& c = GetParam();
    HttpTestServer::Reply reply;
    reply.announced = c.announced;
    reply.body = Pattern(c.sent);
    reply.stall = c.keptOpen;
    reply.chunked = c.chunked;
    server.Set("/body.xml", reply);
    RawData buffer;
    QoUtilsLib::Result result = Get("/body.xml", buffer);
    ASSERT_TRUE(result.IsOK()) << result.GetMessage();
    EXPECT_EQ(buffer.used, static_cast<int32_t>(c.announced));
    EXPECT_EQ(buffer.size, static_cast<int32_t>(c.announced + 1));
    EXPECT_EQ(buffer.remaining, buffer.size - buffer.used);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data), buffer.used),
              reply.body.substr(0, static_cast<size_t>(c.announced)));
    EXPECT_EQ(buffer.data[buffer.used], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, HttpBodyTest,
    ::testing::Values(BodyCase{"Exact", 22, 22, false, false}, BodyCase{"OneMore", 10, 11, false, false},
                      BodyCase{"ManyTimesMore", 10, 3000, false, false},
                      BodyCase{"KeptOpenAfterTheBody", 22, 22, true, false},
                      BodyCase{"KeptOpenAfterMore", 10, 3000, true, false},
                      BodyCase{"ChunksBeyondTheLength", 10, 3000, false, true},
                      BodyCase{"ChunksExact", 250, 250, true, true},
                      BodyCase{"SixMiB", 6 * 1024 * 1024, 6 * 1024 * 1024, false, false}),
    [](const ::testing::TestParamInfo<BodyCase>& info) { return info.param.name; });

TEST_F(HttpTest, AnnouncedLengthBeyondTheBufferIsRefused) {
    HttpTestServer::Reply reply;
    reply.announced = 0x80000000ll;
    reply.body = "x";
    server.Set("/huge.xml", reply);
    RawData buffer;
    QoUtilsLib::Result result = Get("/huge.xml", buffer);
    EXPECT_EQ(result.GetCode(), LxResultCode::XML_RETRIEVAL_ERROR);
    EXPECT_STREQ(result.GetMessage(), "Ran out of buffer memory for HTTP transfer.");
}

TEST_F(HttpTest, SaveToFileWritesTheBodyAndOneZeroByte) {
    SourcesTest::TempDir dir;
    HttpTestServer::Reply reply;
    reply.body = "<RegisterDescription/>";
    server.Set("/xml/Camera.xml", reply);
    ASSERT_TRUE(
        factory.SaveToFile(server.Url("/xml/Camera.xml"), dir.File("saved.xml"), nullptr, true).IsOK());
    EXPECT_EQ(SourcesTest::ReadFile(dir.File("saved.xml")), reply.body + std::string(1, '\0'));
}

TEST_F(HttpTest, CreateURLStopsAtAFailedDownload) {
    EXPECT_EQ(factory.CreateURL(server.Url("/missing.xml"), nullptr, true), nullptr);
    EXPECT_FALSE(log.Has("Creating node map"));
}

}  // namespace
