// What a serial line delivers while the port waits for an acknowledge: any bytes must end in a
// packet, a clear exception or a time-out, with memory bounded by one packet.
//
// Input: byte 0 picks the largest acknowledge accepted, byte 1 how the bytes arrive (chunk size),
// byte 2 the command (bit 7: a write; the rest: its length in words less one); the remaining bytes
// are the line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "GCBase/GCException.h"
#include "GenCPClient.h"
#include "GenCPPacket.h"

using namespace CLProtocol;

namespace {

// Hands out the input in chunks, then reports the line gone so no wait runs to its end.
class FuzzLine : public ByteLine {
public:
    FuzzLine(const uint8_t* data, size_t size, size_t step) : m_data(data), m_size(size), m_step(step) {}
    void Send(const uint8_t*, size_t) override {}
    size_t Receive(uint8_t* buffer, size_t capacity, int) override {
        if (m_at >= m_size)
            throw GenICam::RuntimeException("end of the fuzz input");
        size_t count = std::min({m_step, capacity, m_size - m_at});
        std::copy(m_data + m_at, m_data + m_at + count, buffer);
        m_at += count;
        return count;
    }
    void DiscardInput() override {}

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_step;
    size_t m_at = 0;
};

void CheckParser(const uint8_t* data, size_t size, size_t maxPacket, size_t step) {
    GenCP::AcknowledgeParser parser(maxPacket);
    GenCP::Acknowledge packet;
    for (size_t at = 0; at < size; at += step) {
        parser.Feed(data + at, std::min(step, size - at));
        while (parser.Next(packet)) {
            if (packet.scd.size() + GenCP::kHeaderSize > maxPacket)
                std::abort();
            // A packet taken from the line is one the encoder writes the same way.
            std::vector<uint8_t> again = GenCP::EncodeCommand(
                packet.commandId, packet.requestId, packet.scd.data(), packet.scd.size(), packet.status);
            GenCP::AcknowledgeParser check;
            check.Feed(again.data(), again.size());
            GenCP::Acknowledge same;
            if (!check.Next(same) || same.requestId != packet.requestId || same.scd != packet.scd ||
                same.status != packet.status || same.commandId != packet.commandId)
                std::abort();
        }
        if (parser.HeldBytes() >= maxPacket)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const size_t maxPacket = GenCP::kHeaderSize + 4 + static_cast<size_t>(data[0]) * 16;
    const size_t step = 1 + data[1];
    const bool write = (data[2] & 0x80) != 0;
    const size_t length = 4 * (1 + (data[2] & 0x7F));
    data += 3;
    size -= 3;

    CheckParser(data, size, maxPacket, step);

    FuzzLine line(data, size, step);
    GenCP::Client client(line, "fuzz");
    client.SetMaxTransfer(maxPacket, maxPacket);
    std::vector<uint8_t> buffer(length, 0x5A);
    try {
        if (write)
            client.WriteMemory(0x1000, buffer.data(), buffer.size());
        else
            client.ReadMemory(0x1000, buffer.data(), buffer.size());
    } catch (const GenICam::GenericException&) {
    }
    return 0;
}
