#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

extern char** environ;

namespace ServeTest {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

inline int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// `lxgenicam [device options] serve [options]` as a child process: the address it prints first,
// its process id, and its end.
class ServeProcess {
public:
    explicit ServeProcess(const std::vector<std::string>& deviceOptions,
                          const std::vector<std::string>& serveOptions = {"--port", "0"}) {
        std::vector<std::string> all{LXGENICAM_TOOL};
        all.insert(all.end(), deviceOptions.begin(), deviceOptions.end());
        all.push_back("serve");
        all.insert(all.end(), serveOptions.begin(), serveOptions.end());
        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        std::vector<char*> argv;
        for (std::string& arg : all)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, all[0].c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        m_out = out[0];
        m_err = err[0];
    }
    ~ServeProcess() {
        if (m_pid > 0)
            Stop(SIGKILL);
        for (int fd : {m_out, m_err})
            if (fd >= 0)
                close(fd);
    }
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;

    // The first line of standard output, once there (or "" when the tool ended or the time-out
    // passed).
    std::string FirstLine(int timeoutMs = 30000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_stdout.find('\n') == std::string::npos && Clock::now() < deadline) {
            if (!Pump(m_out, m_stdout, 100))
                break;
        }
        const size_t end = m_stdout.find('\n');
        return end == std::string::npos ? "" : m_stdout.substr(0, end);
    }
    // The port of the address printed first, or 0.
    int Port() {
        const std::string line = FirstLine();
        const size_t colon = line.rfind(':');
        return colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
    }
    pid_t Pid() const { return m_pid; }

    // Sends the signal and waits up to the time-out for the end; the exit code (128 + signal when
    // killed), or -1 when it did not end in time (it is killed then).
    int Stop(int signal = SIGTERM, int timeoutMs = 10000) {
        if (m_pid <= 0)
            return m_exitCode;
        kill(m_pid, signal);
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            Pump(m_err, m_stderr, 0);
            if (Clock::now() >= deadline) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                m_pid = -1;
                return m_exitCode = -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        while (Pump(m_err, m_stderr, 0)) {
        }
        m_pid = -1;
        return m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    const std::string& Errors() const { return m_stderr; }

    // Resident memory of the process in KiB, from /proc; -1 when it cannot be read.
    long ResidentKiB() const {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.compare(0, 6, "VmRSS:") == 0)
                return std::atol(line.c_str() + 6);
        return -1;
    }

private:
    static bool Pump(int fd, std::string& sink, int waitMs) {
        if (fd < 0)
            return false;
        pollfd one{fd, POLLIN, 0};
        if (poll(&one, 1, waitMs) <= 0)
            return waitMs > 0;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        sink.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t m_pid = -1;
    int m_out = -1, m_err = -1;
    int m_exitCode = -1;
    std::string m_stdout, m_stderr;
};

// A connection to 127.0.0.1 that sends text as it is and reads what comes back.
class RawConnection {
public:
    explicit RawConnection(int port) {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd >= 0 && connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~RawConnection() {
        if (m_fd >= 0)
            close(m_fd);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Connected() const { return m_fd >= 0; }
    bool Send(const std::string& text) {
        return m_fd >= 0 && ::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
    }
    // Reads what comes within the time-out; false when nothing came or the other end closed.
    bool ReadSome(int timeoutMs) {
        pollfd one{m_fd, POLLIN, 0};
        if (m_fd < 0 || poll(&one, 1, timeoutMs) <= 0)
            return false;
        char buffer[8192];
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        m_received.append(buffer, static_cast<size_t>(n));
        return true;
    }
    // Reads until the text holds `until`; false when the time-out passed or the other end closed.
    bool ReadUntil(const std::string& until, int timeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_received.find(until) == std::string::npos) {
            if (!ReadSome(MillisecondsLeft(deadline)))
                return false;
        }
        return true;
    }
    std::string& Received() { return m_received; }

private:
    int m_fd = -1;
    std::string m_received;
};

// An open GET /api/events: the changes it has been told, parsed.
class EventStream {
public:
    explicit EventStream(int port) : m_connection(port) {
        m_connection.Send("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
    }
    // Waits until the stream has answered with its headers and first comment; false at once for
    // a refusal.
    bool Open(int timeoutMs = 10000) {
        if (!m_connection.ReadUntil("\r\n\r\n", timeoutMs))
            return false;
        return m_connection.Received().rfind("HTTP/1.1 200", 0) == 0 &&
               m_connection.ReadUntil(": open", timeoutMs);
    }
    // Reads until a change of the feature came (with the value, when one is given).
    bool WaitFor(const std::string& name, const Json& value = Json(), int timeoutMs = 10000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            for (const Json& change : Changes())
                if (change["name"] == name && (value.is_null() || change["value"] == value))
                    return true;
            if (!m_connection.ReadSome(MillisecondsLeft(deadline)))
                return false;
        }
    }
    // Every change told so far, in order.
    std::vector<Json> Changes() {
        std::vector<Json> changes;
        const std::string& text = m_connection.Received();
        for (size_t at = text.find("\ndata: "); at != std::string::npos; at = text.find("\ndata: ", at + 1)) {
            const size_t end = text.find('\n', at + 7);
            if (end == std::string::npos)
                break;
            const Json change = Json::parse(text.substr(at + 7, end - at - 7), nullptr, false);
            if (!change.is_discarded())
                changes.push_back(change);
        }
        return changes;
    }
    bool Connected() const { return m_connection.Connected(); }
    RawConnection& Connection() { return m_connection; }

private:
    RawConnection m_connection;
};

}  // namespace ServeTest
