#include "SimulatedCamera.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "ZipImage.h"

namespace CameraLinkTest {

namespace {

uint64_t Big(const uint8_t* bytes, size_t size) {
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value = value << 8 | bytes[i];
    return value;
}

void PutBig(std::vector<uint8_t>& bytes, size_t offset, uint64_t value, size_t size) {
    for (size_t i = 0; i < size; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
}

// Sum of big-endian words, folded, complemented.
uint16_t WordChecksum(const uint8_t* bytes, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i < size; i += 2) {
        sum += static_cast<uint32_t>(bytes[i]) << 8;
        if (i + 1 < size)
            sum += bytes[i + 1];
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<uint16_t>(~sum & 0xFFFF);
}

void Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace

SimulatedCamera::SimulatedCamera() : m_memory(kMemorySize, 0) {
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    m_path = name;
    // Raw from the start, so nothing the library sends is echoed back or changed.
    termios settings;
    ::tcgetattr(m_slave, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(m_slave, TCSANOW, &settings);
    // A full line must not stall the camera's thread: what does not fit soon is dropped.
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_thread = std::thread([this] { Run(); });
}

SimulatedCamera::~SimulatedCamera() {
    Stop();
}

void SimulatedCamera::Stop() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
}

void SimulatedCamera::Store(uint64_t address, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::memcpy(m_memory.data() + address, bytes.data(), bytes.size());
}

void SimulatedCamera::StoreNumber(uint64_t address, uint64_t value, size_t size) {
    std::lock_guard<std::mutex> lock(m_mutex);
    PutBig(m_memory, static_cast<size_t>(address), value, size);
}

void SimulatedCamera::StoreText(uint64_t address, const std::string& text) {
    std::string field(64, '\0');
    field.replace(0, std::min<size_t>(text.size(), 64), text.substr(0, 64));
    Store(address, field);
}

std::string SimulatedCamera::Load(uint64_t address, size_t size) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::string(reinterpret_cast<const char*>(m_memory.data() + address), size);
}

uint64_t SimulatedCamera::LoadNumber(uint64_t address, size_t size) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Big(m_memory.data() + address, size);
}

void SimulatedCamera::SetAnswer(Answer answer, int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answer = answer;
    m_answerCount = count;
}

void SimulatedCamera::SetPending(uint64_t address, uint16_t pendingMs, int answerAfterMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending[address] = {pendingMs, answerAfterMs, 0};
}

void SimulatedCamera::SetPendingForever(uint64_t address, uint16_t pendingMs, int everyMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending[address] = {pendingMs, -1, everyMs};
}

void SimulatedCamera::SetStatus(uint64_t address, uint16_t status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status[address] = status;
}

void SimulatedCamera::SetAbsent(uint64_t from, uint64_t to) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_absent.emplace_back(from, to);
}

void SimulatedCamera::SetLimits(size_t maxPacket, bool aligned) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_maxPacket = maxPacket;
    m_aligned = aligned;
}

void SimulatedCamera::SetRepeatDetection(bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_repeatDetection = on;
}

SimulatedCamera::Stats SimulatedCamera::GetStats() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stats;
}

void SimulatedCamera::ResetStats() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stats = Stats();
}

std::vector<uint8_t> SimulatedCamera::Garbage(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) {
        m_random = m_random * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(m_random >> 16);
    }
    return bytes;
}

void SimulatedCamera::SendRaw(const std::vector<uint8_t>& bytes) {
    const unsigned rate = m_lineRate;
    const auto start = std::chrono::steady_clock::now();
    size_t sent = 0;
    while (sent < bytes.size()) {
        // On a slow line the bytes go out a few at a time, each when it would have arrived.
        const size_t piece = rate ? std::min<size_t>(16, bytes.size() - sent) : bytes.size() - sent;
        if (rate)
            std::this_thread::sleep_until(start +
                                          std::chrono::microseconds((sent + piece) * 10000000ull / rate));
        ssize_t n = ::write(m_master, bytes.data() + sent, piece);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        pollfd entry = {m_master, POLLOUT, 0};
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        if (::poll(&entry, 1, 100) <= 0)
            return;
    }
}

void SimulatedCamera::Run() {
    std::vector<uint8_t> input;
    uint8_t chunk[4096];
    while (!m_stop) {
        pollfd entry = {m_master, POLLIN, 0};
        if (::poll(&entry, 1, 10) <= 0 || !(entry.revents & POLLIN)) {
            if (m_chatter) {
                std::lock_guard<std::mutex> lock(m_mutex);
                SendRaw(Garbage(64));
            }
            continue;
        }
        ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n <= 0)
            continue;
        input.insert(input.end(), chunk, chunk + n);
        // Commands: preamble, checksums over the channel id onwards, 16-byte header, SCD.
        for (;;) {
            size_t start = 0;
            while (start + 1 < input.size() && !(input[start] == 0x01 && input[start + 1] == 0x00))
                ++start;
            input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(start));
            if (input.size() < 16)
                break;
            size_t size = 16 + static_cast<size_t>(Big(&input[12], 2));
            if (WordChecksum(&input[6], 10) != Big(&input[2], 2)) {
                input.erase(input.begin());
                continue;
            }
            if (input.size() < size)
                break;
            if (WordChecksum(&input[6], size - 6) == Big(&input[4], 2))
                Handle(input.data(), size);
            input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(size));
        }
    }
}

void SimulatedCamera::Handle(const uint8_t* packet, size_t size) {
    const uint16_t flags = static_cast<uint16_t>(Big(packet + 8, 2));
    const uint16_t commandId = static_cast<uint16_t>(Big(packet + 10, 2));
    const uint16_t requestId = static_cast<uint16_t>(Big(packet + 14, 2));
    const uint8_t* scd = packet + 16;
    const size_t scdSize = size - 16;
    const uint64_t address = scdSize >= 8 ? Big(scd, 8) : 0;

    Pending pending = {0, 0, 0};
    bool isPending = false;
    Answered reply;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stats.requestIds.push_back(requestId);
        m_stats.flags.push_back(flags);
        if (m_repeatDetection && m_last.commandId && requestId == m_last.requestId) {
            reply = m_last;
        } else {
            reply = Carry(commandId, requestId, address, scd, scdSize);
            auto found = m_pending.find(address);
            if (commandId == 0x0800 && found != m_pending.end()) {
                pending = found->second;
                isPending = true;
            }
            m_last = reply;
        }
    }
    if (isPending) {
        std::vector<uint8_t> wait(4, 0);
        PutBig(wait, 2, pending.pendingMs, 2);
        Reply(0, 0x0805, requestId, wait);
        while (pending.everyMs > 0 && !m_stop) {
            pollfd entry = {m_master, POLLIN, 0};
            if (::poll(&entry, 1, pending.everyMs) != 0)
                return;
            Reply(0, 0x0805, requestId, wait);
        }
        if (pending.answerAfterMs < 0)
            return;
        Sleep(pending.answerAfterMs);
    }
    Reply(reply.status, reply.commandId, requestId, reply.scd);
}

SimulatedCamera::Answered SimulatedCamera::Carry(uint16_t commandId, uint16_t requestId, uint64_t address,
                                                 const uint8_t* scd, size_t scdSize) {
    Answered reply;
    reply.requestId = requestId;
    reply.commandId = static_cast<uint16_t>(commandId + 1);
    uint16_t& status = reply.status;
    auto statusFound = m_status.find(address);
    if (statusFound != m_status.end())
        status = statusFound->second;
    const size_t length = commandId == 0x0800 && scdSize == 12 ? static_cast<size_t>(Big(scd + 10, 2))
                          : scdSize >= 8                       ? scdSize - 8
                                                               : 0;
    for (const auto& range : m_absent)
        if (!status && address < range.second && address + length > range.first)
            status = 0x8003;
    if (!status && std::max(scdSize + 16, 16 + (commandId == 0x0800 ? length : 4)) > m_maxPacket)
        status = 0x8002;
    if (!status && m_aligned && (address % 4 || length % 4))
        status = 0x8005;
    if (commandId == 0x0800 && scdSize == 12) {
        ++m_stats.reads;
        m_stats.largestRead = std::max(m_stats.largestRead, length);
        if (!status && address + length > m_memory.size())
            status = 0x8003;
        // Warnings (bit 15 clear) come with the data.
        if (!(status & 0x8000))
            reply.scd.assign(m_memory.begin() + static_cast<std::ptrdiff_t>(address),
                             m_memory.begin() + static_cast<std::ptrdiff_t>(address + length));
    } else if (commandId == 0x0802 && scdSize >= 8) {
        ++m_stats.writes;
        m_stats.largestWrite = std::max(m_stats.largestWrite, length);
        if (!status && address + length > m_memory.size())
            status = 0x8003;
        if (!(status & 0x8000)) {
            std::memcpy(m_memory.data() + address, scd + 8, length);
            reply.scd.assign(4, 0);
            PutBig(reply.scd, 2, length, 2);
        }
    } else {
        status = 0x8001;
    }
    return reply;
}

void SimulatedCamera::Reply(uint16_t status, uint16_t commandId, uint16_t requestId,
                            std::vector<uint8_t> scd) {
    Answer how;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        how = m_answer;
        if (m_answerCount > 0 && --m_answerCount == 0)
            m_answer = Answer::Normal;
    }
    if (how == Answer::Silent)
        return;
    if (how == Answer::Garbage) {
        std::lock_guard<std::mutex> lock(m_mutex);
        SendRaw(Garbage(300));
        return;
    }
    if (how == Answer::OtherRequestId)
        requestId = static_cast<uint16_t>(requestId + 7);
    if (how == Answer::Oversized)
        scd.resize(1100, 0x5A);
    std::vector<uint8_t> packet(16 + scd.size(), 0);
    PutBig(packet, 0, 0x0100, 2);
    PutBig(packet, 8, status, 2);
    PutBig(packet, 10, commandId, 2);
    PutBig(packet, 12, scd.size(), 2);
    PutBig(packet, 14, requestId, 2);
    std::copy(scd.begin(), scd.end(), packet.begin() + 16);
    PutBig(packet, 2, WordChecksum(&packet[6], 10), 2);
    PutBig(packet, 4, WordChecksum(&packet[6], packet.size() - 6), 2);
    if (how == Answer::WrongScdChecksum)
        packet[5] ^= 0x10;
    if (how == Answer::WrongCcdChecksum)
        packet[3] ^= 0x01;
    if (how == Answer::HalfPacket)
        packet.resize(packet.size() / 2);
    if (how == Answer::Late)
        Sleep(m_lateMs);
    SendRaw(packet);
}

std::string DeviceXml(bool zippedCopy) {
    std::string xml = R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="CL-1" VendorName="LxTestCameras" ToolTip="A camera on a serial line"
    StandardNameSpace="None" SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0"
    MajorVersion="1" MinorVersion="2" SubMinorVersion="3"
    ProductGuid="0C1D2E3F-4A5B-4C6D-8E7F-901A2B3C4D5E" VersionGuid="1D2E3F4A-5B6C-4D7E-8F90-1A2B3C4D5E6F"
    xmlns="http://www.genicam.org/GenApi/Version_1_1">
    <Category Name="Root" NameSpace="Standard">
        <pFeature>Width</pFeature>
        <pFeature>Gain</pFeature>
        <pFeature>PixelFormat</pFeature>
        <pFeature>Temperature</pFeature>
        <pFeature>LUT</pFeature>
        <pFeature>Start</pFeature>
)";
    if (zippedCopy)
        xml += "        <pFeature>FromZip</pFeature>\n";
    xml += R"(    </Category>
    <IntReg Name="Width" NameSpace="Standard">
        <Address>0x10000</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
        <Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
    </IntReg>
    <FloatReg Name="Gain" NameSpace="Standard">
        <Address>0x10004</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
        <Endianess>BigEndian</Endianess>
    </FloatReg>
    <Enumeration Name="PixelFormat" NameSpace="Standard">
        <EnumEntry Name="Mono8"><Value>1</Value></EnumEntry>
        <EnumEntry Name="Mono16"><Value>2</Value></EnumEntry>
        <pValue>PixelFormatRegister</pValue>
    </Enumeration>
    <IntReg Name="PixelFormatRegister">
        <Address>0x10008</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
        <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
    </IntReg>
    <IntReg Name="Temperature">
        <Address>0x10010</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
        <Cachable>NoCache</Cachable><Sign>Signed</Sign><Endianess>BigEndian</Endianess>
    </IntReg>
    <Register Name="LUT">
        <Address>0x10100</Address><Length>700</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
        <Cachable>NoCache</Cachable>
    </Register>
    <Command Name="Start">
        <pValue>StartRegister</pValue><CommandValue>1</CommandValue>
    </Command>
    <IntReg Name="StartRegister">
        <Address>0x1000C</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
        <Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
    </IntReg>
)";
    if (zippedCopy)
        xml += "    <Integer Name=\"FromZip\"><Value>1</Value></Integer>\n";
    xml += "    <Port Name=\"Device\"/>\n</RegisterDescription>\n";
    return xml;
}

void SetUpStandardDevice(SimulatedCamera& camera, size_t maxCommandPacket, size_t maxAckPacket,
                         const DeviceIdentity& identity) {
    camera.StoreNumber(0x0000, 0x00010002, 4);  // GenCP 1.2
    camera.StoreText(0x0004, identity.manufacturer);
    camera.StoreText(0x0044, identity.model);
    camera.StoreText(0x0084, identity.family);
    camera.StoreText(0x00C4, identity.version);
    camera.StoreText(0x0104, "made for the tests");
    camera.StoreText(0x0144, identity.serialNumber);
    camera.StoreNumber(0x01C4, (1u << 8) | (1u << 9) | (1u << 11), 8);
    camera.StoreNumber(0x01CC, 10, 4);
    camera.StoreNumber(0x01D0, Layout::kManifest, 8);
    camera.StoreNumber(0x01D8, Layout::kSbrm, 8);
    camera.StoreNumber(Layout::kSbrm + 0x14, maxCommandPacket, 4);
    camera.StoreNumber(Layout::kSbrm + 0x18, maxAckPacket, 4);

    const std::string plain = DeviceXml(false);
    const std::string zipped = Zip("CL-1.xml", DeviceXml(true));
    camera.Store(Layout::kPlainXml, plain);
    camera.Store(Layout::kZippedXml, zipped);
    camera.StoreNumber(Layout::kManifest, 2, 8);
    struct Entry {
        uint32_t format;
        uint64_t address;
        size_t size;
    } entries[] = {{0x01010000, Layout::kPlainXml, plain.size()},
                   {0x01010001, Layout::kZippedXml, zipped.size()}};
    for (size_t i = 0; i < 2; ++i) {
        uint64_t at = Layout::kManifest + 8 + 64 * i;
        camera.StoreNumber(at, 0x01020003, 4);
        camera.StoreNumber(at + 4, entries[i].format, 4);
        camera.StoreNumber(at + 8, entries[i].address, 8);
        camera.StoreNumber(at + 16, entries[i].size, 8);
    }

    camera.StoreNumber(Layout::kWidth, 640, 4);
    float gain = 1.5f;
    uint32_t gainBits;
    std::memcpy(&gainBits, &gain, 4);
    camera.StoreNumber(Layout::kGain, gainBits, 4);
    camera.StoreNumber(Layout::kPixelFormat, 1, 4);
    camera.StoreNumber(Layout::kTemperature, 37, 4);
    std::string lut(Layout::kLutSize, '\0');
    for (size_t i = 0; i < lut.size(); ++i)
        lut[i] = static_cast<char>(i * 7);
    camera.Store(Layout::kLut, lut);
}

void ServeDescription(SimulatedCamera& camera, const std::string& xml) {
    if (xml.size() > Layout::kZippedXml - Layout::kPlainXml)
        throw std::length_error("the description does not fit the simulated camera");
    camera.Store(Layout::kPlainXml, xml);
    camera.StoreNumber(Layout::kManifest, 1, 8);
    camera.StoreNumber(Layout::kManifest + 8 + 4, 0x01010000, 4);
    camera.StoreNumber(Layout::kManifest + 8 + 8, Layout::kPlainXml, 8);
    camera.StoreNumber(Layout::kManifest + 8 + 16, xml.size(), 8);
}

std::string StandardDeviceId() {
    return "GenCP#Lx Test Cameras#Serial#CL-1#1.0#SN-42";
}

}  // namespace CameraLinkTest
