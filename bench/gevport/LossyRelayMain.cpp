// lossy_relay: the tests' relay as a program, for benchmarks over a poor link.
//   lossy_relay --listen 127.0.0.2:3956 --device 127.0.0.1:3956 [--drop 0.2] [--delay 50]
//               [--jitter 0] [--duplicate 0] [--seed 1]
// drop, delay (milliseconds), jitter and duplicate apply to each direction. Runs until SIGINT or
// SIGTERM, then prints what it forwarded, dropped and duplicated.
#include <arpa/inet.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "LossyRelay.h"

namespace {

volatile sig_atomic_t stopped = 0;

void Stop(int) {
    stopped = 1;
}

bool Endpoint(const std::string& text, uint32_t& address, uint16_t& port) {
    const size_t colon = text.rfind(':');
    in_addr parsed{};
    if (colon == std::string::npos || ::inet_pton(AF_INET, text.substr(0, colon).c_str(), &parsed) != 1)
        return false;
    const long number = std::strtol(text.c_str() + colon + 1, nullptr, 10);
    if (number <= 0 || number > 65535)
        return false;
    address = ntohl(parsed.s_addr);
    port = static_cast<uint16_t>(number);
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: lossy_relay --listen ADDRESS:PORT --device ADDRESS:PORT [--drop P] [--delay MS] "
                 "[--jitter MS] [--duplicate P] [--seed N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t listenAddress = 0, deviceAddress = 0;
    uint16_t listenPort = 0, devicePort = 0;
    double drop = 0, duplicate = 0;
    int delay = 0, jitter = 0;
    unsigned long seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--listen" && Endpoint(value, listenAddress, listenPort))
            continue;
        if (option == "--device" && Endpoint(value, deviceAddress, devicePort))
            continue;
        if (option == "--drop")
            drop = std::atof(value.c_str());
        else if (option == "--delay")
            delay = std::atoi(value.c_str());
        else if (option == "--jitter")
            jitter = std::atoi(value.c_str());
        else if (option == "--duplicate")
            duplicate = std::atof(value.c_str());
        else if (option == "--seed")
            seed = std::strtoul(value.c_str(), nullptr, 10);
        else
            return Usage();
    }
    if (argc % 2 == 0 || !listenPort || !devicePort)
        return Usage();
    GevTest::LossyRelay relay(
        deviceAddress, devicePort,
        GevTest::LinkLoss::Both(drop, delay, duplicate, jitter, static_cast<uint32_t>(seed)), listenAddress,
        listenPort);
    if (!relay.IsOpen()) {
        std::fprintf(stderr, "lossy_relay: cannot listen there: %s\n", std::strerror(errno));
        return 1;
    }
    ::signal(SIGINT, Stop);
    ::signal(SIGTERM, Stop);
    while (!stopped)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const GevTest::LossyRelay::Counts counts = relay.GetCounts();
    std::fprintf(stderr, "lossy_relay: %zu forwarded, %zu dropped, %zu duplicated\n", counts.forwarded,
                 counts.dropped, counts.duplicated);
    return 0;
}
