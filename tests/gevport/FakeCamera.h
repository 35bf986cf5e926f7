#pragma once

// Aravis's fake GigE Vision camera (arv-fake-gv-camera-0.8, Debian package aravis-tools),
// started on 127.0.0.1 and stopped by its process id. It always listens on the standard port, so
// only one can run on the machine at a time: a lock file serialises the programs that start one,
// and a camera that is already there (of someone else) makes the tests skip instead of talking
// to it.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "LxGevDiscovery.h"

extern char** environ;

namespace GevTest {

class FakeCamera {
public:
    static constexpr const char* kProgram = "arv-fake-gv-camera-0.8";

    FakeCamera() = default;
    ~FakeCamera() { Stop(); }
    FakeCamera(const FakeCamera&) = delete;
    FakeCamera& operator=(const FakeCamera&) = delete;

    // The program's path, or "" when it is not installed.
    static std::string Find() {
        const char* path = std::getenv("PATH");
        std::string list = path ? path : "/usr/bin:/bin";
        size_t start = 0;
        while (start <= list.size()) {
            const size_t end = std::min(list.find(':', start), list.size());
            const std::string candidate = list.substr(start, end - start) + "/" + kProgram;
            if (end > start && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
            start = end + 1;
        }
        return std::string();
    }

    // Starts a camera with a serial number of this process and waits until it answers. False with
    // the reason when the camera cannot be had; skip says whether that is the machine's state
    // (another camera, a lock held too long) rather than a fault. In a network namespace of the
    // caller's own (NetworkNamespace), the machine's one place is not taken: own says so.
    bool Start(std::string& why, bool& skip, bool own = false) {
        skip = false;
        const std::string program = Find();
        if (program.empty()) {
            why = std::string(kProgram) + " is not installed (Debian package aravis-tools)";
            skip = true;
            return false;
        }
        if (!own && !Reserve(why)) {
            skip = true;
            return false;
        }
        return Launch(program, why, skip);
    }

    // Ends the camera at once and starts another in its place, with the first values: as a
    // camera switched off and on again. False with the reason as for Start.
    bool Restart(std::string& why) {
        Kill();
        bool skip = false;
        return Launch(Find(), why, skip);
    }

    // Takes the machine's one place for a fake camera and leaves it empty, so that nothing answers
    // on 127.0.0.1:3956 while this object lives. False with the reason when the place cannot be
    // had (held too long by another program, or the port used by something else).
    bool Reserve(std::string& why) {
        m_lock = ::open("/tmp/lxgenicam-fake-gv-camera.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        const auto lockDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (m_lock >= 0 && ::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
            if (std::chrono::steady_clock::now() > lockDeadline) {
                why = "another program kept the fake camera for two minutes";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (PortTaken()) {
            why = "something else already listens on 127.0.0.1:3956";
            return false;
        }
        return true;
    }

    // Ends the camera at once, as a device that is switched off.
    void Kill() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

    void Stop() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            for (int i = 0; i < 100; ++i) {
                if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                    m_pid = -1;  // reaped: its id may belong to another process from now on
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            Kill();
        }
        if (m_lock >= 0)
            ::close(m_lock);  // releases the lock
        m_lock = -1;
    }

    const std::string& Serial() const { return m_serial; }

private:
    // Starts the program in the place reserved and waits until it answers.
    bool Launch(const std::string& program, std::string& why, bool& skip) {
        m_serial = "LX" + std::to_string(::getpid());
        const char* arguments[] = {kProgram, "-i", "127.0.0.1", "-s", m_serial.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr,
                                          const_cast<char* const*>(arguments), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            m_pid = -1;
            why = "cannot start " + program;
            return false;
        }
        for (int attempt = 0; attempt < 50; ++attempt) {
            LxGevDeviceInfo info;
            if (LxGevDiscovery::DiscoverAddress("127.0.0.1", info, 100).IsOK()) {
                if (info.serialNumber == m_serial.c_str())
                    return true;
                why = "another fake camera answers on 127.0.0.1";
                skip = true;
                return false;
            }
        }
        why = "the fake camera does not answer";
        return false;
    }

    static bool PortTaken() {
        const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(3956);
        const bool taken = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0;
        ::close(probe);
        return taken;
    }

    pid_t m_pid = -1;
    int m_lock = -1;
    std::string m_serial;
};

}  // namespace GevTest
