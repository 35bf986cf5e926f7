#include "UdpSocket.h"

#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace LxGevPortLib {

namespace {
sockaddr_in SocketAddress(uint32_t address, uint16_t port) {
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_addr.s_addr = htonl(address);
    socketAddress.sin_port = htons(port);
    return socketAddress;
}
}  // namespace

UdpSocket::~UdpSocket() {
    Close();
}

bool UdpSocket::Fail(const char* what) {
    m_error = std::string(what) + ": " + std::system_category().message(errno);
    return false;
}

bool UdpSocket::Open(uint32_t localAddress, uint16_t localPort) {
    Close();
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return Fail("Cannot create a UDP socket");
    const sockaddr_in local = SocketAddress(localAddress, localPort);
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        Fail("Cannot bind the UDP socket");
        Close();
        return false;
    }
    return true;
}

void UdpSocket::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_packetInfo = false;
}

bool UdpSocket::EnableBroadcast() {
    const int yes = 1;
    if (::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes) != 0)
        return Fail("Cannot enable broadcasts");
    if (::setsockopt(m_fd, IPPROTO_IP, IP_PKTINFO, &yes, sizeof yes) != 0)
        return Fail("Cannot ask for packet information");
    m_packetInfo = true;
    return true;
}

uint16_t UdpSocket::LocalPort() const {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

bool UdpSocket::SendTo(uint32_t address, uint16_t port, const void* data, size_t size,
                       unsigned interfaceIndex) {
    sockaddr_in destination = SocketAddress(address, port);
    iovec part{const_cast<void*>(data), size};
    msghdr message{};
    message.msg_name = &destination;
    message.msg_namelen = sizeof destination;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    if (interfaceIndex != 0) {
        // The interface of a limited broadcast is not chosen by the routing table: name it.
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = IPPROTO_IP;
        header->cmsg_type = IP_PKTINFO;
        header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_ifindex = static_cast<int>(interfaceIndex);
        std::memcpy(CMSG_DATA(header), &info, sizeof info);
    }
    for (;;) {
        const ssize_t sent = ::sendmsg(m_fd, &message, MSG_NOSIGNAL);
        if (sent == static_cast<ssize_t>(size))
            return true;
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent >= 0)
            errno = EMSGSIZE;
        return Fail("Cannot send");
    }
}

UdpSocket::Wait UdpSocket::Receive(void* buffer, size_t capacity, int timeoutMilliseconds,
                                   Datagram& datagram) {
    pollfd waiting{m_fd, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, timeoutMilliseconds < 0 ? 0 : timeoutMilliseconds);
    if (ready == 0 || (ready < 0 && errno == EINTR))
        return Wait::TimedOut;
    if (ready < 0) {
        Fail("Cannot wait for an answer");
        return Wait::Failed;
    }
    sockaddr_in source{};
    iovec part{buffer, capacity};
    msghdr message{};
    message.msg_name = &source;
    message.msg_namelen = sizeof source;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    if (m_packetInfo) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
    }
    const ssize_t received = ::recvmsg(m_fd, &message, MSG_DONTWAIT);
    if (received < 0) {
        // Nothing after all, or an ICMP error of an earlier datagram: as good as no answer yet.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNREFUSED)
            return Wait::TimedOut;
        Fail("Cannot receive");
        return Wait::Failed;
    }
    datagram = Datagram();
    datagram.size = static_cast<size_t>(received);
    datagram.truncated = (message.msg_flags & MSG_TRUNC) != 0;
    datagram.address = ntohl(source.sin_addr.s_addr);
    datagram.port = ntohs(source.sin_port);
    if (m_packetInfo)
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header))
            if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(header), sizeof info);
                datagram.interfaceIndex = static_cast<unsigned>(info.ipi_ifindex);
            }
    return Wait::Received;
}

uint32_t UdpSocket::RouteMtu(uint32_t address) {
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return 0;
    // Connecting a UDP socket only looks the route up.
    const sockaddr_in destination = SocketAddress(address, 9);
    int mtu = 0;
    socklen_t length = sizeof mtu;
    const bool known =
        ::connect(probe, reinterpret_cast<const sockaddr*>(&destination), sizeof destination) == 0 &&
        ::getsockopt(probe, IPPROTO_IP, IP_MTU, &mtu, &length) == 0 && mtu > 0;
    ::close(probe);
    return known ? static_cast<uint32_t>(mtu) : 0;
}

}  // namespace LxGevPortLib
