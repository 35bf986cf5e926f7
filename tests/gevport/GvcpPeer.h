#pragma once

// A GigE Vision device of the tests' own on 127.0.0.1: a memory of registers behind the control
// protocol, with a script hook for answers a real device would rarely give (pending acknowledges,
// wrong request ids, short datagrams, error statuses, floods of stale acknowledges).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace GevTest {

inline void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<uint8_t>(value);
}
inline void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}
inline uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
inline uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// An acknowledge as a device sends it.
inline std::vector<uint8_t> AckBytes(uint16_t status, uint16_t message, uint16_t ackId,
                                     const std::vector<uint8_t>& payload = {}) {
    std::vector<uint8_t> bytes(8 + payload.size());
    Put16(bytes, 0, status);
    Put16(bytes, 2, message);
    Put16(bytes, 4, static_cast<uint16_t>(payload.size()));
    Put16(bytes, 6, ackId);
    std::copy(payload.begin(), payload.end(), bytes.begin() + 8);
    return bytes;
}

inline std::vector<uint8_t> PendingBytes(uint16_t ackId, uint16_t milliseconds) {
    std::vector<uint8_t> payload(4, 0);
    Put16(payload, 2, milliseconds);
    return AckBytes(0, 0x0089, ackId, payload);
}

class GvcpPeer {
public:
    struct Command {
        uint8_t flags = 0;
        uint16_t message = 0;
        uint16_t requestId = 0;
        std::vector<uint8_t> payload;
        uint16_t sourcePort = 0;
        std::chrono::steady_clock::time_point at;  // when it arrived
    };
    struct Reply {
        std::vector<uint8_t> bytes;
        int delayMs = 0;  // before this datagram
    };
    // Answers one command; the default is Serve.
    using Script = std::function<std::vector<Reply>(const Command&)>;

    static constexpr uint32_t kCapability = 0x0934;
    static constexpr uint32_t kHeartbeat = 0x0938;
    static constexpr uint32_t kConfiguration = 0x0954;
    static constexpr uint32_t kPrivilege = 0x0A00;
    static constexpr uint16_t kOtherApplication = 1;  // a source port no socket of the tests gets

    // On 127.0.0.1, at that port (0: one the system chooses).
    explicit GvcpPeer(size_t memorySize = 0x20000, uint16_t port = 0) : m_memory(memorySize, 0) {
        m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return;
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        SetRegister(kHeartbeat, 3000);
        m_thread = std::thread([this] { Loop(); });
    }

    ~GvcpPeer() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_socket >= 0)
            ::close(m_socket);
    }

    uint16_t Port() const { return m_port; }

    void SetScript(Script script) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_script = std::move(script);
    }

    void SetRegister(uint32_t address, uint32_t value) {
        std::lock_guard<std::mutex> lock(m_mutex);
        Store32(address, value);
    }
    uint32_t Register(uint32_t address) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return Get32(&m_memory[address]);
    }
    void SetBytes(uint32_t address, const void* data, size_t size) {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::memcpy(&m_memory[address], data, size);
    }
    std::vector<uint8_t> Bytes(uint32_t address, size_t size) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::vector<uint8_t>(m_memory.begin() + address, m_memory.begin() + address + size);
    }
    // As a device switched off and on again: no application in control; the memory is kept.
    void Restart() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_controller = 0;
        Store32(kPrivilege, 0);
    }
    // Another application (from a port no test uses) takes control.
    void TakeOver() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_controller = kOtherApplication;
        Store32(kPrivilege, 2);
    }
    // Writes to these registers are refused with a write-protect status, or with the status
    // that some devices give for a protected area although the application holds control.
    void Protect(uint32_t address, uint16_t status = 0x8004) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_protected[address] = status;
    }

    // The largest READMEM the device takes; the standard's 536 bytes unless told.
    void SetMemoryBlockLimit(size_t bytes) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_memoryBlockLimit = bytes;
    }

    std::vector<Command> Received() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    size_t Count(uint16_t message) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t count = 0;
        for (const Command& command : m_received)
            count += command.message == message;
        return count;
    }

    // Returns once every datagram received so far has been answered (scripts may take their time).
    void WaitIdle() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_busy && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    // The answer of the memory device; scripts call it for the ordinary part of their answers.
    std::vector<Reply> Serve(const Command& command) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return {{ServeLocked(command), 0}};
    }

private:
    void Store32(uint32_t address, uint32_t value) { Put32(m_memory, address, value); }
    bool Inside(uint64_t address, uint64_t size) const { return address + size <= m_memory.size(); }

    std::vector<uint8_t> ServeLocked(const Command& command) {
        const uint8_t* p = command.payload.data();
        const size_t size = command.payload.size();
        const uint16_t id = command.requestId;
        const bool writable = m_controller == 0 || m_controller == command.sourcePort;
        switch (command.message) {
            case 0x0080: {  // READREG
                std::vector<uint8_t> values;
                for (size_t at = 0; at + 4 <= size; at += 4) {
                    const uint32_t address = Get32(p + at);
                    if (address % 4 || !Inside(address, 4))
                        return AckBytes(address % 4 ? 0x8005 : 0x8003, 0x0081, id, values);
                    values.insert(values.end(), m_memory.begin() + address, m_memory.begin() + address + 4);
                }
                return AckBytes(0, 0x0081, id, values);
            }
            case 0x0082: {  // WRITEREG
                uint16_t written = 0;
                for (size_t at = 0; at + 8 <= size; at += 8, ++written) {
                    const uint32_t address = Get32(p + at);
                    const uint32_t value = Get32(p + at + 4);
                    uint16_t status = 0;
                    if (address % 4 || !Inside(address, 4))
                        status = address % 4 ? 0x8005 : 0x8003;
                    else if (!writable)
                        status = 0x8006;
                    else if (m_protected.count(address))
                        status = m_protected[address];
                    if (status) {
                        std::vector<uint8_t> index(4, 0);
                        Put16(index, 2, written);
                        return AckBytes(status, 0x0083, id, index);
                    }
                    if (address == kPrivilege)
                        m_controller = value ? command.sourcePort : 0;
                    Store32(address, value);
                }
                std::vector<uint8_t> index(4, 0);
                Put16(index, 2, written);
                return AckBytes(0, 0x0083, id, index);
            }
            case 0x0084: {  // READMEM
                if (size < 8)
                    return AckBytes(0x8002, 0x0085, id);
                const uint32_t address = Get32(p);
                const uint16_t count = Get16(p + 6);
                if (count == 0 || count % 4 || count > m_memoryBlockLimit)
                    return AckBytes(0x8002, 0x0085, id);
                if (address % 4 || !Inside(address, count))
                    return AckBytes(address % 4 ? 0x8005 : 0x8003, 0x0085, id);
                std::vector<uint8_t> data(p, p + 4);
                data.insert(data.end(), m_memory.begin() + address, m_memory.begin() + address + count);
                return AckBytes(0, 0x0085, id, data);
            }
            case 0x0086: {  // WRITEMEM
                if (!(Get32(&m_memory[kCapability]) & 0x2))
                    return AckBytes(0x8001, 0x0087, id);
                const uint32_t address = Get32(p);
                const size_t count = size - 4;
                std::vector<uint8_t> index(4, 0);
                if (size < 8 || count % 4 || count > 536 || address % 4)
                    return AckBytes(0x8002, 0x0087, id, index);
                if (!Inside(address, count))
                    return AckBytes(0x8003, 0x0087, id, index);
                if (!writable)
                    return AckBytes(0x8006, 0x0087, id, index);
                std::memcpy(&m_memory[address], p + 4, count);
                Put16(index, 2, static_cast<uint16_t>(count));
                return AckBytes(0, 0x0087, id, index);
            }
            case 0x0002: {  // DISCOVERY: the record mirrors the first bootstrap registers
                std::vector<uint8_t> record(m_memory.begin(), m_memory.begin() + 248);
                return AckBytes(0, 0x0003, id, record);
            }
            default:
                return {};
        }
    }

    void Loop() {
        std::vector<uint8_t> buffer(2048);
        while (!m_stop) {
            pollfd waiting{m_socket, POLLIN, 0};
            m_busy = false;
            if (::poll(&waiting, 1, 20) <= 0)
                continue;
            m_busy = true;
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t received = ::recvfrom(m_socket, buffer.data(), buffer.size(), 0,
                                                reinterpret_cast<sockaddr*>(&from), &length);
            if (received < 8 || buffer[0] != 0x42)
                continue;
            Command command;
            command.flags = buffer[1];
            command.message = Get16(&buffer[2]);
            command.requestId = Get16(&buffer[6]);
            const size_t announced = std::min<size_t>(Get16(&buffer[4]), static_cast<size_t>(received) - 8);
            command.payload.assign(buffer.begin() + 8, buffer.begin() + 8 + static_cast<long>(announced));
            command.sourcePort = ntohs(from.sin_port);
            command.at = std::chrono::steady_clock::now();
            std::vector<Reply> replies;
            Script script;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_received.push_back(command);
                script = m_script;
                if (!script)
                    replies = {{ServeLocked(command), 0}};
            }
            if (script)
                replies = script(command);
            for (const Reply& reply : replies) {
                if (reply.delayMs)
                    std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
                if (!reply.bytes.empty())
                    ::sendto(m_socket, reply.bytes.data(), reply.bytes.size(), 0,
                             reinterpret_cast<sockaddr*>(&from), length);
            }
        }
    }

    int m_socket = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_busy{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<uint8_t> m_memory;
    std::map<uint32_t, uint16_t> m_protected;
    size_t m_memoryBlockLimit = 536;
    uint16_t m_controller = 0;  // source port of the application in control, 0 for none
    std::vector<Command> m_received;
    Script m_script;
};

}  // namespace GevTest
