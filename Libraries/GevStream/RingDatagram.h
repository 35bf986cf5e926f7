#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

namespace LxGevStreamLib {

// A UDP datagram inside an IPv4 packet as a packet socket hands it over (from the IP header on);
// addresses and ports in host order.
struct UdpDatagram {
    uint32_t sourceAddress = 0, destinationAddress = 0;
    uint16_t sourcePort = 0, destinationPort = 0;
    const uint8_t* payload = nullptr;
    size_t size = 0;
};

// False for what the system's UDP layer would not hand to a socket as it is: no IPv4, no UDP, a
// fragment, or shorter than its headers say.
bool ParseUdpDatagram(const uint8_t* packet, size_t size, UdpDatagram& datagram);

// Puts a datagram into a message as recvmmsg does: its bytes over the message's buffers in order
// (cut where they end, with MSG_TRUNC), its length and its source.
void ScatterDatagram(mmsghdr& received, const uint8_t* datagram, size_t size, uint32_t address,
                     uint16_t port);

// One packet of a packet socket's ring into a message when it is a UDP datagram to that port:
// false when it is not (it is then skipped).
bool TakeRingPacket(const uint8_t* packet, size_t size, uint16_t localPort, mmsghdr& received);

}  // namespace LxGevStreamLib
