#pragma once

#include <string>

#include "ByteLine.h"

namespace CLProtocol {

// A serial device opened raw, 8 data bits, no parity, one stop bit, no flow control, at one
// baud rate. Only terminal devices are opened: a port identifier never makes this write into a
// plain file.
class SerialLine : public ByteLine {
public:
    SerialLine(const std::string& path, unsigned baudRate);
    ~SerialLine() override;
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    void Send(const uint8_t* data, size_t size) override;
    size_t Receive(uint8_t* buffer, size_t capacity, int timeoutMs) override;
    void DiscardInput() override;

    const std::string& Path() const { return m_path; }
    // The baud rates the line can be set to.
    static bool IsSupportedBaudRate(unsigned baudRate);

private:
    std::string m_path;
    int m_fd = -1;
};

}  // namespace CLProtocol
