#pragma once

// A small HTTP server on 127.0.0.1 for the retrieval tests: one thread per connection, canned
// replies by path, every request kept for inspection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace SourcesTest {

class HttpTestServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        long long announced = -2;  // Content-Length sent: -2 the body's size, -1 none
        bool stall = false;        // after the headers and the body, send nothing until Stop
        bool silent = false;       // read the request and never answer
        int trickleMs = 0;         // send the body one byte at a time, this long apart
        bool chunked = false;      // send the body in chunks of up to 100 bytes
        std::string extraHeaders;  // complete lines, each ending with \r\n
    };

    HttpTestServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 16) != 0)
            return;
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { AcceptLoop(); });
    }

    ~HttpTestServer() { Stop(); }

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping)
                return;
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_listener >= 0)
            ::shutdown(m_listener, SHUT_RDWR);
        if (m_acceptor.joinable())
            m_acceptor.join();
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            workers.swap(m_workers);
        }
        for (auto& worker : workers)
            worker.join();
    }

    void Set(const std::string& path, const Reply& reply) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replies[path] = reply;
    }

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    std::vector<std::string> Requests() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    void AcceptLoop() {
        for (;;) {
            int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                return;
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping) {
                ::close(connection);
                return;
            }
            m_workers.emplace_back([this, connection] { Serve(connection); });
        }
    }

    static bool SendAll(int connection, const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    static std::string Chunked(const std::string& body) {
        std::string out;
        for (size_t at = 0; at < body.size(); at += 100) {
            const std::string piece = body.substr(at, 100);
            char size[16];
            std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
            out += size + piece + "\r\n";
        }
        return out + "0\r\n\r\n";
    }

    bool SendBody(int connection, const Reply& reply) {
        if (reply.trickleMs <= 0)
            return SendAll(connection, reply.body);
        for (char byte : reply.body) {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_wake.wait_for(lock, std::chrono::milliseconds(reply.trickleMs),
                                [this] { return m_stopping; }))
                return false;
            lock.unlock();
            if (!SendAll(connection, std::string(1, byte)))
                return false;
        }
        return true;
    }

    void WaitForStop() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait_for(lock, std::chrono::seconds(60), [this] { return m_stopping; });
    }

    void Serve(int connection) {
        std::string request;
        char chunk[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            request.append(chunk, static_cast<size_t>(n));
        }
        std::string path;
        size_t space = request.find(' ');
        if (space != std::string::npos)
            path = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
        Reply reply;
        bool known = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
            // A query (a location's "?SHA1=...") does not change what is served.
            auto found = m_replies.find(path.substr(0, path.find('?')));
            if (found != m_replies.end()) {
                reply = found->second;
                known = true;
            }
        }
        if (!known) {
            reply.status = 404;
            reply.body = "not here";
        }
        if (reply.silent) {
            WaitForStop();
            ::close(connection);
            return;
        }
        std::string head =
            "HTTP/1.1 " + std::to_string(reply.status) + (reply.status == 200 ? " OK" : " Other") + "\r\n";
        if (reply.announced == -2)
            head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        if (reply.announced >= 0)
            head += "Content-Length: " + std::to_string(reply.announced) + "\r\n";
        head += reply.extraHeaders;
        if (reply.chunked) {
            head += "Transfer-Encoding: chunked\r\n";
            reply.body = Chunked(reply.body);
        }
        head += "Connection: close\r\n\r\n";
        if (SendAll(connection, head) && SendBody(connection, reply) && reply.stall)
            WaitForStop();
        ::shutdown(connection, SHUT_WR);
        ::close(connection);
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::map<std::string, Reply> m_replies;
    std::vector<std::string> m_requests;
    std::vector<std::thread> m_workers;
};

}  // namespace SourcesTest
