/*
 * Control and sending run side by side. Register writes come in through Answer, which lets the
 * peer carry them out and passes acquisition starts and resend requests to the sender thread
 * through m_toSend and m_requests. That thread cuts each frame into packets by the size the host
 * has written, sends them in batches, or one by one when a script or an extra sender is set, and
 * keeps recent frames so that Resend can build their packets again. Scripts are called on that
 * thread with m_mutex released. Frames go out only after a write of 1 to kAcquisition, so a script
 * belongs before that.
 */
#pragma once

// A GigE Vision camera of the tests' own on 127.0.0.1: the scripted control device of the port's
// tests (GvcpPeer) with a description of the features a stream uses, and a GVSP sender whose
// packets a script may drop, duplicate, hold back or leave unanswered when asked for again.
// Payload bytes are a function of the block id and the offset, so that frames can be checked
// byte by byte (Expected).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GvcpPeer.h"

namespace GevTest {

class ScriptedCamera {
public:
    // In a first sending, Late puts the packet behind the trailer and Duplicate sends it twice in
    // a row. In answer to a resend request both act as Send: the packet goes out once, at once.
    enum class Fate { Send, Drop, Duplicate, Late };
    // What becomes of packet id of block (sending 0 is the first, 1 and on answer resend requests).
    using Script = std::function<Fate(uint64_t block, uint32_t packet, int sending)>;

    static constexpr uint32_t kXmlAddress = 0x10000;
    // The addresses of the features stand a second time, as text, in Description; a change here
    // has to be made there as well, or the host reads and writes elsewhere.
    static constexpr uint32_t kWidth = 0x1F000, kHeight = 0x1F004, kPixelFormat = 0x1F008, kPayload = 0x1F00C;
    static constexpr uint32_t kAcquisition = 0x1F010, kLocked = 0x1F014;
    static constexpr uint32_t kScp = 0x0D00, kScps = 0x0D04, kScpd = 0x0D08, kScda = 0x0D18, kScsp = 0x0D1C;

    struct Setup {
        uint32_t width = 64, height = 48;
        bool canResend = true;
        bool extendedIds = false;
        bool firesTestPackets = false;
        uint32_t linkLimit = 65535;        // larger packets get lost on the way (test packets too)
        uint32_t largestAccepted = 65535;  // larger packet sizes the camera refuses to take
        uint32_t packetSize = 576;         // the camera's own at first
        bool tellsSourcePort = true;
        uint32_t frames = 6;             // sent per acquisition start
        uint32_t frameGapUs = 2000;      // from one frame's start to the next
        bool answerUnavailable = false;  // resend requests it cannot serve get an error packet
        uint16_t controlPort = 0;        // 0: one the system chooses (see PortOptions)
    };

    // The peer's memory is filled before the sender thread starts. The thread comes last because
    // Send uses the socket, the setup and the registers without further checks.
    explicit ScriptedCamera(const Setup& setup) : peer(0x20000, setup.controlPort), m_setup(setup) {
        m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local);
        socklen_t length = sizeof local;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &length);
        m_streamPort = ntohs(local.sin_port);

        const std::string xml = Description();
        peer.SetBytes(kXmlAddress, xml.data(), xml.size());
        char location[64];
        std::snprintf(location, sizeof location, "local:camera.xml;%X;%zX", kXmlAddress, xml.size());
        peer.SetBytes(0x0200, location, std::strlen(location));
        peer.SetRegister(0x0904, 1);
        peer.SetRegister(0x0934, (setup.canResend ? 0x4 : 0) | 0x1);
        peer.SetRegister(0x0940, 1000000000);
        peer.SetRegister(0x0960, setup.extendedIds ? 0x40000000 : 0);
        peer.SetRegister(kScps, setup.packetSize);
        peer.SetRegister(kScsp, setup.tellsSourcePort ? m_streamPort : 0);
        peer.SetRegister(kWidth, setup.width);
        peer.SetRegister(kHeight, setup.height);
        peer.SetRegister(kPixelFormat, 0x01080001);
        peer.SetRegister(kPayload, setup.width * setup.height);
        peer.SetScript([this](const GvcpPeer::Command& command) { return Answer(command); });
        m_thread = std::thread([this] { Send(); });
    }

    // The flag is set under the mutex so that the thread cannot miss it between its check and its
    // wait. The join comes before the close because the thread sends on this socket to its end; it
    // first finishes its current frame and that frame's gap.
    ~ScriptedCamera() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        ::close(m_socket);
    }

    LxGevPortOptions PortOptions() const {
        LxGevPortOptions options;
        options.devicePort = peer.Port();
        options.answerTimeoutMs = 200;
        options.attempts = 2;
        return options;
    }

    // Takes effect from the sender thread's next turn; a frame under way keeps the script it began
    // with. What the script captures by reference has to outlive the camera.
    void SetScript(Script script) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_script = std::move(script);
    }
    // Sends these datagrams from the camera's stream port between the frames' packets.
    void Interleave(std::function<void(int socket, const sockaddr_in& to, uint64_t block)> extra) {
        // The sender thread calls extra after each packet id of a frame, dropped ones included:
        // eight times for a frame of six data packets. Setting it also turns off the batches of
        // SendAll.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_extra = std::move(extra);
    }

    uint16_t StreamPort() const { return m_streamPort; }
    uint64_t FramesSent() const { return m_framesSent.load(); }
    size_t ResendRequests() const { return peer.Count(0x0040); }
    std::vector<uint32_t> TestPacketSizes() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_testPackets;
    }

    // The last term keeps the pattern from repeating every 256 bytes, so that data put down at a
    // wrong offset is noticed: in block 1, offset 0 gives 7 and offset 256 gives 7 + 3328 + 1,
    // which is 8 in a byte. Neighbouring blocks differ by 7 at each offset.
    static uint8_t Byte(uint64_t block, size_t offset) {
        return static_cast<uint8_t>(block * 7 + offset * 13 + (offset >> 8));
    }
    static std::vector<uint8_t> Expected(uint64_t block, size_t size) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = Byte(block, i);
        return bytes;
    }
    size_t HeaderSize() const { return m_setup.extendedIds ? 20 : 8; }
    // The packet size counts 20 bytes of IP header and 8 of UDP header, so 576 leaves 576 - 28 - 8
    // = 540 bytes of image, or 528 with extended ids. The mask takes off the flags in the upper
    // half of the register. A size below the headers would make the subtraction wrap.
    size_t PacketPayload() const { return (peer.Register(kScps) & 0xFFFF) - 28 - HeaderSize(); }

    GvcpPeer peer;

private:
    std::string Description() const {
        return R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="ScriptedCamera" VendorName="Test" StandardNameSpace="None"
    SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0"
    MajorVersion="1" MinorVersion="0" SubMinorVersion="0"
    xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root">
    <pFeature>Width</pFeature><pFeature>Height</pFeature><pFeature>PixelFormat</pFeature>
    <pFeature>PayloadSize</pFeature><pFeature>AcquisitionStart</pFeature><pFeature>AcquisitionStop</pFeature>
    <pFeature>TLParamsLocked</pFeature><pFeature>GevSCPHostPort</pFeature><pFeature>GevSCDA</pFeature>
  </Category>
  <Integer Name="Width"><pValue>WidthReg</pValue><Min>1</Min><Max>4096</Max></Integer>
  <IntReg Name="WidthReg"><Address>0x1F000</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
  <Integer Name="Height"><pValue>HeightReg</pValue><Min>1</Min><Max>4096</Max></Integer>
  <IntReg Name="HeightReg"><Address>0x1F004</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
  <Enumeration Name="PixelFormat">
    <EnumEntry Name="Mono8"><Value>17301505</Value></EnumEntry>
    <pValue>PixelFormatReg</pValue>
  </Enumeration>
  <IntReg Name="PixelFormatReg"><Address>0x1F008</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
  <IntReg Name="PayloadSize"><Address>0x1F00C</Address><Length>4</Length><AccessMode>RO</AccessMode>
    <pPort>Device</pPort><Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
  <Command Name="AcquisitionStart"><pValue>AcquisitionReg</pValue><CommandValue>1</CommandValue></Command>
  <Command Name="AcquisitionStop"><pValue>AcquisitionReg</pValue><CommandValue>0</CommandValue></Command>
  <IntReg Name="AcquisitionReg"><Address>0x1F010</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
  <Integer Name="TLParamsLocked"><pValue>LockedReg</pValue><Min>0</Min><Max>1</Max></Integer>
  <IntReg Name="LockedReg"><Address>0x1F014</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
  <Integer Name="GevSCPHostPort"><pValue>ScpReg</pValue><Min>0</Min><Max>65535</Max></Integer>
  <IntReg Name="ScpReg"><Address>0xD00</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
  <Integer Name="GevSCDA"><pValue>ScdaReg</pValue><Min>0</Min><Max>4294967295</Max></Integer>
  <IntReg Name="ScdaReg"><Address>0xD18</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
  <Port Name="Device"/>
</RegisterDescription>
)";
    }

    // Sends no image data itself but leaves that work to the sender thread. The empty list for a
    // resend request means that nothing is replied on the control channel; the answer is the
    // packets themselves.
    std::vector<GvcpPeer::Reply> Answer(const GvcpPeer::Command& command) {
        if (command.message == 0x0040 && command.payload.size() >= 12) {
            const uint8_t* p = command.payload.data();
            Request request;
            if (command.flags & 0x10) {
                request.first = Get32(p + 4);
                request.last = Get32(p + 8);
                request.block = static_cast<uint64_t>(Get32(p + 12)) << 32 | Get32(p + 16);
            } else {
                request.block = Get16(p + 2);
                request.first = Get32(p + 4) & 0xFFFFFF;
                request.last = Get32(p + 8) & 0xFFFFFF;
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(request);
            }
            m_wake.notify_all();
            return {};
        }
        if (command.message == 0x0082 && command.payload.size() >= 8) {
            const uint32_t address = Get32(command.payload.data());
            const uint32_t value = Get32(command.payload.data() + 4);
            // Refused before the peer sees the write, so the register keeps its old size. The
            // reply carries the id of the request it answers.
            if (address == kScps && (value & 0xFFFF) > m_setup.largestAccepted)
                return {{AckBytes(0x8002, 0x0083, command.requestId, std::vector<uint8_t>(4, 0)), 0}};
            std::vector<GvcpPeer::Reply> replies = peer.Serve(command);
            // The first two bytes of a reply are its status, 0 for success. A write that the peer
            // refuses must neither fire a test packet nor start frames.
            const bool written = !replies.empty() && replies[0].bytes.size() >= 2 &&
                                 replies[0].bytes[0] == 0 && replies[0].bytes[1] == 0;
            if (!written)
                return replies;
            if (address == kScps && (value & 0x80000000) && m_setup.firesTestPackets)
                FireTestPacket(value & 0xFFFF);
            if (address == kAcquisition) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_acquiring = value == 1;
                    // A start grants the full number of frames, whatever was left of the last one;
                    // another value takes the rest away. A frame the thread has already begun is
                    // still finished.
                    m_toSend = value == 1 ? m_setup.frames : 0;
                }
                m_wake.notify_all();
            }
            return replies;
        }
        return peer.Serve(command);
    }

    sockaddr_in Destination() const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(peer.Register(kScda));
        to.sin_port = htons(static_cast<uint16_t>(peer.Register(kScp) & 0xFFFF));
        return to;
    }

    // The size is recorded first, so that a test sees the attempt even if the packet gets lost. It
    // counts the 28 bytes of IP and UDP headers: 1500 makes a datagram of 1472 zero bytes, and
    // below 28 the subtraction would wrap.
    void FireTestPacket(uint32_t size) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_testPackets.push_back(size);
        }
        if (size > m_setup.linkLimit || size < 28)
            return;
        std::vector<uint8_t> packet(size - 28, 0);
        const sockaddr_in to = Destination();
        ::sendto(m_socket, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to);
    }

    // One packet of a block as built for its first sending.
    std::vector<uint8_t> Packet(uint64_t block, uint32_t id, uint32_t last,
                                const std::vector<uint8_t>& payload, size_t packetPayload,
                                uint16_t status = 0) const {
        std::vector<uint8_t> bytes(HeaderSize(), 0);
        // Id 0 is the leader, the id after the last data packet is the trailer, and those between
        // carry image data. With last = 6 the trailer is packet 7.
        const uint8_t format = id == 0 ? 1 : id == last + 1 ? 2 : 3;
        Put16(bytes, 0, status);
        if (m_setup.extendedIds) {
            bytes[4] = 0x80 | format;
            Put32(bytes, 8, static_cast<uint32_t>(block >> 32));
            Put32(bytes, 12, static_cast<uint32_t>(block));
            Put32(bytes, 16, id);
        } else {
            Put16(bytes, 2, static_cast<uint16_t>(block));
            Put32(bytes, 4, id);
            // Has to follow the write of the id, whose first byte it takes; the other way round
            // the id would wipe it out.
            bytes[4] = format;
        }
        // With a status other than 0 the header is the whole packet. The payload is not touched
        // then, so callers may pass it empty.
        if (status)
            return bytes;
        if (format == 1) {
            std::vector<uint8_t> leader(36, 0);
            Put16(leader, 2, 1);
            Put32(leader, 4, static_cast<uint32_t>(block >> 32));
            Put32(leader, 8, static_cast<uint32_t>(block * 1000));
            Put32(leader, 12, 0x01080001);
            Put32(leader, 16, m_setup.width);
            Put32(leader, 20, m_setup.height);
            bytes.insert(bytes.end(), leader.begin(), leader.end());
        } else if (format == 2) {
            std::vector<uint8_t> trailer(8, 0);
            Put16(trailer, 2, 1);
            Put32(trailer, 4, m_setup.height);
            bytes.insert(bytes.end(), trailer.begin(), trailer.end());
        } else {
            // Data packets count from 1: at 540 bytes each, packet 6 starts at 2700 and carries
            // the remaining 372 of 3072 bytes. An id beyond the trailer must not get here, as
            // payload.size() - offset would wrap.
            const size_t offset = (id - 1) * packetPayload;
            const size_t size = std::min(packetPayload, payload.size() - offset);
            bytes.insert(bytes.end(), payload.begin() + static_cast<long>(offset),
                         payload.begin() + static_cast<long>(offset + size));
        }
        return bytes;
    }

    struct Request {
        uint64_t block = 0;
        uint32_t first = 0, last = 0;
    };
    // What it takes to build a frame's packets again. packetPayload is kept because the register
    // may change in the meantime, and a resent packet has to cover the same bytes as before. last
    // is the id of the last data packet, not of the trailer.
    struct Sent {
        std::vector<uint8_t> payload;
        size_t packetPayload = 0;
        uint32_t last = 0;
        int sendings = 0;
    };

    void Transmit(const std::vector<uint8_t>& bytes, const sockaddr_in& to) {
        if ((bytes.size() + 28) <= m_setup.linkLimit)
            ::sendto(m_socket, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                     sizeof to);
    }

    // Sends a packet as the script says; held-back packets go to late.
    void Deliver(uint64_t block, uint32_t id, int sending, const std::vector<uint8_t>& bytes,
                 const sockaddr_in& to, std::vector<std::vector<uint8_t>>& late, const Script& script) {
        const Fate fate = script ? script(block, id, sending) : Fate::Send;
        if (fate == Fate::Drop)
            return;
        if (fate == Fate::Late) {
            late.push_back(bytes);
            return;
        }
        Transmit(bytes, to);
        if (fate == Fate::Duplicate)
            Transmit(bytes, to);
    }

    // Must be called with m_mutex released, since it locks it itself. It takes the waiting
    // requests in one go, so that Answer can queue new ones while these are served.
    void Resend(std::map<uint64_t, Sent>& sent, const Script& script) {
        std::vector<Request> requests;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            requests.assign(m_requests.begin(), m_requests.end());
            m_requests.clear();
        }
        const sockaddr_in to = Destination();
        std::vector<std::vector<uint8_t>> late;
        for (const Request& request : requests) {
            auto found = sent.find(request.block);
            if (found == sent.end()) {
                if (m_setup.answerUnavailable)
                    Transmit(Packet(request.block, request.first, 0, {}, 0, 0x800C), to);
                continue;
            }
            Sent& frame = found->second;
            // Counted per request, not per packet: if packet 2 is asked for first and packet 5 in
            // a second request, the script sees sending 1 for the one and 2 for the other.
            ++frame.sendings;
            // Stops at the trailer however far the request reaches: 5 to 0xFFFFFF yields 5, 6 and
            // 7 in a frame of six data packets.
            for (uint32_t id = request.first; id <= request.last && id <= frame.last + 1; ++id) {
                const std::vector<uint8_t> bytes =
                    Packet(request.block, id, frame.last, frame.payload, frame.packetPayload);
                const Fate fate = script ? script(request.block, id, frame.sendings) : Fate::Send;
                if (fate == Fate::Drop && m_setup.answerUnavailable)
                    Transmit(Packet(request.block, id, frame.last, {}, 0, 0x800C), to);
                else if (fate != Fate::Drop)
                    Transmit(bytes, to);
            }
        }
    }

    // A frame's packets in batches, as fast as the system takes them.
    void SendAll(uint64_t block, const Sent& frame, const sockaddr_in& to) {
        // The packets are all built before pointers to them are taken, and parts has its full size
        // from the start: the messages point into both, so neither may grow after that.
        std::vector<std::vector<uint8_t>> packets;
        for (uint32_t id = 0; id <= frame.last + 1; ++id)
            packets.push_back(Packet(block, id, frame.last, frame.payload, frame.packetPayload));
        std::vector<mmsghdr> messages(packets.size());
        std::vector<iovec> parts(packets.size());
        for (size_t i = 0; i < packets.size(); ++i) {
            parts[i] = {packets[i].data(), packets[i].size()};
            messages[i].msg_hdr.msg_name = const_cast<sockaddr_in*>(&to);
            messages[i].msg_hdr.msg_namelen = sizeof to;
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        // sendmmsg may take fewer messages than offered, so the loop goes on from what was taken.
        // On an error the rest of the frame is not sent.
        for (size_t done = 0; done < messages.size();) {
            const int count =
                ::sendmmsg(m_socket, messages.data() + done,
                           static_cast<unsigned>(std::min<size_t>(64, messages.size() - done)), 0);
            if (count <= 0)
                break;
            done += static_cast<size_t>(count);
        }
    }

    // Each turn takes a frame off m_toSend and copies script and extra under the lock, then works
    // without it, so that Answer and the setters need not wait for a whole frame.
    void Send() {
        std::map<uint64_t, Sent> sent;
        uint64_t block = 0;
        auto next = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            if (m_toSend == 0 && m_requests.empty()) {
                m_wake.wait_for(lock, std::chrono::milliseconds(5));
                // An acquisition paces its frames from its start, not from the last one's.
                next = std::chrono::steady_clock::now();
                continue;
            }
            const Script script = m_script;
            const auto extra = m_extra;
            const bool frameDue = m_toSend > 0;
            if (frameDue)
                --m_toSend;
            lock.unlock();
            Resend(sent, script);
            if (frameDue) {
                // A standard id has 16 bits and leaves out 0: 65535 is followed by 1.
                block = m_setup.extendedIds ? block + 1 : (block % 65535) + 1;
                const size_t packetPayload = PacketPayload();
                Sent& frame = sent[block];
                frame.payload = Expected(block, m_setup.width * m_setup.height);
                frame.packetPayload = packetPayload;
                // Rounded up: (3072 + 539) / 540 is 6.
                frame.last =
                    static_cast<uint32_t>((frame.payload.size() + packetPayload - 1) / packetPayload);
                // At most 16 frames are kept for resending. frame is a reference into the map and
                // is used below, so its own entry must not be the one erased.
                if (sent.size() > 16) {
                    auto oldest = sent.begin();
                    if (oldest->first == block)  // the ids went round
                        ++oldest;
                    sent.erase(oldest);
                }
                const sockaddr_in to = Destination();
                std::vector<std::vector<uint8_t>> late;
                if (!script && !extra)
                    SendAll(block, frame, to);
                for (uint32_t id = 0; (script || extra) && id <= frame.last + 1; ++id) {
                    Deliver(block, id, 0, Packet(block, id, frame.last, frame.payload, packetPayload), to,
                            late, script);
                    if (extra)
                        extra(m_socket, to, block);
                }
                for (const std::vector<uint8_t>& bytes : late)
                    Transmit(bytes, to);
                ++m_framesSent;
                // Resend requests are served between frames as well.
                next = std::max(next + std::chrono::microseconds(m_setup.frameGapUs),
                                std::chrono::steady_clock::now() - std::chrono::milliseconds(10));
                while (std::chrono::steady_clock::now() < next) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    Resend(sent, script);
                }
            }
            lock.lock();
        }
    }

    Setup m_setup;
    int m_socket = -1;
    uint16_t m_streamPort = 0;
    // Guards the fields from m_stop to m_testPackets. m_setup and m_streamPort do not change after
    // the constructor and are read without it.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_acquiring = false;
    uint32_t m_toSend = 0;
    Script m_script;
    std::function<void(int, const sockaddr_in&, uint64_t)> m_extra;
    std::deque<Request> m_requests;
    std::vector<uint32_t> m_testPackets;
    std::atomic<uint64_t> m_framesSent{0};
    std::thread m_thread;
};

}  // namespace GevTest
