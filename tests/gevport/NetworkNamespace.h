#pragma once

// A network namespace of a test's own (ip netns), with its loopback up, that the calling thread
// enters: sockets it opens and programs it starts from then on live there, apart from the
// machine's network, so that a fake camera needs no lock of the machine and a firewall rule
// touches nothing else. Needs root and the programs ip and nft (Debian packages iproute2 and
// nftables); where they cannot be had, Enter says why, for the test to skip.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace GevTest {

class NetworkNamespace {
public:
    NetworkNamespace() = default;
    ~NetworkNamespace() { Leave(); }
    NetworkNamespace(const NetworkNamespace&) = delete;
    NetworkNamespace& operator=(const NetworkNamespace&) = delete;

    // Makes the namespace and enters it on this thread; false with the reason when it cannot be had.
    bool Enter(std::string& why) {
        if (::geteuid() != 0) {
            why = "network namespaces need root";
            return false;
        }
        const std::string ip = Program("ip"), nft = Program("nft");
        if (ip.empty() || nft.empty()) {
            why = "ip or nft is missing (Debian packages iproute2 and nftables)";
            return false;
        }
        static std::atomic<int> made{0};
        m_name = "lxtest-" + std::to_string(::getpid()) + "-" + std::to_string(made++);
        if (!Run({ip, "netns", "add", m_name})) {
            why = "cannot make a network namespace (ip netns add " + m_name + ")";
            m_name.clear();
            return false;
        }
        m_original = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int target = ::open(("/run/netns/" + m_name).c_str(), O_RDONLY | O_CLOEXEC);
        const bool entered = m_original >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
        if (target >= 0)
            ::close(target);
        if (!entered || !Run({ip, "link", "set", "lo", "up"})) {
            why = "cannot enter the network namespace " + m_name;
            Leave();
            return false;
        }
        return true;
    }

    // Runs nft with the rules on its standard input, inside the namespace.
    bool Firewall(const std::string& rules) {
        char path[] = "/tmp/lxtest-nft-XXXXXX";
        const int fd = ::mkstemp(path);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, rules.data(), rules.size()) == static_cast<ssize_t>(rules.size());
        ::close(fd);
        const bool applied = written && Run({Program("nft"), "-f", path});
        ::unlink(path);
        return applied;
    }

    // Back to the namespace the thread had, and the namespace gone (with whatever still runs in
    // it having been stopped by the caller).
    void Leave() {
        if (m_original >= 0) {
            ::setns(m_original, CLONE_NEWNET);
            ::close(m_original);
            m_original = -1;
        }
        if (!m_name.empty())
            Run({Program("ip"), "netns", "del", m_name});
        m_name.clear();
    }

private:
    static std::string Program(const char* name) {
        for (const char* folder : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
            const std::string path = std::string(folder) + name;
            if (::access(path.c_str(), X_OK) == 0)
                return path;
        }
        return std::string();
    }

    // Runs a program, its output dropped; true when it exits with 0.
    static bool Run(const std::vector<std::string>& arguments) {
        if (arguments.empty() || arguments[0].empty())
            return false;
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        return spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

    std::string m_name;
    int m_original = -1;
};

}  // namespace GevTest
