#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace LxGenICamLib {

// The part of libcurl's public interface that HTTP retrieval uses, as libcurl documents it. The
// library is loaded (libcurl.so.4) when the first HTTP location is fetched, not at the start of
// every process: a program that never fetches one does not map libcurl and the thirty libraries
// it brings.
namespace Curl {

struct Handle;        // CURL
struct List;          // struct curl_slist
using Code = int;     // CURLcode
using Offset = long;  // curl_off_t, 64 bits on this platform

constexpr Code kOk = 0;                  // CURLE_OK
constexpr Code kWriteError = 23;         // CURLE_WRITE_ERROR
constexpr Code kOperationTimedOut = 28;  // CURLE_OPERATION_TIMEDOUT
constexpr long kGlobalDefault = 3;       // CURL_GLOBAL_DEFAULT
constexpr size_t kErrorSize = 256;       // CURL_ERROR_SIZE

// CURLoption: the option's number plus 0 for long values, 10000 for pointers (texts, lists, data)
// and 20000 for functions.
enum Option : int {
    kWriteData = 10001,             // CURLOPT_WRITEDATA
    kUrl = 10002,                   // CURLOPT_URL
    kErrorBuffer = 10010,           // CURLOPT_ERRORBUFFER
    kWriteFunction = 20011,         // CURLOPT_WRITEFUNCTION
    kUserAgent = 10018,             // CURLOPT_USERAGENT
    kHttpHeader = 10023,            // CURLOPT_HTTPHEADER
    kHeaderData = 10029,            // CURLOPT_HEADERDATA
    kNoProgress = 43,               // CURLOPT_NOPROGRESS
    kFollowLocation = 52,           // CURLOPT_FOLLOWLOCATION
    kTransferInfoData = 10057,      // CURLOPT_XFERINFODATA
    kMaxRedirects = 68,             // CURLOPT_MAXREDIRS
    kHeaderFunction = 20079,        // CURLOPT_HEADERFUNCTION
    kNoSignal = 99,                 // CURLOPT_NOSIGNAL
    kTimeoutMs = 155,               // CURLOPT_TIMEOUT_MS
    kConnectTimeoutMs = 156,        // CURLOPT_CONNECTTIMEOUT_MS
    kTransferInfoFunction = 20219,  // CURLOPT_XFERINFOFUNCTION
    kProtocols = 10318,             // CURLOPT_PROTOCOLS_STR
    kRedirectProtocols = 10319,     // CURLOPT_REDIR_PROTOCOLS_STR
};

// CURLINFO: the number plus 0x200000 for long values.
enum Info : int {
    kResponseCode = 0x200002,  // CURLINFO_RESPONSE_CODE
};

// The functions, by their names in libcurl.
struct Functions {
    Code (*global_init)(long flags);
    Handle* (*easy_init)();
    void (*easy_cleanup)(Handle* handle);
    Code (*easy_setopt)(Handle* handle, Option option, ...);
    Code (*easy_perform)(Handle* handle);
    Code (*easy_getinfo)(Handle* handle, Info info, ...);
    const char* (*easy_strerror)(Code code);
    List* (*slist_append)(List* list, const char* text);
    void (*slist_free_all)(List* list);
};

// libcurl's functions, the library loaded and set up (curl_global_init) the first time; null
// when it cannot be loaded, with the reason in error.
const Functions* Load(std::string& error);

}  // namespace Curl
}  // namespace LxGenICamLib
