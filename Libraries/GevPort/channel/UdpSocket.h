#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace LxGevPortLib {

// An IPv4 UDP socket; addresses and ports in host order. Failures leave their reason in Error().
class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Creates the socket and binds it to the local address and port (0: any).
    bool Open(uint32_t localAddress = 0, uint16_t localPort = 0);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // Lets the socket send to broadcast addresses and tells on which interface answers came in.
    bool EnableBroadcast();
    uint16_t LocalPort() const;

    // Sends one datagram; a non-zero interface index sends it out of that interface.
    bool SendTo(uint32_t address, uint16_t port, const void* data, size_t size, unsigned interfaceIndex = 0);

    struct Datagram {
        size_t size = 0;
        bool truncated = false;  // longer than the buffer
        uint32_t address = 0;
        uint16_t port = 0;
        unsigned interfaceIndex = 0;  // 0 unless broadcasting was enabled
    };
    enum class Wait { Received, TimedOut, Failed };
    // Waits up to timeoutMilliseconds for one datagram.
    Wait Receive(void* buffer, size_t capacity, int timeoutMilliseconds, Datagram& datagram);

    const std::string& Error() const { return m_error; }

    // The MTU of the route to the address (asking the routing table sends nothing); 0 when there
    // is no route.
    static uint32_t RouteMtu(uint32_t address);

private:
    bool Fail(const char* what);

    int m_fd = -1;
    bool m_packetInfo = false;
    std::string m_error;
};

}  // namespace LxGevPortLib
