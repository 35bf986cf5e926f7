#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ByteLine.h"
#include "GenCPPacket.h"

namespace CLProtocol {
namespace GenCP {

// Reads and writes device memory with GenCP commands over a byte line, one command at a time:
// each command carries a new request id (going on from the last one this process sent, on this
// line or another) and waits for the acknowledge of that id; acknowledges of other ids, other
// channels and packets that fail their checksums are passed over. A command waits the answer
// time-out plus the time its bytes and those of its acknowledge take on the line; a pending
// acknowledge moves that on by the time the device asks for. A command that gets no acknowledge
// is sent once more with the resend flag, and no request takes longer than the request time
// limit in all. Reads and writes longer than the device's transfer lengths are split; once the
// device refuses an access as not aligned, every access goes by whole 4-byte words. Failures are
// GenericExceptions whose description says what the line did.
class Client {
public:
    // The label names the line in descriptions of failures.
    explicit Client(ByteLine& line, std::string label = std::string());

    // The time the device has to answer a command, in milliseconds.
    void SetAnswerTimeout(uint32_t milliseconds) { m_answerTimeoutMs = milliseconds; }
    uint32_t GetAnswerTimeout() const { return m_answerTimeoutMs; }
    // The longest one request may take in all, pending acknowledges and the resend included.
    void SetRequestTimeLimit(uint32_t milliseconds) { m_requestTimeLimitMs = milliseconds; }
    uint32_t GetRequestTimeLimit() const { return m_requestTimeLimitMs; }
    // The line's baud rate, so that waits count the time the bytes take (0: no time).
    void SetLineRate(unsigned baudRate) { m_baudRate = baudRate; }
    // The largest command and acknowledge packets the device takes and sends (whole packets).
    // Serial lines carry at most 1 KB packets: 0, or more than that, gives 1 KB.
    void SetMaxTransfer(size_t commandPacket, size_t acknowledgePacket);
    size_t MaxReadChunk() const { return m_maxReadChunk; }
    size_t MaxWriteChunk() const { return m_maxWriteChunk; }
    // Whether write acknowledges report how many bytes were written.
    void SetWrittenLengthReported(bool reported) { m_writtenLengthReported = reported; }

    void ReadMemory(uint64_t address, uint8_t* buffer, size_t size);
    // Like ReadMemory, but false when the device answers that the address does not exist.
    bool ReadMemoryIfPresent(uint64_t address, uint8_t* buffer, size_t size);
    void WriteMemory(uint64_t address, const uint8_t* data, size_t size);

    static constexpr uint32_t kDefaultAnswerTimeoutMs = 500;
    static constexpr uint32_t kDefaultRequestTimeLimitMs = 30000;
    // Devices that say nothing of their transfer lengths get packets of at most 1 KB.
    static constexpr size_t kDefaultMaxPacket = 1024;

private:
    // What one command carries of [address, address + size): as it is, or widened to whole words
    // (the bytes wanted are then `useful` bytes from `skip` on).
    struct Piece {
        uint64_t start;
        size_t length;
        size_t skip;
        size_t useful;
    };
    static Piece NextPiece(uint64_t address, size_t size, size_t maxChunk, bool aligned);

    bool Read(uint64_t address, uint8_t* buffer, size_t size, bool mayBeAbsent);
    // False when the device answers that the piece is not aligned: accesses are aligned from now on.
    bool WritePiece(uint64_t address, const uint8_t* data, size_t size);
    // True, and accesses aligned from now on, when the status is the device's first refusal of an
    // access that is not aligned.
    bool NeedsAlignment(uint16_t status);
    Acknowledge Transact(const char* what, uint64_t address, size_t size, uint16_t expectedAck,
                         std::vector<uint8_t> command, uint16_t requestId);
    // Raises the exception for an acknowledge with an error status.
    void RaiseIfRefused(const char* what, uint64_t address, size_t size, uint16_t requestId,
                        uint16_t status) const;
    uint16_t NextRequestId();
    // How long that many bytes take on the line.
    uint32_t LineMs(size_t bytes) const;
    std::string Describe(const char* what, uint64_t address, size_t size, uint16_t requestId) const;

    ByteLine& m_line;
    std::string m_label;
    AcknowledgeParser m_parser;
    uint32_t m_answerTimeoutMs = kDefaultAnswerTimeoutMs;
    uint32_t m_requestTimeLimitMs = kDefaultRequestTimeLimitMs;
    unsigned m_baudRate = 0;
    size_t m_maxReadChunk;
    size_t m_maxWriteChunk;
    size_t m_maxAckPacket;
    bool m_writtenLengthReported = true;
    bool m_alignedAccess = false;
    uint16_t m_requestId;  // the last one sent
};

}  // namespace GenCP
}  // namespace CLProtocol
