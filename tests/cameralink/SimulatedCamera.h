#pragma once

// A GenCP camera on a pseudo-terminal, served by a thread of the test: bootstrap registers, a
// manifest, descriptions and a register space in one memory, and switches that make it answer
// badly. Its packet code is written apart from the library's so that the two check each other.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace CameraLinkTest {

class SimulatedCamera {
public:
    enum class Answer {
        Normal,
        Silent,          // reads the command, answers nothing
        Garbage,         // answers bytes that are no packet
        OtherRequestId,  // a valid acknowledge for another request id
        HalfPacket,      // the first half of the acknowledge, then nothing
        WrongScdChecksum,
        WrongCcdChecksum,
        Late,       // the right acknowledge after LateMs
        Oversized,  // the right acknowledge with its data padded to 1,100 bytes
    };
    struct Stats {
        int reads = 0;
        int writes = 0;
        size_t largestRead = 0;
        size_t largestWrite = 0;
        std::vector<uint16_t> requestIds;
        std::vector<uint16_t> flags;
    };

    static constexpr size_t kMemorySize = 0x40000;

    SimulatedCamera();
    ~SimulatedCamera();
    SimulatedCamera(const SimulatedCamera&) = delete;
    SimulatedCamera& operator=(const SimulatedCamera&) = delete;

    // The serial device the library opens.
    const std::string& Path() const { return m_path; }

    void Store(uint64_t address, const std::string& bytes);
    void StoreNumber(uint64_t address, uint64_t value, size_t size);  // big-endian
    void StoreText(uint64_t address, const std::string& text);        // a 64-byte text register
    std::string Load(uint64_t address, size_t size) const;
    uint64_t LoadNumber(uint64_t address, size_t size) const;

    // How the next `count` commands are answered (every following one for -1), then normally.
    void SetAnswer(Answer answer, int count = -1);
    void SetLateMs(int milliseconds) { m_lateMs = milliseconds; }
    // The device's answers take as long as on a serial line of that baud rate (0: no time).
    void SetLineRate(unsigned baudRate) { m_lineRate = baudRate; }
    // A read at this address first gets a pending acknowledge asking for pendingMs, then the
    // answer after answerAfterMs (never, for a negative value).
    void SetPending(uint64_t address, uint16_t pendingMs, int answerAfterMs);
    // A read at this address gets a pending acknowledge asking for pendingMs every everyMs, until
    // the next command comes.
    void SetPendingForever(uint64_t address, uint16_t pendingMs, int everyMs);
    // Commands at this address are answered with this status and no data.
    void SetStatus(uint64_t address, uint16_t status);
    // The device has no registers from `from` up to `to`: commands that touch them are answered
    // GENCP_INVALID_ADDRESS.
    void SetAbsent(uint64_t from, uint64_t to);
    // What the device takes: commands and acknowledges of at most maxPacket bytes (else
    // GENCP_INVALID_PARAMETER), and with `aligned` only addresses and lengths of whole 4-byte
    // words (else GENCP_BAD_ALIGNMENT).
    void SetLimits(size_t maxPacket, bool aligned);
    // A command with the request id of the one before it is taken as that command sent again:
    // answered as that one was, and not carried out a second time.
    void SetRepeatDetection(bool on);
    // Garbage sent on its own between commands, while the test waits.
    void SetChatter(bool on) { m_chatter = on; }

    Stats GetStats() const;
    void ResetStats();
    // Stops serving and closes the line: the library sees it hung up.
    void Stop();

private:
    // An acknowledge as the device makes it.
    struct Answered {
        uint16_t requestId = 0;
        uint16_t status = 0;
        uint16_t commandId = 0;  // 0 for none yet
        std::vector<uint8_t> scd;
    };

    void Run();
    void Handle(const uint8_t* packet, size_t size);
    // Carries out a command (the lock held) and makes its acknowledge.
    Answered Carry(uint16_t commandId, uint16_t requestId, uint64_t address, const uint8_t* scd,
                   size_t scdSize);
    void Reply(uint16_t status, uint16_t commandId, uint16_t requestId, std::vector<uint8_t> scd);
    void SendRaw(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> Garbage(size_t size);

    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_chatter{false};
    std::atomic<int> m_lateMs{0};
    std::atomic<unsigned> m_lineRate{0};

    mutable std::mutex m_mutex;
    std::vector<uint8_t> m_memory;
    Answer m_answer = Answer::Normal;
    int m_answerCount = -1;
    struct Pending {
        uint16_t pendingMs;
        int answerAfterMs;
        int everyMs;  // 0: once
    };
    std::map<uint64_t, Pending> m_pending;
    std::map<uint64_t, uint16_t> m_status;
    std::vector<std::pair<uint64_t, uint64_t>> m_absent;
    bool m_repeatDetection = false;
    Answered m_last;
    size_t m_maxPacket = 0xFFFF + 16;
    bool m_aligned = false;
    Stats m_stats;
    uint32_t m_random = 12345;
};

// Addresses of the standard device set up below.
namespace Layout {
constexpr uint64_t kSbrm = 0x1000;
constexpr uint64_t kManifest = 0x2000;
constexpr uint64_t kPlainXml = 0x4000;
constexpr uint64_t kZippedXml = 0xC000;
constexpr uint64_t kWidth = 0x10000;
constexpr uint64_t kGain = 0x10004;
constexpr uint64_t kPixelFormat = 0x10008;
constexpr uint64_t kStart = 0x1000C;
constexpr uint64_t kTemperature = 0x10010;
constexpr uint64_t kLut = 0x10100;
constexpr size_t kLutSize = 700;
}  // namespace Layout

struct DeviceIdentity {
    std::string manufacturer = "Lx Test Cameras";
    std::string family = "Serial";
    std::string model = "CL-1";
    std::string version = "1.0";
    std::string serialNumber = "SN-42";
};

// The description of the standard device; the zipped copy adds the feature "FromZip".
std::string DeviceXml(bool zippedCopy);

// Identity, capability (family name, transport registers, written length), a response time of
// 10 ms, the transport registers with the largest packets given, a manifest of two entries
// (Manifest0 plain, Manifest1 zipped, file version 1.2.3, schema 1.1), the feature registers
// (Width 640, Gain 1.5, PixelFormat 1, Temperature 37) and a LUT of a counting pattern.
void SetUpStandardDevice(SimulatedCamera& camera, size_t maxCommandPacket = 64, size_t maxAckPacket = 80,
                         const DeviceIdentity& identity = DeviceIdentity());

// Makes the XML text the device's only description, Manifest0 (at most 32 KB).
void ServeDescription(SimulatedCamera& camera, const std::string& xml);

// The identifier the standard device reports.
std::string StandardDeviceId();

}  // namespace CameraLinkTest
