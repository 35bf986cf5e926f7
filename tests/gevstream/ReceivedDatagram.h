#pragma once

// A datagram put into a receiver's message as recvmmsg puts it: its bytes scattered over the
// message's buffers in order (cut where they end, with MSG_TRUNC), its length and its source.
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace GevStreamTest {

inline void Receive(mmsghdr& received, const uint8_t* datagram, size_t length, uint32_t address,
                    uint16_t port) {
    msghdr& message = received.msg_hdr;
    size_t copied = 0;
    for (size_t part = 0; part < message.msg_iovlen && copied < length; ++part) {
        const size_t piece = std::min(message.msg_iov[part].iov_len, length - copied);
        std::memcpy(message.msg_iov[part].iov_base, datagram + copied, piece);
        copied += piece;
    }
    received.msg_len = static_cast<unsigned>(copied);
    message.msg_flags = copied < length ? MSG_TRUNC : 0;
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(address);
    source.sin_port = htons(port);
    std::memcpy(message.msg_name, &source, std::min<size_t>(sizeof source, message.msg_namelen));
    message.msg_namelen = sizeof source;
}

}  // namespace GevStreamTest
