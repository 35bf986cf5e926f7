#pragma once

// A UDP relay on the loopback that stands between an application and a device as a poor network
// would: it drops, delays and duplicates datagrams in either direction, by a random generator with
// a fixed seed, so that a run can be had again. Each application endpoint gets a socket of its own
// towards the device, which then tells the applications apart as it would on a real network.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <queue>
#include <random>
#include <thread>
#include <vector>

namespace GevTest {

// What happens to the datagrams of one direction.
struct LinkDirection {
    double drop = 0;       // probability that a datagram is lost
    double duplicate = 0;  // probability that it arrives twice
    int delayMs = 0;       // before it arrives
    int jitterMs = 0;      // up to this much more, so that datagrams may overtake each other
};

struct LinkLoss {
    LinkDirection toDevice;
    LinkDirection toHost;
    uint32_t seed = 1;

    // The same in both directions.
    static LinkLoss Both(double drop, int delayMs = 0, double duplicate = 0, int jitterMs = 0,
                         uint32_t seed = 1) {
        LinkLoss loss;
        loss.toDevice = LinkDirection{drop, duplicate, delayMs, jitterMs};
        loss.toHost = loss.toDevice;
        loss.seed = seed;
        return loss;
    }
};

class LossyRelay {
public:
    struct Counts {
        size_t forwarded = 0;  // datagrams sent on, copies included
        size_t dropped = 0;
        size_t duplicated = 0;
    };

    // Listens on listenAddress:listenPort (0: a free port) and relays to the device; addresses in
    // host order.
    LossyRelay(uint32_t deviceAddress, uint16_t devicePort, const LinkLoss& loss,
               uint32_t listenAddress = INADDR_LOOPBACK, uint16_t listenPort = 0)
        : m_loss(loss), m_random(loss.seed) {
        m_device = Address(deviceAddress, devicePort);
        m_listen = Bound(listenAddress, listenPort);
        if (m_listen < 0)
            return;
        sockaddr_in local{};
        socklen_t length = sizeof local;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&local), &length);
        m_port = ntohs(local.sin_port);
        m_thread = std::thread([this] { Loop(); });
    }

    ~LossyRelay() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
        for (const auto& peer : m_peers)
            ::close(peer.second.socket);
    }

    LossyRelay(const LossyRelay&) = delete;
    LossyRelay& operator=(const LossyRelay&) = delete;

    bool IsOpen() const { return m_port != 0; }
    uint16_t Port() const { return m_port; }

    void SetLoss(const LinkLoss& loss) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_loss = loss;
    }
    Counts GetCounts() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_counts;
    }

private:
    using Clock = std::chrono::steady_clock;

    struct Datagram {
        Clock::time_point due;
        uint64_t order;  // among datagrams due at once, the first taken first
        int socket;
        sockaddr_in to;
        std::vector<uint8_t> bytes;
        bool operator>(const Datagram& other) const {
            return due != other.due ? due > other.due : order > other.order;
        }
    };
    struct Peer {
        sockaddr_in host;
        int socket;  // towards the device, for this host endpoint only
    };

    static sockaddr_in Address(uint32_t address, uint16_t port) {
        sockaddr_in socketAddress{};
        socketAddress.sin_family = AF_INET;
        socketAddress.sin_addr.s_addr = htonl(address);
        socketAddress.sin_port = htons(port);
        return socketAddress;
    }

    static int Bound(uint32_t address, uint16_t port) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const sockaddr_in local = Address(address, port);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0)
            return fd;
        if (fd >= 0)
            ::close(fd);
        return -1;
    }

    static uint64_t Key(const sockaddr_in& address) {
        return static_cast<uint64_t>(ntohl(address.sin_addr.s_addr)) << 16 | ntohs(address.sin_port);
    }

    // Decides the fate of one datagram and queues what arrives of it.
    void Pass(int socket, const sockaddr_in& to, const uint8_t* data, size_t size, bool toDevice) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const LinkDirection& link = toDevice ? m_loss.toDevice : m_loss.toHost;
        std::uniform_real_distribution<double> chance(0, 1);
        if (chance(m_random) < link.drop) {
            ++m_counts.dropped;
            return;
        }
        const int copies = chance(m_random) < link.duplicate ? 2 : 1;
        m_counts.duplicated += copies - 1;
        for (int copy = 0; copy < copies; ++copy) {
            int delay = link.delayMs;
            if (link.jitterMs > 0)
                delay += std::uniform_int_distribution<int>(0, link.jitterMs)(m_random);
            m_queue.push(Datagram{Clock::now() + std::chrono::milliseconds(delay), m_order++, socket, to,
                                  std::vector<uint8_t>(data, data + size)});
        }
    }

    // Sends what is due; the milliseconds until the next datagram is (at most 20).
    int SendDue() {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Clock::time_point now = Clock::now();
        while (!m_queue.empty() && m_queue.top().due <= now) {
            const Datagram& datagram = m_queue.top();
            ::sendto(datagram.socket, datagram.bytes.data(), datagram.bytes.size(), 0,
                     reinterpret_cast<const sockaddr*>(&datagram.to), sizeof datagram.to);
            ++m_counts.forwarded;
            m_queue.pop();
        }
        if (m_queue.empty())
            return 20;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_queue.top().due - now).count();
        return static_cast<int>(std::min<long long>(std::max<long long>(left, 0), 20));
    }

    void Loop() {
        std::vector<uint8_t> buffer(65536);
        while (!m_stop) {
            std::vector<pollfd> waiting{{m_listen, POLLIN, 0}};
            std::vector<const Peer*> peers;
            for (const auto& peer : m_peers) {
                waiting.push_back({peer.second.socket, POLLIN, 0});
                peers.push_back(&peer.second);
            }
            if (::poll(waiting.data(), waiting.size(), SendDue()) <= 0)
                continue;
            for (size_t i = 0; i < waiting.size(); ++i) {
                if (!(waiting[i].revents & POLLIN))
                    continue;
                sockaddr_in from{};
                socklen_t length = sizeof from;
                const ssize_t received = ::recvfrom(waiting[i].fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                                    reinterpret_cast<sockaddr*>(&from), &length);
                if (received < 0)
                    continue;
                if (i == 0) {
                    auto found = m_peers.find(Key(from));
                    if (found == m_peers.end()) {
                        const int socket = Bound(INADDR_ANY, 0);
                        if (socket < 0)
                            continue;
                        found = m_peers.emplace(Key(from), Peer{from, socket}).first;
                    }
                    Pass(found->second.socket, m_device, buffer.data(), static_cast<size_t>(received), true);
                } else {
                    Pass(m_listen, peers[i - 1]->host, buffer.data(), static_cast<size_t>(received), false);
                }
            }
        }
    }

    sockaddr_in m_device{};
    int m_listen = -1;
    uint16_t m_port = 0;
    std::map<uint64_t, Peer> m_peers;  // by host endpoint; the relay's thread only
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;  // the loss, the generator, the queue and the counts
    LinkLoss m_loss;
    std::mt19937 m_random;
    std::priority_queue<Datagram, std::vector<Datagram>, std::greater<Datagram>> m_queue;
    uint64_t m_order = 0;
    Counts m_counts;
};

}  // namespace GevTest
