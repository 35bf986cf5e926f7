// lxgenicam serve: the device's features in a web browser.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <iostream>
#include <string>
#include <thread>

#include "Commands.h"
#include "DeviceSession.h"
#include "EventHub.h"
#include "FeatureServer.h"
#include "Scratch.h"
#include "ServedDevice.h"
#include "ServedStream.h"
#include "ServeModule.h"

namespace LxTool {
namespace {

// Turns SIGINT and SIGTERM into a byte on a pipe that Wait looks for, whichever thread the signal
// comes to (the device may have threads of its own already); the actions before are put back at
// the end.
class StopSignals {
public:
    StopSignals() {
        if (pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            s_pipe[0] = s_pipe[1] = -1;
        struct sigaction action {};
        action.sa_handler = &Caught;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_previousInt);
        sigaction(SIGTERM, &action, &m_previousTerm);
        // A client gone mid-answer is an error of that answer, not the end of the server.
        m_previousPipe = signal(SIGPIPE, SIG_IGN);
    }
    ~StopSignals() {
        signal(SIGPIPE, m_previousPipe);
        sigaction(SIGTERM, &m_previousTerm, nullptr);
        sigaction(SIGINT, &m_previousInt, nullptr);
        for (int& fd : s_pipe) {
            if (fd >= 0)
                close(fd);
            fd = -1;
        }
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Waits a while for one; true when it came.
    bool Wait() const {
        pollfd caught{s_pipe[0], POLLIN, 0};
        return poll(&caught, 1, 200) > 0;
    }

private:
    static void Caught(int) {
        const char byte = 1;
        const ssize_t ignored = write(s_pipe[1], &byte, 1);
        (void)ignored;
    }

    static int s_pipe[2];
    struct sigaction m_previousInt {};
    struct sigaction m_previousTerm {};
    void (*m_previousPipe)(int) = SIG_DFL;
};

int StopSignals::s_pipe[2] = {-1, -1};

bool IsLoopback(const std::string& address) {
    return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

}  // namespace

int Serve(Session& session, const std::vector<std::string>& args) {
    int port = 8080;
    std::string address = "127.0.0.1";
    for (size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--port" && hasValue) {
            try {
                size_t used = 0;
                port = std::stoi(args[++i], &used);
                if (used != args[i].size() || port < 0 || port > 65535)
                    throw std::out_of_range("port");
            } catch (const std::exception&) {
                return UsageError("serve",
                                  "the port must be a number from 0 to 65535, not '" + args[i] + "'");
            }
        } else if (args[i] == "--bind" && hasValue && !args[i + 1].empty()) {
            address = args[++i];
        } else {
            return UsageError("serve", "unexpected argument '" + args[i] + "'");
        }
    }
    // Before the device opens: a stop while it opens ends the server once it is ready.
    StopSignals signals;
    LxDevice* device = session.OpenDevice();
    if (!device)
        return 1;
    ScratchFolder scratch;
    std::string error;
    if (!scratch.Create(error))
        return Failure(error);
    EventHub events;
    ServedDevice served(*device, events, scratch.Path());
    FeatureServer server(served, events, scratch.Path());
    ServedStream stream(served);
    stream.AddRoutes(server.Http());
    if (!server.Bind(address, port, error))
        return Failure("cannot listen on " + address + " port " + std::to_string(port) + ": " + error);
    served.Start();
    std::cout << "Serving on " << server.Url() << std::endl;
    if (!IsLoopback(address))
        std::cerr << "lxgenicam: serving beyond this machine: whoever reaches " << address << " port "
                  << server.Port() << " can change the device\n";
    std::atomic<bool> stopped{false};
    std::thread waiter([&] {
        while (!stopped) {
            if (signals.Wait()) {
                server.Stop();
                return;
            }
        }
    });
    server.Run();
    stopped = true;
    waiter.join();
    return 0;
}

}  // namespace LxTool

const char* lxgenicam_serve_version() {
    return LX_TOOL_VERSION;
}

int lxgenicam_serve(LxTool::Session& session, const std::vector<std::string>& args) {
    return LxTool::Serve(session, args);
}
