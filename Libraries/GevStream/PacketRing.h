#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "StreamSocket.h"

struct tpacket_block_desc;
struct tpacket3_hdr;

namespace LxGevStreamLib {

// A stream's datagrams taken from the system's memory-mapped ring of a packet socket instead of
// from its UDP socket: no call per batch, the system hands blocks of packets over at once. The
// packet socket takes only IPv4 UDP datagrams from the camera to the stream's port, on the
// interface towards the camera; opening one takes CAP_NET_RAW. Addresses and ports in host order.
class PacketRing {
public:
    PacketRing() = default;
    ~PacketRing();
    PacketRing(const PacketRing&) = delete;
    PacketRing& operator=(const PacketRing&) = delete;

    // The ring of about ringBytes for the datagrams from camera (and from its sourcePort, unless
    // 0) to the local address and port.
    bool Open(uint32_t localAddress, uint16_t localPort, uint32_t camera, uint16_t sourcePort, int ringBytes,
              std::string& error);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // From now on the system keeps datagrams from anywhere but this address and port out.
    bool RestrictTo(uint32_t address, uint16_t port);

    // As StreamSocket's: the datagrams waiting (their UDP payload, from where they came), up to
    // count, without waiting.
    int ReceiveBatch(struct mmsghdr* messages, unsigned count);
    StreamSocket::Wait WaitReadable(int timeoutMilliseconds, int wakeDescriptor);

private:
    bool AttachFilter();
    tpacket_block_desc* Block(size_t index) const;
    bool BlockReady() const;
    void ReleaseBlock();

    int m_fd = -1;
    uint8_t* m_map = nullptr;
    size_t m_blockSize = 0, m_blockCount = 0;
    uint32_t m_localAddress = 0, m_camera = 0;
    uint16_t m_localPort = 0, m_sourcePort = 0;
    // Where reading stands: the block, the next of its packets and how many are left.
    size_t m_block = 0;
    const uint8_t* m_next = nullptr;
    uint32_t m_left = 0;
};

}  // namespace LxGevStreamLib
