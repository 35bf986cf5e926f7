#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace LxTest {

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The lxgenicam tool as a child process with pipes on its standard input, output and error.
class ToolProcess {
public:
    explicit ToolProcess(const std::vector<std::string>& args, const char* program = LXGENICAM_TOOL) {
        int outPipe[2], errPipe[2], inPipe[2];
        // Close-on-exec: other children (a camera started meanwhile) must not hold the tool's pipes open.
        if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0 || pipe2(inPipe, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], inPipe[0], inPipe[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, program, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(outPipe[1]);
        close(errPipe[1]);
        close(inPipe[0]);
        m_in = inPipe[1];
        m_fds[0] = outPipe[0];
        m_fds[1] = errPipe[0];
    }
    ~ToolProcess() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            Finish();
        }
    }
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    void Write(const std::string& text) {
        if (m_in >= 0 && !text.empty() && write(m_in, text.data(), text.size()) < 0) {
            close(m_in);
            m_in = -1;
        }
    }
    // Sends the tool a signal (SIGSTOP, SIGCONT, SIGKILL ...).
    void Signal(int signal) {
        if (m_pid > 0)
            kill(m_pid, signal);
    }
    void CloseInput() {
        if (m_in >= 0)
            close(m_in);
        m_in = -1;
    }
    // Reads standard output until it holds the text or the tool closes it, or until the time-out
    // (milliseconds, -1: none) has passed; true when it holds the text.
    bool WaitForOutput(const std::string& text, int timeoutMs = -1) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_run.out.find(text) == std::string::npos) {
            int wait = -1;
            if (timeoutMs >= 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0)
                    return false;
                wait = static_cast<int>(left.count());
            }
            if (!Pump(wait))
                return false;
        }
        return true;
    }
    // Closes the input, collects the rest of the output and the exit code.
    ToolRun Finish() {
        CloseInput();
        while (Pump()) {
        }
        if (m_pid > 0) {
            int status = 0;
            waitpid(m_pid, &status, 0);
            m_run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            m_pid = -1;
        }
        return m_run;
    }

private:
    // Reads what is there on either pipe; false once both are closed, or when nothing came
    // within the wait (milliseconds, -1: none).
    bool Pump(int waitMs = -1) {
        pollfd fds[2] = {{m_fds[0], POLLIN, 0}, {m_fds[1], POLLIN, 0}};
        if ((m_fds[0] < 0 && m_fds[1] < 0) || poll(fds, 2, waitMs) <= 0)
            return false;
        std::string* sinks[2] = {&m_run.out, &m_run.err};
        for (int i = 0; i < 2; ++i) {
            if (m_fds[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t n = read(m_fds[i], buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(m_fds[i]);
                m_fds[i] = -1;
            }
        }
        return true;
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_fds[2] = {-1, -1};
    ToolRun m_run;
};

// Runs the tool with the arguments and the text on its standard input; waits for its end.
inline ToolRun RunTool(const std::vector<std::string>& args, const std::string& input = "") {
    ToolProcess tool(args);
    tool.Write(input);
    return tool.Finish();
}

// Runs another program of the project the same way.
inline ToolRun RunProgram(const char* program, const std::vector<std::string>& args) {
    ToolProcess process(args, program);
    return process.Finish();
}

}  // namespace LxTest
