// The declarations of libcurl that HTTP retrieval loads its functions with are those of libcurl's
// own header.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include "CurlApi.h"

namespace {
using namespace LxGenICamLib;

static_assert(sizeof(Curl::Offset) == sizeof(curl_off_t), "curl_off_t");
static_assert(sizeof(Curl::Option) == sizeof(CURLoption), "CURLoption");
static_assert(sizeof(Curl::Info) == sizeof(CURLINFO), "CURLINFO");
static_assert(sizeof(Curl::Code) == sizeof(CURLcode), "CURLcode");
static_assert(Curl::kOk == CURLE_OK && Curl::kWriteError == CURLE_WRITE_ERROR &&
                  Curl::kOperationTimedOut == CURLE_OPERATION_TIMEDOUT,
              "CURLcode values");
static_assert(Curl::kGlobalDefault == CURL_GLOBAL_DEFAULT && Curl::kErrorSize == CURL_ERROR_SIZE,
              "constants");
static_assert(static_cast<int>(Curl::kResponseCode) == static_cast<int>(CURLINFO_RESPONSE_CODE),
              "CURLINFO_RESPONSE_CODE");

TEST(CurlDeclarations, AreLibcurlsOptions) {
    const struct {
        Curl::Option ours;
        CURLoption theirs;
    } options[] = {
        {Curl::kWriteData, CURLOPT_WRITEDATA},
        {Curl::kUrl, CURLOPT_URL},
        {Curl::kErrorBuffer, CURLOPT_ERRORBUFFER},
        {Curl::kWriteFunction, CURLOPT_WRITEFUNCTION},
        {Curl::kUserAgent, CURLOPT_USERAGENT},
        {Curl::kHttpHeader, CURLOPT_HTTPHEADER},
        {Curl::kHeaderData, CURLOPT_HEADERDATA},
        {Curl::kNoProgress, CURLOPT_NOPROGRESS},
        {Curl::kFollowLocation, CURLOPT_FOLLOWLOCATION},
        {Curl::kTransferInfoData, CURLOPT_XFERINFODATA},
        {Curl::kMaxRedirects, CURLOPT_MAXREDIRS},
        {Curl::kHeaderFunction, CURLOPT_HEADERFUNCTION},
        {Curl::kNoSignal, CURLOPT_NOSIGNAL},
        {Curl::kTimeoutMs, CURLOPT_TIMEOUT_MS},
        {Curl::kConnectTimeoutMs, CURLOPT_CONNECTTIMEOUT_MS},
        {Curl::kTransferInfoFunction, CURLOPT_XFERINFOFUNCTION},
        {Curl::kProtocols, CURLOPT_PROTOCOLS_STR},
        {Curl::kRedirectProtocols, CURLOPT_REDIR_PROTOCOLS_STR},
    };
    for (const auto& option : options)
        EXPECT_EQ(static_cast<int>(option.ours), static_cast<int>(option.theirs));
}

// The functions' types, but for the opaque handle and list, are libcurl's.
TEST(CurlDeclarations, AreLibcurlsFunctions) {
    std::string error;
    const Curl::Functions* api = Curl::Load(error);
    ASSERT_NE(api, nullptr) << error;
    EXPECT_EQ(reinterpret_cast<void*>(api->easy_strerror), reinterpret_cast<void*>(&curl_easy_strerror));
    EXPECT_STREQ(api->easy_strerror(Curl::kOperationTimedOut), curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
}

}  // namespace
