// Frames per second and CPU time per frame of the stream receiver, with one process receiving
// from N scripted cameras (in a child process, so that their sending is not counted), or from
// the camera at an address (Aravis's fake camera). Prints one line of key=value figures.
//
//   gevstream_bench [--streams N] [--seconds S] [--gbps R] [--packet-size P] [--size WxH]
//   gevstream_bench --camera 127.0.0.1 [--seconds S] [--packet-size P] [--frame-rate F]
// Either with [--receive-path auto|socket|ring] (auto by default).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LxGenICam.h"
#include "LxGev.h"
#include "LxGevStream.h"
#include "ScriptedCamera.h"

namespace {

struct Arguments {
    int streams = 1;
    double seconds = 3;
    double gbps = 0;  // per stream; 0: as fast as the senders go
    uint32_t packetSize = 0;
    uint32_t width = 512, height = 512;
    std::string camera;  // an address instead of scripted cameras
    double frameRate = 0;
    LxGevStreamOptions::ReceivePath path = LxGevStreamOptions::ReceivePath::Auto;
};

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The child: scripted cameras, their control ports written to the pipe, until the pipe closes.
[[noreturn]] void Serve(const Arguments& arguments, int toParent, int fromParent) {
    std::vector<std::unique_ptr<GevTest::ScriptedCamera>> cameras;
    GevTest::ScriptedCamera::Setup setup;
    setup.width = arguments.width;
    setup.height = arguments.height;
    setup.frames = 0xFFFFFFFF;
    setup.packetSize = 1400;
    const double frameBits = 8.0 * arguments.width * arguments.height;
    setup.frameGapUs = arguments.gbps > 0 ? static_cast<uint32_t>(frameBits / (arguments.gbps * 1e3)) : 0;
    for (int i = 0; i < arguments.streams; ++i) {
        cameras.emplace_back(new GevTest::ScriptedCamera(setup));
        const uint16_t port = cameras.back()->peer.Port();
        if (::write(toParent, &port, sizeof port) != sizeof port)
            std::_Exit(1);
    }
    char byte;
    while (::read(fromParent, &byte, 1) > 0) {
    }
    cameras.clear();
    std::_Exit(0);
}

// Through the node map: cameras such as the fake one keep the feature out of every category, and
// so out of the parameter array.
void SetFrameRate(LxGevDevice& device, double rate) {
    try {
        if (auto* feature =
                dynamic_cast<GenApi::IFloat*>(device.GetNodeMap()->_GetNode("AcquisitionFrameRate")))
            feature->SetValue(rate);
    } catch (const GenICam::GenericException& e) {
        std::fprintf(stderr, "AcquisitionFrameRate: %s\n", e.GetDescription());
    }
}

struct Receiver {
    LxGevDevice device;
    LxGevStream stream;
    std::thread consumer;
    std::atomic<uint64_t> frames{0};
};

int Run(const Arguments& arguments) {
    std::vector<uint16_t> ports;
    pid_t child = -1;
    int toChild = -1;
    if (arguments.camera.empty()) {
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0)
            return 1;
        child = ::fork();
        if (child == 0) {
            ::close(up[0]);
            ::close(down[1]);
            Serve(arguments, up[1], down[0]);
        }
        ::close(up[1]);
        ::close(down[0]);
        toChild = down[1];
        for (int i = 0; i < arguments.streams; ++i) {
            uint16_t port = 0;
            if (::read(up[0], &port, sizeof port) != sizeof port)
                return 1;
            ports.push_back(port);
        }
        ::close(up[0]);
    } else {
        ports.push_back(3956);
    }

    std::vector<std::unique_ptr<Receiver>> receivers;
    LxGevStreamOptions options;
    options.packetSize = arguments.packetSize;
    options.bufferCount = 16;
    options.receivePath = arguments.path;
    std::atomic<bool> stop{false};
    for (uint16_t port : ports) {
        receivers.emplace_back(new Receiver);
        Receiver& receiver = *receivers.back();
        LxGevPortOptions portOptions;
        portOptions.devicePort = port;
        const std::string address = arguments.camera.empty() ? "127.0.0.1" : arguments.camera;
        LxResult result = receiver.device.Open(address.c_str(), LxGevAccess::Control, portOptions);
        if (result.IsOK() && arguments.frameRate > 0)
            SetFrameRate(receiver.device, arguments.frameRate);
        if (result.IsOK())
            result = receiver.stream.Open(receiver.device, options);
        if (result.IsOK())
            result = receiver.stream.Start();
        if (!result.IsOK()) {
            std::fprintf(stderr, "%s\n", result.GetDescription().GetAscii());
            return 1;
        }
        receiver.consumer = std::thread([&receiver, &stop] {
            std::shared_ptr<LxFrame> frame;
            while (!stop)
                if (receiver.stream.Grab(frame, 200).IsOK()) {
                    ++receiver.frames;
                    frame.reset();
                }
        });
    }

    auto totals = [&] {
        LxGevStreamStatistics sum;
        for (const auto& receiver : receivers) {
            const LxGevStreamStatistics s = receiver->stream.GetStatistics();
            sum.framesComplete += s.framesComplete;
            sum.framesIncomplete += s.framesIncomplete;
            sum.framesLost += s.framesLost;
            sum.framesDropped += s.framesDropped;
            sum.packetsReceived += s.packetsReceived;
            sum.bytes += s.bytes;
        }
        return sum;
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // past the start
    const LxGevStreamStatistics before = totals();
    const double cpuBefore = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(arguments.seconds));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuBefore;
    const LxGevStreamStatistics after = totals();
    const bool ring = receivers.front()->stream.GetReceivePath() == LxGevStreamOptions::ReceivePath::Ring;
    stop = true;
    for (auto& receiver : receivers) {
        receiver->consumer.join();
        receiver->stream.Close();
    }
    const uint32_t packetSize = receivers.front()->stream.GetPacketSize();
    receivers.clear();
    if (toChild >= 0) {
        ::close(toChild);
        ::waitpid(child, nullptr, 0);
    }

    const double frames = static_cast<double>(after.framesComplete + after.framesIncomplete -
                                              before.framesComplete - before.framesIncomplete);
    std::printf(
        "streams=%d path=%s packet_size=%u fps=%.1f mib_s=%.1f cpu_ms_per_frame=%.4f cpu_percent=%.1f "
        "complete=%llu incomplete=%llu lost=%llu dropped=%llu\n",
        arguments.streams, ring ? "ring" : "socket", packetSize, frames / elapsed,
        static_cast<double>(after.bytes - before.bytes) / elapsed / 1048576.0,
        frames > 0 ? 1000.0 * cpu / frames : 0.0, 100.0 * cpu / elapsed,
        static_cast<unsigned long long>(after.framesComplete - before.framesComplete),
        static_cast<unsigned long long>(after.framesIncomplete - before.framesIncomplete),
        static_cast<unsigned long long>(after.framesLost - before.framesLost),
        static_cast<unsigned long long>(after.framesDropped - before.framesDropped));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--streams")
            arguments.streams = std::atoi(value.c_str());
        else if (name == "--seconds")
            arguments.seconds = std::atof(value.c_str());
        else if (name == "--gbps")
            arguments.gbps = std::atof(value.c_str());
        else if (name == "--packet-size")
            arguments.packetSize = static_cast<uint32_t>(std::atoi(value.c_str()));
        else if (name == "--size")
            std::sscanf(value.c_str(), "%ux%u", &arguments.width, &arguments.height);
        else if (name == "--camera")
            arguments.camera = value;
        else if (name == "--frame-rate")
            arguments.frameRate = std::atof(value.c_str());
        else if (name == "--receive-path" && (value == "auto" || value == "socket" || value == "ring"))
            arguments.path = value == "ring"     ? LxGevStreamOptions::ReceivePath::Ring
                             : value == "socket" ? LxGevStreamOptions::ReceivePath::Socket
                                                 : LxGevStreamOptions::ReceivePath::Auto;
        else {
            std::fprintf(stderr, "unknown option %s\n", name.c_str());
            return 2;
        }
    }
    return Run(arguments);
}
