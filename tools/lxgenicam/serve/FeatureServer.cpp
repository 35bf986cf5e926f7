/*
 * Serves a device over HTTP: Guard judges the headers of a request, a route calls the
 * ServedDevice, and SendReply turns its ApiReply into the response. Bind has to come before Run,
 * as it opens the port and fills the host and origin names that Guard compares with; Run then
 * blocks until Stop. Open event streams are counted in m_streams, which both caps them and turns
 * the polling of the device on. Uploads go to a scratch file first, and the device is given its
 * path.
 */
#include "FeatureServer.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "LxGevResultCodes.h"
#include "PageAssets.h"
#include "QoUtilsLib/String.h"
#include "Scratch.h"

namespace LxTool {
namespace {

std::string ToLower(const std::string& text) {
    return QoUtilsLib::String::ToLower(text);
}

// The name is one path part, so a path ending in /execute does not match here and is left to its
// own route.
constexpr const char* kFeaturePattern = R"(/api/features/([^/]+))";
constexpr const char* kFilePattern = R"(/api/files/([^/]+))";
// How often a quiet event stream looks whether its client is still there, and how often it
// tells the client it is.
constexpr std::chrono::milliseconds kStreamWake(1000);
// Counted in waits of kStreamWake: 15 of 1000 ms make a heartbeat after about 15 seconds without
// an event.
constexpr int kHeartbeatWakes = 15;
constexpr std::chrono::milliseconds kPollInterval(100);

bool IsWildcard(const std::string& address) {
    return address.empty() || address == "0.0.0.0" || address == "::";
}

std::string HostText(const std::string& address) {
    return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

// The names this machine answers to besides localhost, for a server on every interface: its
// addresses and its host name.
std::vector<std::string> MachineNames() {
    std::vector<std::string> names;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) == 0) {
        for (ifaddrs* at = interfaces; at; at = at->ifa_next) {
            // getifaddrs may list an interface that has no address; reading its family would go
            // through a null pointer.
            if (!at->ifa_addr)
                continue;
            char text[INET6_ADDRSTRLEN] = {};
            const int family = at->ifa_addr->sa_family;
            const void* address =
                family == AF_INET
                    ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(at->ifa_addr)->sin_addr)
                : family == AF_INET6
                    ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(at->ifa_addr)->sin6_addr)
                    : nullptr;
            // Families other than IPv4 and IPv6 left address null above and are passed over.
            if (address && inet_ntop(family, address, text, sizeof text))
                names.push_back(HostText(text));
        }
        freeifaddrs(interfaces);
    }
    // One byte is held back: a name cut short may come without its terminator, and the zeroed last
    // byte then ends it.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0 && *host)
        names.push_back(host);
    return names;
}

// The media type of a Content-Type, without its parameters, in lower case.
std::string MediaType(const std::string& contentType) {
    std::string type = contentType.substr(0, contentType.find(';'));
    // For a text of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased.
    type.erase(type.find_last_not_of(" \t") + 1);
    type.erase(0, type.find_first_not_of(" \t"));
    return ToLower(type);
}

// A file name for Content-Disposition: device file names are plain, but a description may say more.
std::string SafeFileName(const std::string& name) {
    std::string safe;
    for (char c : name)
        safe += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' ? c : '_';
    return safe;
}

ApiReply Refusal(int status, int32_t code, const std::string& text) {
    return ApiReply::Error(status, LxResult(code, text));
}

// Guard picks the media type and BodyLimit the size by this test and the next, so both must stay
// in step with the PUT routes that go through Upload.
bool IsSettingsUpload(const httplib::Request& request) {
    return request.method == "PUT" && request.path == "/api/settings";
}

bool IsFileUpload(const httplib::Request& request) {
    return request.method == "PUT" && request.path.rfind("/api/files/", 0) == 0;
}

// Empty parts are dropped: "a,,b" gives a and b, and an empty list gives no names. The last part
// has no comma after it, so the end of the text stands for one and the next start lies past the
// end.
std::vector<std::string> SplitNames(const std::string& list) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        if (comma > start)
            names.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

}  // namespace

// A reply with a file name is offered by the browser as a download; one without is plain content.
void SendReply(httplib::Response& response, const ApiReply& reply) {
    response.status = reply.status;
    if (!reply.fileName.empty())
        response.set_header("Content-Disposition",
                            "attachment; filename=\"" + SafeFileName(reply.fileName) + "\"");
    response.set_content(reply.body, reply.contentType.c_str());
}

FeatureServer::FeatureServer(ServedDevice& device, EventHub& events, const std::string& scratchFolder)
    : m_device(device), m_events(events), m_scratch(scratchFolder) {
    // Each event stream holds a worker while it is open; the streams are bounded, and the
    // workers are enough for all of them and the page's other requests besides.
    m_http.new_task_queue = [] { return new httplib::ThreadPool(kMaxEventStreams + kRequestWorkers); };
    // Guard bounds every body by its route before it is read; this is the largest of them.
    m_http.set_payload_max_length(ServedDevice::kMaxUploadBytes);
    // no-store keeps a browser from showing an old answer for a device that has changed since. The
    // page may load from this server only, apart from images it builds itself as data: or blob:
    // URLs.
    m_http.set_default_headers({
        {"Cache-Control", "no-store"},
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
        {"Content-Security-Policy",
         "default-src 'self'; img-src 'self' data: blob:; frame-ancestors 'none'; form-action 'none'"},
    });
    // Not the default SO_REUSEPORT: a second server on a port in use must fail, not share it.
    m_http.set_socket_options([](socket_t socket) {
        // Lets a restarted server bind its port again while connections of the one before still
        // linger in TIME_WAIT.
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    m_http.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        return Guard(request, response);
    });
    m_http.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
        // The handler runs for replies of the routes and of Guard as well when their status is an
        // error; a body shows that they are already complete.
        if (!response.body.empty())
            return;
        // What the server refused itself (no route, a request it cannot read) in the same form.
        if (response.status == 404)
            SendReply(response,
                      Refusal(404, LxResultCode::NOT_FOUND, "nothing is served at " + request.path));
        else
            SendReply(response,
                      Refusal(response.status, LxResultCode::INVALID_PARAMETER,
                              "the request cannot be taken (" + std::to_string(response.status) + ")"));
    });
    m_http.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
            std::string text = "the server failed";
            try {
                // An exception_ptr gives up its text only by being thrown again; what is not a
                // std::exception leaves the general text.
                std::rethrow_exception(error);
            } catch (const std::exception& exception) {
                text += std::string(": ") + exception.what();
            } catch (...) {
            }
            SendReply(response, Refusal(500, LxResultCode::GENERIC_ERROR, text));
        });
    AddRoutes();
}

bool FeatureServer::Bind(const std::string& address, int port, std::string& error) {
    // Cleared so that a failure that sets no errno is not explained by an older, unrelated error.
    errno = 0;
    m_bindAddress = address;
    // Port 0 lets the system choose, and the chosen number is kept for Url and the host names.
    // Both ways of binding give -1 on failure, so one check below covers them.
    m_port = port == 0 ? m_http.bind_to_any_port(address) : (m_http.bind_to_port(address, port) ? port : -1);
    if (m_port <= 0) {
        error = errno ? std::strerror(errno) : "the address cannot be used";
        return false;
    }
    std::vector<std::string> names{"localhost"};
    if (IsWildcard(address)) {
        names.insert(names.end(), {"127.0.0.1", "[::1]"});
        for (const std::string& name : MachineNames())
            names.push_back(name);
    } else {
        names.push_back(HostText(address));
    }
    for (const std::string& name : names) {
        const std::string host = ToLower(name) + ":" + std::to_string(m_port);
        m_hosts.insert(host);
        m_origins.insert("http://" + host);
        // Clients leave the default port of HTTP out of Host and Origin, so the bare names have to
        // match as well.
        if (m_port == 80) {
            m_hosts.insert(ToLower(name));
            m_origins.insert("http://" + ToLower(name));
        }
    }
    return true;
}

std::string FeatureServer::Url() const {
    const std::string host =
        IsWildcard(m_bindAddress) ? (m_bindAddress == "::" ? "[::1]" : "127.0.0.1") : HostText(m_bindAddress);
    return "http://" + host + ":" + std::to_string(m_port) + "/";
}

void FeatureServer::Run() {
    // Set before the thread starts, or the poller could find it false and end at once.
    m_running = true;
    // Polled features are read again only while someone watches.
    std::thread poller([this] {
        while (m_running) {
            std::this_thread::sleep_for(kPollInterval);
            if (m_streams > 0)
                m_device.Poll();
        }
    });
    m_http.listen_after_bind();
    // The poller looks at this only after its sleep and a possible Poll, so the join can last that
    // long.
    m_running = false;
    poller.join();
}

// Closing the hub first wakes the streams waiting in Take, so their workers end at once. Run
// returns only when the workers are done and would otherwise wait out their time-outs.
void FeatureServer::Stop() {
    m_events.Close();
    m_http.stop();
}

// Runs before routing and before the body is read, so it has the request line and headers alone to
// judge by. Unhandled lets the request go on to its route.
FeatureServer::Handled FeatureServer::Guard(const httplib::Request& request, httplib::Response& response) {
    const auto refuse = [&](const ApiReply& reply) {
        SendReply(response, reply);
        // The body, if any, is left unread: the connection cannot carry another request.
        response.set_header("Connection", "close");
        return Handled::Handled;
    };
    // A browser sends the name it was told to open, so a foreign name that resolves to this
    // machine is still refused. A missing Host reads as empty text, which matches no entry.
    if (!m_hosts.count(ToLower(request.get_header_value("Host"))))
        return refuse(Refusal(403, LxGevResultCode::ACCESS_DENIED,
                              "the server answers only requests to " + Url() + " or localhost"));
    // A browser says where a request comes from: the interface answers its own page and what a
    // person opens, not a link or an image of another site (a GET of a file or of the settings
    // moves the device's selectors). The page itself may be linked to from anywhere.
    const std::string site = request.get_header_value("Sec-Fetch-Site");
    // Clients other than browsers send no such header and pass. The value same-site is refused
    // too: it covers pages on another port of the same host.
    if (request.path.rfind("/api/", 0) == 0 && !site.empty() && site != "same-origin" && site != "none")
        return refuse(
            Refusal(403, LxGevResultCode::ACCESS_DENIED, "the interface answers only its own page"));
    const bool write = request.method != "GET" && request.method != "HEAD";
    // A write without Origin passes, since clients outside a browser send none; an Origin of
    // "null" is in no entry and fails.
    if (write && request.has_header("Origin") &&
        !m_origins.count(ToLower(request.get_header_value("Origin"))))
        return refuse(Refusal(403, LxGevResultCode::ACCESS_DENIED,
                              "writes are taken only from the page of this server"));
    // A chunked body does not tell its length beforehand, so the limit below could not be applied
    // before reading it.
    if (request.has_header("Transfer-Encoding") || (write && !request.has_header("Content-Length")))
        return refuse(Refusal(411, LxResultCode::INVALID_PARAMETER,
                              "a write needs a body with a Content-Length ({} for none)"));
    ApiReply refusal;
    const uint64_t limit = BodyLimit(request, refusal);
    if (refusal.status != 200)
        return refuse(refusal);
    const std::string length = request.get_header_value("Content-Length");
    // The order matters: with digits only and at most 19 of them the value is below 2 to the 64th,
    // so stoull cannot throw. The check holds for a GET that announces a body as well.
    if (!length.empty() && (length.find_first_not_of("0123456789") != std::string::npos ||
                            length.size() > 19 || std::stoull(length) > limit))
        return refuse(Refusal(413, LxResultCode::INVALID_PARAMETER,
                              "the body is larger than the " + std::to_string(limit) + " bytes taken here"));
    if (write) {
        // Neither type is one an HTML form can send. A POST to execute needs the JSON type too,
        // even when its body is only {}.
        const char* expected = IsSettingsUpload(request) || IsFileUpload(request) ? "application/octet-stream"
                                                                                  : "application/json";
        if (MediaType(request.get_header_value("Content-Type")) != expected)
            return refuse(Refusal(415, LxResultCode::NOT_SUPPORTED,
                                  request.method + " " + request.path + " takes " + expected));
    }
    return Handled::Unhandled;
}

uint64_t FeatureServer::BodyLimit(const httplib::Request& request, ApiReply& refusal) {
    refusal = ApiReply();
    if (IsSettingsUpload(request))
        return ServedDevice::kMaxUploadBytes;
    if (!IsFileUpload(request))
        return kMaxRequestBody;
    // For a file the device decides, and its refusal reaches the client before anything is stored.
    // The name is cut from the path by hand because no route has matched yet when Guard runs.
    uint64_t limit = 0;
    refusal = m_device.CheckUpload(request.path.substr(std::strlen("/api/files/")), limit);
    return limit;
}

template <class Reader, class Operation>
void FeatureServer::Upload(const Reader& reader, httplib::Response& response, Operation operation) {
    ScratchFile file(m_scratch);
    std::ofstream out(file.Path(), std::ios::binary | std::ios::trunc);
    if (file.Path().empty() || !out)
        return SendReply(response, Refusal(500, LxResultCode::CANNOT_OPEN_FILE, "cannot keep the upload"));
    // A failed write, as on a full disk, returns false, which stops the reader and makes read
    // false.
    const bool read = reader([&](const char* data, size_t length) {
        out.write(data, static_cast<std::streamsize>(length));
        return static_cast<bool>(out);
    });
    // Closed before the check, since the last buffered bytes are written here and may still fail,
    // and because the operation opens the file by its path and needs all of it.
    out.close();
    if (!read || !out)
        return SendReply(response, Refusal(400, LxResultCode::INVALID_PARAMETER, "the upload broke off"));
    // The operation runs while the ScratchFile is still in scope, so it must be done with the path
    // when it returns.
    SendReply(response, operation(file.Path()));
}

void FeatureServer::StreamEvents(httplib::Response& response) {
    size_t open = m_streams;
    // Takes a place only if the count is still the one checked. A failed exchange loads the
    // current count into open and the limit is tested again, so of two requests for the last place
    // one is refused.
    do {
        if (open >= kMaxEventStreams)
            return SendReply(response,
                             Refusal(503, LxResultCode::STATE_ERROR,
                                     "too many event streams are open (" + std::to_string(open) + ")"));
    } while (!m_streams.compare_exchange_weak(open, open + 1));
    struct Stream {
        uint64_t next = 0;
        int quietWakes = 0;
        bool started = false;
    };
    // The provider is called after this function has returned, once for each piece, so its state
    // lives in an object that the lambda shares.
    auto stream = std::make_shared<Stream>();
    // Taken before anything is sent, so a change published while the client is still connecting
    // reaches it.
    stream->next = m_events.Next();
    // The callback at the end gives back the place taken above. The library calls it when the
    // response is over, whether it succeeded or not, so its argument does not matter.
    response.set_chunked_content_provider(
        "text/event-stream",
        [this, stream](size_t, httplib::DataSink& sink) {
            std::string text;
            std::vector<std::string> events;
            // The first call answers at once instead of waiting for an event, so the client sees
            // the stream open. The retry field asks it to wait 2000 ms before connecting again.
            if (!stream->started) {
                stream->started = true;
                text = "retry: 2000\n: open\n\n";
            } else {
                switch (m_events.Take(stream->next, events, kStreamWake)) {
                    case EventHub::Wait::Closed:
                        // False ends the response, and the worker is free again.
                        return false;
                    case EventHub::Wait::Timeout:
                        // A client gone shows on its socket: its worker is given back then.
                        if (++stream->quietWakes < kHeartbeatWakes)
                            return sink.is_writable();
                        // Reached on the 15th quiet wake in a row; the 14 before only test the
                        // socket and send nothing. A line that starts with a colon is a comment,
                        // which raises no event in the browser.
                        text = ": still here\n\n";
                        break;
                    case EventHub::Wait::Overrun:
                        // Some changes were dropped: the client reads everything again.
                        text = "event: resync\ndata: {}\n\n";
                        break;
                    case EventHub::Wait::Events:
                        // An event must not contain a line break, which would end its data field
                        // early; the empty line closes each one.
                        for (const std::string& event : events)
                            text += "data: " + event + "\n\n";
                        break;
                }
            }
            // Anything sent shows the client that the server is there, so the count to the next
            // heartbeat starts again.
            stream->quietWakes = 0;
            return sink.write(text.data(), text.size());
        },
        [this](bool) { --m_streams; });
}

void FeatureServer::AddRoutes() {
    using Request = httplib::Request;
    using Response = httplib::Response;
    // The pattern takes a single path part, so paths below /api/ do not come here. The path is
    // only a key for FindPageAsset.
    m_http.Get(R"(/[^/]*)", [](const Request& request, Response& response) {
        const PageAsset* asset = FindPageAsset(request.path == "/" ? "/index.html" : request.path);
        if (!asset) {
            // The status is enough: the error handler adds the body.
            response.status = 404;
            return;
        }
        response.set_content(reinterpret_cast<const char*>(asset->bytes), asset->size, asset->contentType);
    });
    m_http.Get("/api/device",
               [this](const Request&, Response& response) { SendReply(response, m_device.Device()); });
    m_http.Get("/api/features", [this](const Request& request, Response& response) {
        // A list of names wins, and visibility and category are then ignored.
        if (request.has_param("names"))
            return SendReply(response, m_device.FeaturesNamed(SplitNames(request.get_param_value("names"))));
        WalkFilter filter;
        if (request.has_param("visibility") &&
            !ParseVisibility(request.get_param_value("visibility"), filter.level))
            return SendReply(response,
                             Refusal(400, LxResultCode::INVALID_PARAMETER,
                                     "the visibility is beginner, expert, guru or invisible, not '" +
                                         request.get_param_value("visibility") + "'"));
        // Empty when the parameter is not given.
        filter.category = request.get_param_value("category");
        SendReply(response, m_device.Features(filter));
    });
    m_http.Get(kFeaturePattern, [this](const Request& request, Response& response) {
        SendReply(response, m_device.Feature(request.matches[1]));
    });
    m_http.Put(kFeaturePattern, [this](const Request& request, Response& response) {
        SendReply(response, m_device.Write(request.matches[1], request.body));
    });
    m_http.Post(R"(/api/features/([^/]+)/execute)", [this](const Request& request, Response& response) {
        SendReply(response, m_device.Execute(request.matches[1]));
    });
    m_http.Get("/api/events", [this](const Request&, Response& response) { StreamEvents(response); });
    m_http.Get("/api/settings",
               [this](const Request&, Response& response) { SendReply(response, m_device.SaveSettings()); });
    const auto loadSettings = [this](const std::string& path) { return m_device.LoadSettings(path); };
    // Taking a ContentReader makes the library pass the body on in pieces instead of gathering it
    // in request.body, so a large upload is not held in memory.
    m_http.Put("/api/settings", [this, loadSettings](const Request&, Response& response,
                                                     const httplib::ContentReader& reader) {
        Upload(reader, response, loadSettings);
    });
    m_http.Get("/api/files",
               [this](const Request&, Response& response) { SendReply(response, m_device.Files()); });
    m_http.Get(kFilePattern, [this](const Request& request, Response& response) {
        SendReply(response, m_device.ReadFile(request.matches[1]));
    });
    m_http.Put(kFilePattern,
               [this](const Request& request, Response& response, const httplib::ContentReader& reader) {
                   const std::string name = request.matches[1];
                   // The lambda may hold name by reference because Upload calls it before it
                   // returns.
                   Upload(reader, response,
                          [this, &name](const std::string& path) { return m_device.WriteFile(name, path); });
               });
    // An empty body comes without content to read: the same routes, with an empty file.
    const auto empty = [this](Response& response, auto operation) {
        // This reader delivers nothing and reports success, so Upload creates the file, leaves it
        // empty and runs the operation as usual.
        Upload([](const httplib::ContentReceiver&) { return true; }, response, operation);
    };
    m_http.Put("/api/settings",
               [empty, loadSettings](const Request&, Response& response) { empty(response, loadSettings); });
    m_http.Put(kFilePattern, [this, empty](const Request& request, Response& response) {
        const std::string name = request.matches[1];
        empty(response, [this, &name](const std::string& path) { return m_device.WriteFile(name, path); });
    });
}

}  // namespace LxTool
