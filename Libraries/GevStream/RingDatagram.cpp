#include "RingDatagram.h"

#include <netinet/in.h>

#include <algorithm>
#include <cstring>

#include "Gvsp.h"

namespace LxGevStreamLib {

namespace {
constexpr size_t kIpHeader = 20, kUdpHeader = 8;
constexpr uint8_t kUdp = 17;
constexpr uint16_t kFragmentBits = 0x3FFF;  // more fragments, and the fragment's offset

using Gvsp::GetU16;
using Gvsp::GetU32;
}  // namespace

bool ParseUdpDatagram(const uint8_t* packet, size_t size, UdpDatagram& datagram) {
    if (size < kIpHeader || (packet[0] >> 4) != 4)
        return false;
    const size_t ipHeader = static_cast<size_t>(packet[0] & 0x0F) * 4;
    // The total length, not what was captured: a link may pad short packets.
    const size_t total = GetU16(packet + 2);
    if (ipHeader < kIpHeader || total > size || total < ipHeader + kUdpHeader || packet[9] != kUdp ||
        (GetU16(packet + 6) & kFragmentBits))
        return false;
    const uint8_t* udp = packet + ipHeader;
    const size_t udpLength = GetU16(udp + 4);
    if (udpLength < kUdpHeader || udpLength > total - ipHeader)
        return false;
    datagram.sourceAddress = GetU32(packet + 12);
    datagram.destinationAddress = GetU32(packet + 16);
    datagram.sourcePort = GetU16(udp);
    datagram.destinationPort = GetU16(udp + 2);
    datagram.payload = udp + kUdpHeader;
    datagram.size = udpLength - kUdpHeader;
    return true;
}

void ScatterDatagram(mmsghdr& received, const uint8_t* datagram, size_t size, uint32_t address,
                     uint16_t port) {
    msghdr& message = received.msg_hdr;
    size_t copied = 0;
    for (size_t part = 0; part < message.msg_iovlen && copied < size; ++part) {
        const size_t piece = std::min(message.msg_iov[part].iov_len, size - copied);
        std::memcpy(message.msg_iov[part].iov_base, datagram + copied, piece);
        copied += piece;
    }
    received.msg_len = static_cast<unsigned>(copied);
    message.msg_flags = copied < size ? MSG_TRUNC : 0;
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(address);
    source.sin_port = htons(port);
    std::memcpy(message.msg_name, &source, std::min<size_t>(sizeof source, message.msg_namelen));
    message.msg_namelen = sizeof source;
}

bool TakeRingPacket(const uint8_t* packet, size_t size, uint16_t localPort, mmsghdr& received) {
    UdpDatagram datagram;
    if (!ParseUdpDatagram(packet, size, datagram) || datagram.destinationPort != localPort)
        return false;
    ScatterDatagram(received, datagram.payload, datagram.size, datagram.sourceAddress, datagram.sourcePort);
    return true;
}

}  // namespace LxGevStreamLib
