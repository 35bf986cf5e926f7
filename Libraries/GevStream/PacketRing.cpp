#include "PacketRing.h"

#include <ifaddrs.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "RingDatagram.h"

namespace LxGevStreamLib {

namespace {
// Large enough for the largest datagram with the ring's own headers.
constexpr size_t kBlockSize = 1 << 20;
constexpr size_t kMinBlocks = 4, kMaxBlocks = 128;
constexpr unsigned kFrameSize = 1 << 11;
// A block not yet full is handed over after this long, so that the end of a frame is not held
// back until more packets come.
constexpr unsigned kRetireMs = 4;

// The interface that carries the stream: the loopback when the camera is this host, else the one
// that has the local address (0: every interface, as for a socket bound to any address).
bool StreamInterface(uint32_t localAddress, uint32_t camera, unsigned& index, std::string& error) {
    index = 0;
    if (!localAddress)
        return true;
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) {
        error = SystemError("Cannot list the network interfaces");
        return false;
    }
    const char* local = nullptr;
    const char* loopback = nullptr;
    bool cameraIsLocal = (camera >> 24) == 127;
    for (const ifaddrs* interface = interfaces; interface; interface = interface->ifa_next) {
        if (!interface->ifa_addr || interface->ifa_addr->sa_family != AF_INET)
            continue;
        const uint32_t address =
            ntohl(reinterpret_cast<const sockaddr_in*>(interface->ifa_addr)->sin_addr.s_addr);
        if (interface->ifa_flags & IFF_LOOPBACK)
            loopback = interface->ifa_name;
        if (address == localAddress && !local)
            local = interface->ifa_name;
        cameraIsLocal = cameraIsLocal || address == camera;
    }
    const char* name = cameraIsLocal || (localAddress >> 24) == 127 ? loopback : local;
    index = name ? ::if_nametoindex(name) : 0;
    ::freeifaddrs(interfaces);
    if (!index) {
        error = "No network interface has the stream's local address";
        return false;
    }
    return true;
}

// Classic BPF that passes what the stream's UDP socket would take from the camera: IPv4, UDP, no
// fragment, from the camera (and its port), to the local address and port. The packet starts at
// its IP header; nothing the host sends itself.
std::vector<sock_filter> StreamFilter(uint32_t camera, uint16_t sourcePort, uint32_t localAddress,
                                      uint16_t localPort) {
    std::vector<sock_filter> program;
    std::vector<size_t> drops;  // jumps whose false branch goes to the drop at the end
    const auto load = [&](uint16_t code, uint32_t k) { program.push_back(BPF_STMT(code, k)); };
    const auto require = [&](uint32_t value) {
        drops.push_back(program.size());
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, 0));
    };
    load(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(SKF_AD_OFF + SKF_AD_PKTTYPE));
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PACKET_OUTGOING, 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, 0));
    load(BPF_LD | BPF_B | BPF_ABS, 0);
    load(BPF_ALU | BPF_AND | BPF_K, 0xF0);
    require(0x40);
    load(BPF_LD | BPF_B | BPF_ABS, 9);
    require(IPPROTO_UDP);
    load(BPF_LD | BPF_H | BPF_ABS, 6);
    load(BPF_ALU | BPF_AND | BPF_K, 0x3FFF);
    require(0);
    load(BPF_LD | BPF_W | BPF_ABS, 12);
    require(camera);
    if (localAddress) {
        load(BPF_LD | BPF_W | BPF_ABS, 16);
        require(localAddress);
    }
    load(BPF_LDX | BPF_B | BPF_MSH, 0);
    load(BPF_LD | BPF_H | BPF_IND, 2);
    require(localPort);
    if (sourcePort) {
        load(BPF_LD | BPF_H | BPF_IND, 0);
        require(sourcePort);
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFF));
    const size_t drop = program.size();
    program.push_back(BPF_STMT(BPF_RET | BPF_K, 0));
    for (size_t at : drops)
        program[at].jf = static_cast<uint8_t>(drop - at - 1);
    return program;
}
}  // namespace

PacketRing::~PacketRing() {
    Close();
}

bool PacketRing::Open(uint32_t localAddress, uint16_t localPort, uint32_t camera, uint16_t sourcePort,
                      int ringBytes, std::string& error) {
    Close();
    m_localAddress = localAddress;
    m_localPort = localPort;
    m_camera = camera;
    m_sourcePort = sourcePort;
    unsigned interface = 0;
    if (!StreamInterface(localAddress, camera, interface, error))
        return false;
    // No protocol yet: nothing arrives before the filter and the ring are in place.
    m_fd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        error = errno == EPERM ? "A packet socket needs CAP_NET_RAW, which this process does not have"
                               : SystemError("Cannot create a packet socket");
        return false;
    }
    const int version = TPACKET_V3;
    m_blockCount =
        std::min(kMaxBlocks, std::max(kMinBlocks, static_cast<size_t>(std::max(ringBytes, 0)) / kBlockSize));
    m_blockSize = kBlockSize;
    tpacket_req3 request{};
    request.tp_block_size = static_cast<unsigned>(m_blockSize);
    request.tp_block_nr = static_cast<unsigned>(m_blockCount);
    request.tp_frame_size = kFrameSize;
    request.tp_frame_nr = static_cast<unsigned>(m_blockSize / kFrameSize * m_blockCount);
    request.tp_retire_blk_tov = kRetireMs;
    const int ignoreOutgoing = 1;
    sockaddr_ll bound{};
    bound.sll_family = AF_PACKET;
    bound.sll_protocol = htons(ETH_P_IP);
    bound.sll_ifindex = static_cast<int>(interface);
    const char* failed = nullptr;
    if (!AttachFilter())
        failed = "Cannot filter the packet socket";
    else if (::setsockopt(m_fd, SOL_PACKET, PACKET_VERSION, &version, sizeof version) != 0 ||
             ::setsockopt(m_fd, SOL_PACKET, PACKET_RX_RING, &request, sizeof request) != 0)
        failed = "Cannot set up the packet socket's ring";
    if (!failed) {
        void* map = ::mmap(nullptr, m_blockSize * m_blockCount, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
        if (map == MAP_FAILED)
            failed = "Cannot map the packet socket's ring";
        else
            m_map = static_cast<uint8_t*>(map);
    }
    // The host's own packets on the loopback come round once more as received: the filter drops
    // them too, where the system cannot.
    if (!failed)
        ::setsockopt(m_fd, SOL_PACKET, PACKET_IGNORE_OUTGOING, &ignoreOutgoing, sizeof ignoreOutgoing);
    if (!failed && ::bind(m_fd, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0)
        failed = "Cannot bind the packet socket to its interface";
    if (failed) {
        error = SystemError(failed);
        Close();
        return false;
    }
    return true;
}

void PacketRing::Close() {
    if (m_map)
        ::munmap(m_map, m_blockSize * m_blockCount);
    m_map = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_block = 0;
    m_next = nullptr;
    m_left = 0;
}

bool PacketRing::AttachFilter() {
    std::vector<sock_filter> program = StreamFilter(m_camera, m_sourcePort, m_localAddress, m_localPort);
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return ::setsockopt(m_fd, SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter) == 0;
}

bool PacketRing::RestrictTo(uint32_t address, uint16_t port) {
    m_camera = address;
    m_sourcePort = port;
    return AttachFilter();
}

tpacket_block_desc* PacketRing::Block(size_t index) const {
    return reinterpret_cast<tpacket_block_desc*>(m_map + index * m_blockSize);
}

bool PacketRing::BlockReady() const {
    return m_next ||
           (__atomic_load_n(&Block(m_block)->hdr.bh1.block_status, __ATOMIC_ACQUIRE) & TP_STATUS_USER);
}

void PacketRing::ReleaseBlock() {
    __atomic_store_n(&Block(m_block)->hdr.bh1.block_status, TP_STATUS_KERNEL, __ATOMIC_RELEASE);
    m_block = (m_block + 1) % m_blockCount;
    m_next = nullptr;
    m_left = 0;
}

int PacketRing::ReceiveBatch(struct mmsghdr* messages, unsigned count) {
    unsigned taken = 0;
    while (taken < count) {
        if (!m_next) {
            if (!BlockReady())
                break;
            const tpacket_block_desc* block = Block(m_block);
            m_left = block->hdr.bh1.num_pkts;
            if (!m_left) {
                ReleaseBlock();
                continue;
            }
            m_next = reinterpret_cast<const uint8_t*>(block) + block->hdr.bh1.offset_to_first_pkt;
        }
        const tpacket3_hdr* packet = reinterpret_cast<const tpacket3_hdr*>(m_next);
        if (TakeRingPacket(m_next + packet->tp_net, packet->tp_snaplen, m_localPort, messages[taken]))
            ++taken;
        m_next = packet->tp_next_offset ? m_next + packet->tp_next_offset : nullptr;
        // Copied out: the block may go back to the system once its last packet is.
        if (--m_left == 0 || !m_next)
            ReleaseBlock();
    }
    return static_cast<int>(taken);
}

StreamSocket::Wait PacketRing::WaitReadable(int timeoutMilliseconds, int wakeDescriptor) {
    if (BlockReady())
        return StreamSocket::Wait::Readable;
    const StreamSocket::Wait wait = StreamSocket::WaitFor(m_fd, timeoutMilliseconds, wakeDescriptor);
    if (wait != StreamSocket::Wait::Readable || BlockReady())
        return wait;
    // An error and no block (packets dropped on a full ring, the link gone): taken, so that the
    // next wait waits again.
    int pending = 0;
    socklen_t length = sizeof pending;
    ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &pending, &length);
    return StreamSocket::Wait::TimedOut;
}

}  // namespace LxGevStreamLib
