#pragma once

#include <atomic>
#include <cstddef>
#include <set>
#include <string>

#include <httplib.h>

#include "EventHub.h"
#include "ServedDevice.h"

namespace LxTool {

// The feature browser's HTTP server: the page, built into the program, and the JSON interface
// under /api/ on the served device.
//
// A page from anywhere can make a browser send requests to a local port, so the server answers
// only requests whose Host is the address served or localhost, with the port (403 otherwise: a
// name of another site that resolves to this machine); takes writes (any method but GET and
// HEAD) only without an Origin or from its own (403), with the content type of the route
// (application/json, or application/octet-stream for settings and files: 415), which a form of
// another site cannot send without asking first; and sends no CORS headers, so that no other
// site reads its answers. Bodies are bounded: 1 MiB, or the most a settings file or the device
// file can be.
// Answers a request with the reply of the JSON interface (its status, body and type).
void SendReply(httplib::Response& response, const ApiReply& reply);

class FeatureServer {
public:
    // Event streams at once; one more is refused (503) rather than wait for a worker.
    static constexpr size_t kMaxEventStreams = 64;
    // Workers beside those the event streams may hold, for the page's other requests.
    static constexpr size_t kRequestWorkers = 16;
    static constexpr size_t kMaxRequestBody = 1 << 20;

    FeatureServer(ServedDevice& device, EventHub& events, const std::string& scratchFolder);

    // Listens on the address and port (0: a free one); false with the reason.
    bool Bind(const std::string& address, int port, std::string& error);
    int Port() const { return m_port; }
    // The address to open, http://ADDRESS:PORT/ (127.0.0.1 or [::1] for a wildcard address).
    std::string Url() const;
    // Serves until Stop, reading the polled features again while event streams are open.
    void Run();
    // From any thread; ends the event streams too.
    void Stop();

    // The server itself, for routes that other faces add before Run.
    httplib::Server& Http() { return m_http; }

private:
    using Handled = httplib::Server::HandlerResponse;

    void AddRoutes();
    // The checks every request passes before its route; Handled with the refusal when it fails.
    Handled Guard(const httplib::Request& request, httplib::Response& response);
    // How large a body the request may have; an error status in `refusal` when it cannot be
    // taken at all.
    uint64_t BodyLimit(const httplib::Request& request, ApiReply& refusal);
    void StreamEvents(httplib::Response& response);
    // Reads the body into a scratch file (bounded as Guard allowed) and hands its path on.
    template <class Reader, class Operation>
    void Upload(const Reader& reader, httplib::Response& response, Operation operation);

    ServedDevice& m_device;
    EventHub& m_events;
    const std::string m_scratch;
    httplib::Server m_http;
    std::string m_bindAddress;
    int m_port = 0;
    std::set<std::string> m_hosts;    // Host values taken, lower case: "127.0.0.1:8080"
    std::set<std::string> m_origins;  // "http://127.0.0.1:8080"
    std::atomic<size_t> m_streams{0};
    std::atomic<bool> m_running{false};
};

}  // namespace LxTool
