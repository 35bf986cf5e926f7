#include "CurlApi.h"

#include <mutex>

#include "QoUtilsLib/SharedLibrary.h"

namespace LxGenICamLib {
namespace Curl {

namespace {
Functions functions;
QoUtilsLib::SharedLibrary library(
    "libcurl.so.4", {QoUtilsLib::SharedLibrary::Bind("curl_global_init", functions.global_init),
                     QoUtilsLib::SharedLibrary::Bind("curl_easy_init", functions.easy_init),
                     QoUtilsLib::SharedLibrary::Bind("curl_easy_cleanup", functions.easy_cleanup),
                     QoUtilsLib::SharedLibrary::Bind("curl_easy_setopt", functions.easy_setopt),
                     QoUtilsLib::SharedLibrary::Bind("curl_easy_perform", functions.easy_perform),
                     QoUtilsLib::SharedLibrary::Bind("curl_easy_getinfo", functions.easy_getinfo),
                     QoUtilsLib::SharedLibrary::Bind("curl_easy_strerror", functions.easy_strerror),
                     QoUtilsLib::SharedLibrary::Bind("curl_slist_append", functions.slist_append),
                     QoUtilsLib::SharedLibrary::Bind("curl_slist_free_all", functions.slist_free_all)});
std::once_flag setUp;
}  // namespace

const Functions* Load(std::string& error) {
    if (!library.Load()) {
        error = "HTTP retrieval needs libcurl (libcurl.so.4, Debian package libcurl4): " + library.Error();
        return nullptr;
    }
    // Not thread-safe in libcurl itself: once, before any handle.
    std::call_once(setUp, [] { functions.global_init(kGlobalDefault); });
    return &functions;
}

}  // namespace Curl
}  // namespace LxGenICamLib
