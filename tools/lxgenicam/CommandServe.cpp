// lxgenicam serve: the device's features in a web browser.
#include <pthread.h>
#include <signal.h>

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

namespace LxTool {
namespace {

// Blocks SIGINT and SIGTERM in the threads started from now on, so that one waiter takes them;
// the signal mask is given back at the end.
class StopSignals {
public:
    StopSignals() {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGINT);
        sigaddset(&m_set, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &m_set, &m_previous);
        // A client gone mid-answer is an error of that answer, not the end of the server.
        m_previousPipe = signal(SIGPIPE, SIG_IGN);
    }
    ~StopSignals() {
        signal(SIGPIPE, m_previousPipe);
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Waits a while for one; true when it came.
    bool Wait() const {
        const timespec wait{0, 200 * 1000 * 1000};
        return sigtimedwait(&m_set, nullptr, &wait) > 0;
    }

private:
    sigset_t m_set;
    sigset_t m_previous;
    void (*m_previousPipe)(int);
};

}  // namespace

int RunServe(Session& session, const std::vector<std::string>& args) {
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
    LxDevice* device = session.OpenDevice();
    if (!device)
        return 1;
    ScratchFolder scratch;
    std::string error;
    if (!scratch.Create(error))
        return Failure(error);
    StopSignals signals;
    EventHub events;
    ServedDevice served(*device, events, scratch.Path());
    FeatureServer server(served, events, scratch.Path());
    if (!server.Bind(address, port, error))
        return Failure("cannot listen on " + address + " port " + std::to_string(port) + ": " + error);
    served.Start();
    std::cout << "Serving on " << server.Url() << std::endl;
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
