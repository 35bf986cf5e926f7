// The URL half of NodeMapFactory: fetching the XML from device memory, a file or an HTTP server.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "GCBase/GCException.h"
#include "GenApi/IPort.h"
#include "GenApi/NodeMapRef.h"
#include "CurlApi.h"
#include "DescriptionCache.h"
#include "LxResultCodes.h"
#include "NodeMapFactory.h"
#include "QoUtilsLib/Environment.h"
#include "QoUtilsLib/Logger.h"
#include "QoUtilsLib/Thread.h"
#include "SourcesNodeMapFactory.h"

namespace LxGenICamLib {

namespace {

const int32_t kDefaultConnectTimeoutMs = 10000;
const int32_t kDefaultStallTimeoutMs = 30000;
const int32_t kDefaultTotalTimeoutMs = 30000;
const size_t kChunk = 1024;

std::atomic<int32_t> sConnectTimeoutMs{0};
std::atomic<int32_t> sStallTimeoutMs{0};
std::atomic<int32_t> sTotalTimeoutMs{0};

int32_t Timeout(const std::atomic<int32_t>& set, const char* variable, int32_t fallback) {
    const int32_t value = set.load();
    return value > 0 ? value
                     : static_cast<int32_t>(QoUtilsLib::Environment::PositiveNumber(variable, fallback));
}

// One HTTP download into a RawData, driven by libcurl's callbacks. The body is taken up to the
// announced Content-Length and no further, so a server that keeps the connection open after it
// does not hold the retrieval.
struct HttpTransfer {
    const Curl::Functions* api = nullptr;
    Curl::Handle* curl = nullptr;
    RawData* buffer = nullptr;
    QoUtilsLib::Result result;
    std::string reason;          // why the transfer failed, for the log
    bool started = false;        // status and length checked, buffer allocated
    bool failed = false;         // result holds the failure that stopped the transfer
    bool complete = false;       // the announced body arrived and more followed: stopped there
    int64_t contentLength = -1;  // of the latest response's headers; -1 when there is none
    int64_t stallMs = 0;         // longest time without a received byte
    int64_t lastArrival = 0;     // tick of the last change of the received count
    Curl::Offset received = 0;
    bool stalled = false;

    // Status and announced length, then the buffer of content length + 1 bytes.
    bool Start() {
        started = true;
        long status = 0;
        if (api->easy_getinfo(curl, Curl::kResponseCode, &status) != Curl::kOk || status != 200)
            return Fail("Error retrieving HTTP connection status.",
                        QoUtilsLib::Format("the reply's status is %ld", status));
        if (contentLength < 0 || contentLength > UINT32_MAX)
            return Fail("Error retrieving HTTP transfer length.", "the reply has no usable Content-Length");
        if (contentLength > NodeMapFactory::kMaxDescriptionSize)
            return Fail("Ran out of buffer memory for HTTP transfer.",
                        QoUtilsLib::Format("the announced %lld bytes are above the limit of %d bytes",
                                           static_cast<long long>(contentLength),
                                           static_cast<int>(NodeMapFactory::kMaxDescriptionSize)));
        if (!buffer->Allocate(static_cast<int32_t>(contentLength + 1)))
            return Fail(
                "Ran out of buffer memory for HTTP transfer.",
                QoUtilsLib::Format("no memory for %lld bytes", static_cast<long long>(contentLength + 1)));
        return true;
    }

    bool Fail(const char* message, std::string why) {
        failed = true;
        result = QoUtilsLib::Result(LxResultCode::XML_RETRIEVAL_ERROR, "%s", message);
        reason = std::move(why);
        return false;
    }

    static size_t OnHeader(char* text, size_t size, size_t count, void* user) {
        HttpTransfer& transfer = *static_cast<HttpTransfer*>(user);
        const size_t length = size * count;
        std::string line(text, length);
        // Every response (a redirection, an interim reply) starts afresh with its status line.
        if (line.compare(0, 5, "HTTP/") == 0) {
            transfer.contentLength = -1;
        } else if (transfer.contentLength < 0 && line.size() > 15 &&
                   strncasecmp(line.c_str(), "Content-Length:", 15) == 0) {
            // A plain decimal number, as a numeric header query accepts it.
            size_t at = line.find_first_not_of(" \t", 15);
            size_t end = line.find_first_not_of("0123456789", at);
            if (at != std::string::npos && end != at &&
                line.find_first_not_of(" \t\r\n", end) == std::string::npos) {
                const std::string digits =
                    line.substr(at, end == std::string::npos ? std::string::npos : end - at);
                transfer.contentLength = digits.size() > 18 ? INT64_MAX : std::stoll(digits);
            }
        }
        return length;
    }

    // A server that stops sending ends the transfer; checked about once a second while idle.
    static int OnProgress(void* user, Curl::Offset, Curl::Offset now, Curl::Offset, Curl::Offset) {
        HttpTransfer& transfer = *static_cast<HttpTransfer*>(user);
        const int64_t tick = QoUtilsLib::Thread::GetTickCount();
        if (now != transfer.received) {
            transfer.received = now;
            transfer.lastArrival = tick;
        } else if (tick - transfer.lastArrival > transfer.stallMs) {
            transfer.stalled = true;
            return 1;
        }
        return 0;
    }

    // Copies at most the announced length, in chunks of up to 1024 bytes; one zero byte always
    // stays after the body.
    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        HttpTransfer& transfer = *static_cast<HttpTransfer*>(user);
        const size_t length = size * count;
        if (!transfer.started && !transfer.Start())
            return 0;
        RawData& buffer = *transfer.buffer;
        const size_t room = static_cast<size_t>(transfer.contentLength - buffer.used);
        const size_t taken = length < room ? length : room;
        for (size_t done = 0; done < taken; done += kChunk) {
            const size_t piece = taken - done < kChunk ? taken - done : kChunk;
            std::memcpy(buffer.data + buffer.used, data + done, piece);
            buffer.remaining -= static_cast<int32_t>(piece);
            buffer.used += static_cast<int32_t>(piece);
        }
        if (taken < length) {
            transfer.complete = true;  // more than announced: the rest is not the description
            return 0;
        }
        return length;
    }
};

struct FileCloser {
    void operator()(FILE* file) const {
        if (file)
            std::fclose(file);
    }
};

struct DescriptorCloser {
    int descriptor;
    ~DescriptorCloser() { ::close(descriptor); }
};

}  // namespace

void NodeMapFactory::SetHTTPTimeouts(int32_t connectMilliseconds, int32_t stallMilliseconds,
                                     int32_t totalMilliseconds) {
    sConnectTimeoutMs = connectMilliseconds > 0 ? connectMilliseconds : 0;
    sStallTimeoutMs = stallMilliseconds > 0 ? stallMilliseconds : 0;
    sTotalTimeoutMs = totalMilliseconds > 0 ? totalMilliseconds : 0;
}

#define LX_FACTORY_RESULT(code, function, ...)                                                             \
    (logger ? logger->LogResult(code, kFactorySource, __LINE__, "LxGenICamLib::NodeMapFactory::" function, \
                                __VA_ARGS__)                                                               \
            : QoUtilsLib::Result(code))

QoUtilsLib::Result NodeMapFactory::Retrieve(RawData* buffer, XMLLocationURL* location, GenApi::IPort* port) {
    QoUtilsLib::Result result(LxResultCode::OK);
    try {
        switch (location->type) {
            case XMLLocationURL::LOCAL:
                result = RetrieveDevice(location->address, location->length, port, *buffer);
                break;
            case XMLLocationURL::HTTP:
                result = RetrieveHTTP(location->url, *buffer);
                break;
            case XMLLocationURL::FILE:
                result = RetrieveFile(location->fileName, *buffer);
                break;
            default:
                break;
        }
    } catch (...) {
        return LX_FACTORY_RESULT(LxResultCode::XML_RETRIEVAL_ERROR, "Retrieve",
                                 "Error retrieving the GenICam XML: %s", CurrentExceptionText());
    }
    if (!result.IsOK())
        return result;
    if (!buffer->data)
        return LX_FACTORY_RESULT(LxResultCode::GENICAM_XML_ERROR, "Retrieve",
                                 "Error opening GenICam XML file");
    return QoUtilsLib::Result(LxResultCode::OK);
}

QoUtilsLib::Result NodeMapFactory::RetrieveDevice(uint64_t address, uint64_t length, GenApi::IPort* port,
                                                  RawData& buffer) {
    LX_FACTORY_LOG(QoUtilsLib::LOG_INFORMATION, "RetrieveDevice",
                   "Retrieving GenICam XML file from device, %lld bytes at address %08llX",
                   static_cast<long long>(length), static_cast<unsigned long long>(address));
    // Checked before anything is allocated; the rounded length and 4 zero bytes then fit the
    // buffer's signed 32-bit counts.
    if (length > static_cast<uint64_t>(kMaxDescriptionSize))
        return LX_FACTORY_RESULT(LxResultCode::GENICAM_XML_ERROR, "RetrieveDevice",
                                 "GenICam XML length %llu (0x%llX) is above the limit of %d bytes",
                                 static_cast<unsigned long long>(length),
                                 static_cast<unsigned long long>(length),
                                 static_cast<int>(kMaxDescriptionSize));
    if (!port)
        return LX_FACTORY_RESULT(LxResultCode::INVALID_PARAMETER, "RetrieveDevice",
                                 "No port to read the GenICam XML from the device");
    const int64_t readLength =
        static_cast<int64_t>(alignReads ? (length + 3) & ~static_cast<uint64_t>(3) : length);
    if (!buffer.Allocate(static_cast<int32_t>(readLength + 4)))
        return LX_FACTORY_RESULT(LxResultCode::GENICAM_XML_ERROR, "RetrieveDevice",
                                 "Cannot allocate %lld bytes for the GenICam XML",
                                 static_cast<long long>(readLength + 4));
    LX_FACTORY_LOG(QoUtilsLib::LOG_DEBUG, "RetrieveDevice",
                   "XML is %lld bytes. Reading %lld bytes into a %lld bytes buffer",
                   static_cast<long long>(length), static_cast<long long>(readLength),
                   static_cast<long long>(readLength + 4));
    // The caller's port may throw anything: a GenICam exception of any kind, or its own.
    try {
        port->Read(buffer.data, static_cast<int64_t>(address), readLength);
    } catch (const GenICam::GenericException& e) {
        return LX_FACTORY_RESULT(LxResultCode::XML_RETRIEVAL_ERROR, "RetrieveDevice", "GenApi exception: %s",
                                 e.GetDescription());
    } catch (...) {
        return LX_FACTORY_RESULT(LxResultCode::XML_RETRIEVAL_ERROR, "RetrieveDevice",
                                 "Error reading the GenICam XML from the device: %s", CurrentExceptionText());
    }
    LX_FACTORY_LOG(QoUtilsLib::LOG_DEBUG, "RetrieveDevice", "Shrinking (0-padding) buffer to %d bytes",
                   static_cast<int>(length));
    const int32_t xmlLength = static_cast<int32_t>(length);
    if (xmlLength < buffer.size) {
        std::memset(buffer.data + xmlLength, 0, static_cast<size_t>(buffer.size - xmlLength));
        buffer.size = xmlLength;
    }
    return QoUtilsLib::Result(LxResultCode::OK);
}

QoUtilsLib::Result NodeMapFactory::RetrieveFile(const std::string& name, RawData& buffer) {
    LX_FACTORY_LOG(QoUtilsLib::LOG_INFORMATION, "RetrieveFile", "Retrieving GenICam XML from file %s",
                   name.c_str());
    // Without blocking: opening a FIFO for reading would otherwise wait for a writer for ever.
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return LX_FACTORY_RESULT(LxResultCode::CANNOT_OPEN_FILE, "RetrieveFile",
                                 "Could not open GenICam XML file: %s", name.c_str());
    DescriptorCloser closer{descriptor};
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        // A folder, a FIFO, a device: only a regular file has a size to read.
        LX_FACTORY_LOG(QoUtilsLib::LOG_WARNING, "RetrieveFile", "%s is not a regular file", name.c_str());
        return LX_FACTORY_RESULT(LxResultCode::CANNOT_OPEN_FILE, "RetrieveFile", "Error reading data from %s",
                                 name.c_str());
    }
    if (status.st_size > static_cast<off_t>(kMaxDescriptionSize))
        return LX_FACTORY_RESULT(LxResultCode::GENICAM_XML_ERROR, "RetrieveFile",
                                 "GenICam XML length %llu (0x%llX) is above the limit of %d bytes",
                                 static_cast<unsigned long long>(status.st_size),
                                 static_cast<unsigned long long>(status.st_size),
                                 static_cast<int>(kMaxDescriptionSize));
    // The whole file as one block; an empty file, or one that shrank meanwhile, is not read.
    const size_t size = static_cast<size_t>(status.st_size);
    bool read = size > 0 && buffer.Allocate(static_cast<int32_t>(size + 1));
    for (size_t done = 0; read && done < size;) {
        const ssize_t count = ::read(descriptor, buffer.data + done, size - done);
        if (count < 0 && errno == EINTR)
            continue;
        read = count > 0;
        done += read ? static_cast<size_t>(count) : 0;
    }
    if (!read)
        return LX_FACTORY_RESULT(LxResultCode::CANNOT_OPEN_FILE, "RetrieveFile", "Error reading data from %s",
                                 name.c_str());
    return QoUtilsLib::Result(LxResultCode::OK);
}

namespace {

std::string ShortBody(const RawData& buffer, const HttpTransfer& transfer) {
    return QoUtilsLib::Format("the body ended after %d of the announced %lld bytes",
                              static_cast<int>(buffer.used), static_cast<long long>(transfer.contentLength));
}

// The download itself; transfer.reason says why it failed.
QoUtilsLib::Result Download(const std::string& url, RawData& buffer, HttpTransfer& transfer) {
    transfer.buffer = &buffer;
    const Curl::Functions* api = Curl::Load(transfer.reason);
    if (!api)
        return QoUtilsLib::Result(LxResultCode::XML_RETRIEVAL_ERROR, "Error opening internet connection.");
    transfer.api = api;
    std::unique_ptr<Curl::Handle, void (*)(Curl::Handle*)> curl(api->easy_init(), api->easy_cleanup);
    if (!curl) {
        transfer.reason = "the HTTP client could not be set up";
        return QoUtilsLib::Result(LxResultCode::XML_RETRIEVAL_ERROR, "Error opening internet connection.");
    }
    transfer.curl = curl.get();

    // Always from the server: no cache on the way may answer.
    Curl::List* headers = nullptr;
    headers = api->slist_append(headers, "Cache-Control: no-cache");
    headers = api->slist_append(headers, "Pragma: no-cache");
    headers = api->slist_append(headers, "Connection: close");
    std::unique_ptr<Curl::List, void (*)(Curl::List*)> headerList(headers, api->slist_free_all);
    transfer.stallMs = Timeout(sStallTimeoutMs, "LXGENICAM_HTTP_STALL_TIMEOUT_MS", kDefaultStallTimeoutMs);
    transfer.lastArrival = QoUtilsLib::Thread::GetTickCount();
    const int32_t totalMs = Timeout(sTotalTimeoutMs, "LXGENICAM_HTTP_TIMEOUT_MS", kDefaultTotalTimeoutMs);
    char curlError[Curl::kErrorSize] = "";

    Curl::Handle* c = curl.get();
    bool configured =
        api->easy_setopt(c, Curl::kUrl, url.c_str()) == Curl::kOk &&
        api->easy_setopt(c, Curl::kUserAgent, "GenICam") == Curl::kOk &&
        api->easy_setopt(c, Curl::kHttpHeader, headers) == Curl::kOk &&
        api->easy_setopt(c, Curl::kProtocols, "http,https") == Curl::kOk &&
        api->easy_setopt(c, Curl::kRedirectProtocols, "http,https") == Curl::kOk &&
        api->easy_setopt(c, Curl::kFollowLocation, 1L) == Curl::kOk &&
        api->easy_setopt(c, Curl::kMaxRedirects, 10L) == Curl::kOk &&
        api->easy_setopt(c, Curl::kNoSignal, 1L) == Curl::kOk &&
        api->easy_setopt(c, Curl::kErrorBuffer, curlError) == Curl::kOk &&
        api->easy_setopt(c, Curl::kConnectTimeoutMs,
                         static_cast<long>(Timeout(sConnectTimeoutMs, "LXGENICAM_HTTP_CONNECT_TIMEOUT_MS",
                                                   kDefaultConnectTimeoutMs))) == Curl::kOk &&
        api->easy_setopt(c, Curl::kTimeoutMs, static_cast<long>(totalMs)) == Curl::kOk &&
        api->easy_setopt(c, Curl::kNoProgress, 0L) == Curl::kOk &&
        api->easy_setopt(c, Curl::kTransferInfoFunction, &HttpTransfer::OnProgress) == Curl::kOk &&
        api->easy_setopt(c, Curl::kTransferInfoData, &transfer) == Curl::kOk &&
        api->easy_setopt(c, Curl::kHeaderFunction, &HttpTransfer::OnHeader) == Curl::kOk &&
        api->easy_setopt(c, Curl::kHeaderData, &transfer) == Curl::kOk &&
        api->easy_setopt(c, Curl::kWriteFunction, &HttpTransfer::OnBody) == Curl::kOk &&
        api->easy_setopt(c, Curl::kWriteData, &transfer) == Curl::kOk;
    if (!configured) {
        transfer.reason = "the HTTP client does not take the request's settings";
        return QoUtilsLib::Result(LxResultCode::XML_RETRIEVAL_ERROR, "Error opening URL.");
    }

    const Curl::Code code = api->easy_perform(c);
    if (transfer.failed)
        return transfer.result;
    long status = 0;
    api->easy_getinfo(c, Curl::kResponseCode, &status);
    const std::string detail = curlError[0] ? curlError : api->easy_strerror(code);
    if (transfer.stalled) {
        transfer.reason =
            QoUtilsLib::Format("nothing arrived for %lld ms", static_cast<long long>(transfer.stallMs));
        return QoUtilsLib::Result(LxResultCode::XML_RETRIEVAL_ERROR, "Error retrieving HTTP content.");
    }
    if (code == Curl::kOperationTimedOut) {
        transfer.reason =
            QoUtilsLib::Format("not done within %d ms (%s)", static_cast<int>(totalMs), detail.c_str());
        return QoUtilsLib::Result(LxResultCode::XML_RETRIEVAL_ERROR, "Error retrieving HTTP content.");
    }
    if (code != Curl::kOk && !(code == Curl::kWriteError && transfer.complete)) {
        transfer.reason = detail;
        // A final reply that is not 200, such as a redirection that is not followed.
        if (status != 0 && status != 200) {
            transfer.reason = QoUtilsLib::Format("the reply's status is %ld (%s)", status, detail.c_str());
            return QoUtilsLib::Result(LxResultCode::XML_RETRIEVAL_ERROR,
                                      "Error retrieving HTTP connection status.");
        }
        // Before a reply arrived the URL could not be opened; after, its body could not be read.
        if (transfer.started && buffer.used < transfer.contentLength)
            transfer.reason = ShortBody(buffer, transfer) + " (" + detail + ")";
        if (transfer.started || status != 0)
            return QoUtilsLib::Result(LxResultCode::XML_RETRIEVAL_ERROR, "Error retrieving HTTP content.");
        return QoUtilsLib::Result(LxResultCode::XML_RETRIEVAL_ERROR, "Error opening URL.");
    }
    // A reply without a body reaches neither callback's checks.
    if (!transfer.started && !transfer.Start())
        return transfer.result;
    if (buffer.used < transfer.contentLength) {
        transfer.reason = ShortBody(buffer, transfer);
        return QoUtilsLib::Result(LxResultCode::XML_RETRIEVAL_ERROR, "Error retrieving HTTP content.");
    }
    return QoUtilsLib::Result(LxResultCode::OK);
}

}  // namespace

QoUtilsLib::Result NodeMapFactory::RetrieveHTTP(const std::string& url, RawData& buffer) {
    LX_FACTORY_LOG(QoUtilsLib::LOG_INFORMATION, "RetrieveHTTP", "Retrieving GenICam XML file from HTTP, %s",
                   url.c_str());
    HttpTransfer transfer;
    const QoUtilsLib::Result result = Download(url, buffer, transfer);
    // The result carries the fixed message; the log line says why.
    if (!result.IsOK())
        LX_FACTORY_LOG(QoUtilsLib::LOG_ERROR, "RetrieveHTTP", "HTTP retrieval of %s failed: %s", url.c_str(),
                       transfer.reason.c_str());
    return result;
}

void NodeMapFactory::SetDescriptionCache(const DescriptionCacheSettings& settings) {
    delete cache;
    cache = nullptr;
    cache = new DescriptionCache(settings, logger);
}

namespace {

// The bytes of the description in a buffer that Retrieve filled: an HTTP body and a file are
// followed by the zero byte their retrieval counts in the buffer, which is no part of them.
size_t DescriptionLength(const RawData& buffer, int32_t type) {
    switch (type) {
        case XMLLocationURL::HTTP:
            return static_cast<size_t>(std::max(buffer.used, 0));
        case XMLLocationURL::FILE:
            return buffer.size > 0 ? static_cast<size_t>(buffer.size - 1) : 0;
        default:
            return static_cast<size_t>(std::max(buffer.size, 0));
    }
}

}  // namespace

QoUtilsLib::Result NodeMapFactory::RetrieveThroughCache(RawData* buffer, XMLLocationURL* location,
                                                        GenApi::IPort* port, const std::string& sha1) {
    const std::string key = cache ? cache->Key(*location, sha1) : std::string();
    if (!key.empty() && cache->Load(key, *buffer))
        return QoUtilsLib::Result(LxResultCode::OK);
    const QoUtilsLib::Result result = Retrieve(buffer, location, port);
    if (result.IsOK() && !key.empty())
        cache->Store(key, buffer->data, DescriptionLength(*buffer, location->type));
    return result;
}

GenApi::CNodeMapRef* NodeMapFactory::CreateURL(const std::string& location, GenApi::IPort* port,
                                               bool alignReads) {
    return CreateURL(location, port, alignReads, std::string());
}

GenApi::CNodeMapRef* NodeMapFactory::CreateURL(const std::string& location, GenApi::IPort* port,
                                               bool alignReads, const std::string& sha1) {
    LX_FACTORY_LOG(QoUtilsLib::LOG_INFORMATION, "CreateURL", "Attempting to create node map from URL %s",
                   location.c_str());
    this->alignReads = alignReads;
    try {
        XMLLocationURL url;
        url.Parse(location);  // already logged; a classified text goes on with what was read
        RawData buffer;
        switch (url.type) {
            case XMLLocationURL::LOCAL:
            case XMLLocationURL::HTTP:
            case XMLLocationURL::FILE:
                if (!RetrieveThroughCache(&buffer, &url, port, sha1).IsOK())
                    return nullptr;
                if (kept && buffer.data)
                    kept->assign(buffer.data, buffer.data + DescriptionLength(buffer, url.type));
                break;
            case XMLLocationURL::REPOSITORY:
                LX_FACTORY_LOG(QoUtilsLib::LOG_ERROR, "CreateURL",
                               "XMLLocationURL::REPOSITORY no longer supported with GenApi v3.0+");
                return nullptr;
            default:
                return nullptr;
        }
        // A server's location may go on with a query ("Camera.zip?SHA1=..."), which is no part of
        // the file's extension.
        const bool zipped = url.extension.substr(0, url.extension.find('?')) == "zip";
        LX_FACTORY_LOG(QoUtilsLib::LOG_INFORMATION, "CreateBuffer",
                       "Creating node map from a buffer containing the GenICam XML file");
        return CreateBufferSynch(&buffer, port, zipped);
    } catch (...) {
        LX_FACTORY_LOG(QoUtilsLib::LOG_ERROR, "CreateURL", "Error building the node map: %s",
                       CurrentExceptionText());
        return nullptr;
    }
}

void NodeMapFactory::KeepDescription(std::vector<uint8_t>* bytes) {
    kept = bytes;
}

QoUtilsLib::Result NodeMapFactory::SaveToFile(const std::string& location, const std::string& destination,
                                              GenApi::IPort* port, bool alignReads) {
    LX_FACTORY_LOG(QoUtilsLib::LOG_INFORMATION, "SaveToFile", "Retrieving %s and saving to %s",
                   location.c_str(), destination.c_str());
    this->alignReads = alignReads;
    try {
        XMLLocationURL url;
        url.Parse(location);
        if (url.type != XMLLocationURL::LOCAL && url.type != XMLLocationURL::HTTP)
            return LX_FACTORY_RESULT(LxResultCode::NOT_SUPPORTED, "SaveToFile",
                                     "Only LOCAL and HTTP supported by SaveToFile");
        RawData buffer;
        QoUtilsLib::Result result = Retrieve(&buffer, &url, port);
        if (!result.IsOK())
            return result;
        std::unique_ptr<FILE, FileCloser> file(std::fopen(destination.c_str(), "wb"));
        if (!file)
            return LX_FACTORY_RESULT(LxResultCode::GENERIC_ERROR, "SaveToFile",
                                     "Cannot open destination file");
        const bool written = buffer.size <= 0 ||
                             std::fwrite(buffer.data, static_cast<size_t>(buffer.size), 1, file.get()) == 1;
        // A full disk shows at the latest when the file is closed.
        const bool closed = std::fclose(file.release()) == 0;
        if (!written || !closed)
            return LX_FACTORY_RESULT(LxResultCode::GENERIC_ERROR, "SaveToFile",
                                     "Cannot write destination file %s", destination.c_str());
        return QoUtilsLib::Result(LxResultCode::OK);
    } catch (...) {
        return LX_FACTORY_RESULT(LxResultCode::GENERIC_ERROR, "SaveToFile", "Error saving %s to %s: %s",
                                 location.c_str(), destination.c_str(), CurrentExceptionText());
    }
}

QoUtilsLib::Result NodeMapFactory::GetDefaultFilename(const std::string& location, std::string& name) {
    LX_FACTORY_LOG(QoUtilsLib::LOG_INFORMATION, "GetDefaultFilename", "Extracting default filename from %s",
                   location.c_str());
    try {
        name = "Default.xml";
        XMLLocationURL url;
        QoUtilsLib::Result result = url.Parse(location);
        if (result.IsOK())
            name = url.fileName;
        return result;
    } catch (...) {
        return LX_FACTORY_RESULT(LxResultCode::GENERIC_ERROR, "GetDefaultFilename",
                                 "Error extracting the default filename from %s: %s", location.c_str(),
                                 CurrentExceptionText());
    }
}

}  // namespace LxGenICamLib
