#pragma once

#include <cstddef>
#include <cstdint>

namespace CLProtocol {

// A full-duplex byte channel to one device: the serial line, or a stand-in.
class ByteLine {
public:
    virtual ~ByteLine() = default;
    // Sends every byte or raises a GenericException.
    virtual void Send(const uint8_t* data, size_t size) = 0;
    // Waits up to timeoutMs for bytes and returns how many arrived (0 on time-out); raises a
    // GenericException when the line fails or is hung up.
    virtual size_t Receive(uint8_t* buffer, size_t capacity, int timeoutMs) = 0;
    // Drops bytes received and not read yet.
    virtual void DiscardInput() = 0;
};

}  // namespace CLProtocol
