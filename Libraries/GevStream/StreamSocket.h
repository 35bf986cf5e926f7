#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace LxGevStreamLib {

// The UDP socket a stream arrives on; addresses and ports in host order. Failures leave their
// reason in Error().
// "what: the system's text for errno", for the messages of the stream's sockets.
std::string SystemError(const std::string& what);

class StreamSocket {
public:
    StreamSocket() = default;
    ~StreamSocket();
    StreamSocket(const StreamSocket&) = delete;
    StreamSocket& operator=(const StreamSocket&) = delete;

    // Binds to the local address on a port of the system's choice and asks for a receive buffer
    // of that many bytes (as root beyond the system's limit).
    bool Open(uint32_t localAddress, int receiveBufferBytes);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    uint16_t LocalPort() const;
    // The receive buffer the system granted, in bytes.
    int ReceiveBufferBytes() const;

    // From now on the system drops datagrams from anywhere but this address and port.
    bool RestrictTo(uint32_t address, uint16_t port);
    // From now on the system drops every datagram that comes; the socket keeps its port and sends.
    bool DiscardAll();
    bool SendTo(uint32_t address, uint16_t port, const void* data, size_t size);

    // Takes the datagrams waiting, up to count, without waiting: how many (0 when none), -1 on error.
    int ReceiveBatch(struct mmsghdr* messages, unsigned count);

    enum class Wait { Readable, Woken, TimedOut, Failed };
    // Waits until a datagram waits, or wakeDescriptor (when not -1) becomes readable.
    Wait WaitReadable(int timeoutMilliseconds, int wakeDescriptor);
    // Waits until descriptor, or wakeDescriptor (when not -1), becomes readable (or has an error).
    static Wait WaitFor(int descriptor, int timeoutMilliseconds, int wakeDescriptor);
    // One datagram, with where it came from, within the time-out.
    Wait ReceiveOne(void* buffer, size_t capacity, int timeoutMilliseconds, uint32_t& address, uint16_t& port,
                    size_t& size);

    // The local address the system sends from towards remote, and the path's MTU; false when
    // there is no route.
    static bool Route(uint32_t remote, uint32_t& localAddress, uint32_t& pathMtu, std::string& error);

    const std::string& Error() const { return m_error; }

private:
    bool Fail(const char* what);

    int m_fd = -1;
    std::string m_error;
};

}  // namespace LxGevStreamLib
