#include "StreamSocket.h"

#include <linux/filter.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace LxGevStreamLib {

namespace {
sockaddr_in SocketAddress(uint32_t address, uint16_t port) {
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_addr.s_addr = htonl(address);
    socketAddress.sin_port = htons(port);
    return socketAddress;
}

}  // namespace

std::string SystemError(const std::string& what) {
    return what + ": " + std::system_category().message(errno);
}

StreamSocket::~StreamSocket() {
    Close();
}

bool StreamSocket::Fail(const char* what) {
    m_error = SystemError(what);
    return false;
}

bool StreamSocket::Open(uint32_t localAddress, int receiveBufferBytes) {
    Close();
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return Fail("Cannot create the stream's socket");
    // As root the buffer may pass the system's limit; otherwise the limit is what we get.
    if (receiveBufferBytes > 0 &&
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &receiveBufferBytes, sizeof receiveBufferBytes) != 0)
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
    const sockaddr_in local = SocketAddress(localAddress, 0);
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        Fail("Cannot bind the stream's socket");
        Close();
        return false;
    }
    return true;
}

void StreamSocket::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

uint16_t StreamSocket::LocalPort() const {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

int StreamSocket::ReceiveBufferBytes() const {
    int bytes = 0;
    socklen_t length = sizeof bytes;
    if (m_fd < 0 || ::getsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &bytes, &length) != 0)
        return 0;
    return bytes;
}

bool StreamSocket::RestrictTo(uint32_t address, uint16_t port) {
    const sockaddr_in remote = SocketAddress(address, port);
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0)
        return Fail("Cannot restrict the stream to its source");
    return true;
}

bool StreamSocket::DiscardAll() {
    sock_filter nothing = BPF_STMT(BPF_RET | BPF_K, 0);
    const sock_fprog filter{1, &nothing};
    if (::setsockopt(m_fd, SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter) != 0)
        return Fail("Cannot make the stream's socket discard what comes");
    return true;
}

bool StreamSocket::SendTo(uint32_t address, uint16_t port, const void* data, size_t size) {
    const sockaddr_in destination = SocketAddress(address, port);
    for (;;) {
        const ssize_t sent = ::sendto(m_fd, data, size, MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
        if (sent == static_cast<ssize_t>(size))
            return true;
        if (sent < 0 && errno == EINTR)
            continue;
        return Fail("Cannot send on the stream's socket");
    }
}

int StreamSocket::ReceiveBatch(struct mmsghdr* messages, unsigned count) {
    for (;;) {
        const int received = ::recvmmsg(m_fd, messages, count, MSG_DONTWAIT, nullptr);
        if (received >= 0)
            return received;
        // An ICMP error of an earlier resend request says nothing about the stream.
        if (errno == EINTR || errno == ECONNREFUSED)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        Fail("Cannot receive the stream");
        return -1;
    }
}

StreamSocket::Wait StreamSocket::WaitFor(int descriptor, int timeoutMilliseconds, int wakeDescriptor) {
    pollfd waiting[2] = {{descriptor, POLLIN, 0}, {wakeDescriptor, POLLIN, 0}};
    const int ready =
        ::poll(waiting, wakeDescriptor >= 0 ? 2 : 1, timeoutMilliseconds < 0 ? 0 : timeoutMilliseconds);
    if (ready == 0 || (ready < 0 && errno == EINTR))
        return Wait::TimedOut;
    if (ready < 0)
        return Wait::Failed;
    if (wakeDescriptor >= 0 && (waiting[1].revents & POLLIN))
        return Wait::Woken;
    return Wait::Readable;
}

StreamSocket::Wait StreamSocket::WaitReadable(int timeoutMilliseconds, int wakeDescriptor) {
    const Wait wait = WaitFor(m_fd, timeoutMilliseconds, wakeDescriptor);
    if (wait == Wait::Failed)
        Fail("Cannot wait for the stream");
    return wait;
}

StreamSocket::Wait StreamSocket::ReceiveOne(void* buffer, size_t capacity, int timeoutMilliseconds,
                                            uint32_t& address, uint16_t& port, size_t& size) {
    const Wait wait = WaitReadable(timeoutMilliseconds, -1);
    if (wait != Wait::Readable)
        return wait;
    sockaddr_in source{};
    socklen_t length = sizeof source;
    const ssize_t received =
        ::recvfrom(m_fd, buffer, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&source), &length);
    if (received < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNREFUSED
                   ? Wait::TimedOut
                   : Wait::Failed;
    address = ntohl(source.sin_addr.s_addr);
    port = ntohs(source.sin_port);
    size = static_cast<size_t>(received);
    return Wait::Readable;
}

bool StreamSocket::Route(uint32_t remote, uint32_t& localAddress, uint32_t& pathMtu, std::string& error) {
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        error = SystemError("Cannot create a socket");
        return false;
    }
    // Connecting a UDP socket sends nothing: it only asks the routing table.
    const sockaddr_in destination = SocketAddress(remote, 9);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    int mtu = 0;
    socklen_t mtuLength = sizeof mtu;
    const bool routed =
        ::connect(probe, reinterpret_cast<const sockaddr*>(&destination), sizeof destination) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&local), &length) == 0;
    if (!routed)
        error = SystemError("No route to the camera");
    else if (::getsockopt(probe, IPPROTO_IP, IP_MTU, &mtu, &mtuLength) != 0)
        mtu = 1500;
    ::close(probe);
    localAddress = ntohl(local.sin_addr.s_addr);
    pathMtu = static_cast<uint32_t>(mtu);
    return routed;
}

}  // namespace LxGevStreamLib
