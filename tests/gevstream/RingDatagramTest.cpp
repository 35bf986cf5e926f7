// Datagrams as the packet socket's ring hands them over, from the IP header on: what the system's
// UDP layer would give the stream's socket is taken, the rest is not.
#include <gtest/gtest.h>

#include <netinet/in.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "RingDatagram.h"

namespace {
using namespace LxGevStreamLib;

constexpr uint32_t kCamera = 0xC0A80114, kHost = 0xC0A80105;
constexpr uint16_t kCameraPort = 20202, kStreamPort = 50000;

void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<uint8_t>(value);
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    Put16(bytes, at, static_cast<uint16_t>(value >> 16));
    Put16(bytes, at + 2, static_cast<uint16_t>(value));
}

// An IPv4 packet with words of options and a UDP datagram of payload bytes 0, 1, 2 ...
std::vector<uint8_t> Packet(size_t payload, size_t optionWords = 0) {
    const size_t ip = 20 + 4 * optionWords;
    std::vector<uint8_t> packet(ip + 8 + payload, 0);
    packet[0] = static_cast<uint8_t>(0x40 | (ip / 4));
    Put16(packet, 2, static_cast<uint16_t>(packet.size()));
    Put16(packet, 6, 0x4000);  // do not fragment
    packet[8] = 64;
    packet[9] = 17;
    Put32(packet, 12, kCamera);
    Put32(packet, 16, kHost);
    Put16(packet, ip, kCameraPort);
    Put16(packet, ip + 2, kStreamPort);
    Put16(packet, ip + 4, static_cast<uint16_t>(8 + payload));
    for (size_t i = 0; i < payload; ++i)
        packet[ip + 8 + i] = static_cast<uint8_t>(i);
    return packet;
}

struct ParseCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    bool taken;
    size_t payloadOffset = 28, payloadSize = 100;
};

class RingDatagram : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RingDatagram, TakesWhatTheUdpLayerWouldHandOver) {
    const ParseCase& c = GetParam();
    std::vector<uint8_t> packet = Packet(100);
    c.change(packet);
    UdpDatagram datagram;
    ASSERT_EQ(ParseUdpDatagram(packet.data(), packet.size(), datagram), c.taken);
    if (!c.taken)
        return;
    EXPECT_EQ(datagram.sourceAddress, kCamera);
    EXPECT_EQ(datagram.destinationAddress, kHost);
    EXPECT_EQ(datagram.sourcePort, kCameraPort);
    EXPECT_EQ(datagram.destinationPort, kStreamPort);
    EXPECT_EQ(datagram.payload, packet.data() + c.payloadOffset);
    EXPECT_EQ(datagram.size, c.payloadSize);
}

INSTANTIATE_TEST_SUITE_P(Cases, RingDatagram,
                         ::testing::Values(ParseCase{"plain", [](std::vector<uint8_t>&) {}, true},
                                           ParseCase{"with IP options",
                                                     [](std::vector<uint8_t>& p) { p = Packet(100, 2); },
                                                     true, 36},
                                           ParseCase{
                                               "padded by the link",
                                               [](std::vector<uint8_t>& p) { p.resize(p.size() + 30, 0xAA); },
                                               true},
                                           ParseCase{"a UDP length short of the IP packet",
                                                     [](std::vector<uint8_t>& p) { Put16(p, 24, 8 + 60); },
                                                     true, 28, 60},
                                           ParseCase{"an empty datagram",
                                                     [](std::vector<uint8_t>& p) { p = Packet(0); }, true, 28,
                                                     0},
                                           ParseCase{"more fragments",
                                                     [](std::vector<uint8_t>& p) { Put16(p, 6, 0x2000); },
                                                     false},
                                           ParseCase{"a later fragment",
                                                     [](std::vector<uint8_t>& p) { Put16(p, 6, 0x0010); },
                                                     false},
                                           ParseCase{"IPv6", [](std::vector<uint8_t>& p) { p[0] = 0x65; },
                                                     false},
                                           ParseCase{"TCP", [](std::vector<uint8_t>& p) { p[9] = 6; }, false},
                                           ParseCase{"an IP header shorter than 20 bytes",
                                                     [](std::vector<uint8_t>& p) { p[0] = 0x44; }, false},
                                           ParseCase{"an IP header beyond the packet",
                                                     [](std::vector<uint8_t>& p) {
                                                         p[0] = 0x4F;
                                                         p.resize(50);
                                                         Put16(p, 2, 50);
                                                     },
                                                     false},
                                           ParseCase{"cut short of its total length",
                                                     [](std::vector<uint8_t>& p) { p.resize(p.size() - 1); },
                                                     false},
                                           ParseCase{
                                               "a UDP length beyond the packet",
                                               [](std::vector<uint8_t>& p) { Put16(p, 24, 8 + 101); }, false},
                                           ParseCase{"a UDP length short of its header",
                                                     [](std::vector<uint8_t>& p) { Put16(p, 24, 7); }, false},
                                           ParseCase{"too short for an IP header",
                                                     [](std::vector<uint8_t>& p) { p.resize(19); }, false},
                                           ParseCase{"too short for a UDP header",
                                                     [](std::vector<uint8_t>& p) {
                                                         p.resize(27);
                                                         Put16(p, 2, 27);
                                                     },
                                                     false}),
                         [](const ::testing::TestParamInfo<ParseCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Into a message as recvmmsg fills it: the payload over its buffers, the source as its name.
TEST(RingPacket, GoesIntoTheMessageWhenItIsForTheStreamsPort) {
    const std::vector<uint8_t> packet = Packet(100);
    uint8_t head[8], rest[64];
    iovec parts[2] = {{head, sizeof head}, {rest, sizeof rest}};
    sockaddr_in source{};
    mmsghdr message{};
    message.msg_hdr.msg_name = &source;
    message.msg_hdr.msg_namelen = sizeof source;
    message.msg_hdr.msg_iov = parts;
    message.msg_hdr.msg_iovlen = 2;
    EXPECT_FALSE(TakeRingPacket(packet.data(), packet.size(), kStreamPort + 1, message));
    ASSERT_TRUE(TakeRingPacket(packet.data(), packet.size(), kStreamPort, message));
    EXPECT_EQ(message.msg_len, 72u);
    EXPECT_EQ(message.msg_hdr.msg_flags, MSG_TRUNC);
    EXPECT_EQ(head[7], 7);
    EXPECT_EQ(rest[63], 71);
    EXPECT_EQ(ntohl(source.sin_addr.s_addr), kCamera);
    EXPECT_EQ(ntohs(source.sin_port), kCameraPort);
}

}  // namespace
