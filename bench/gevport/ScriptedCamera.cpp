// A GigE Vision device of the benchmark's own on 127.0.0.1: it serves a description (a corpus
// file) from its memory, with a register image in which the registers that decide whether
// features are implemented and available are set so that most features are present, answers
// every command after an optional delay, and counts what it was sent.
//
//   gvcp_scripted_camera --description FILE [--port 3956] [--delay-us 500] [--count-file PATH]
//
// It prints one line once it listens ("ready: ..."), and runs until SIGTERM or SIGINT. The count
// file holds one line, rewritten before every answer goes out, so that it is complete once the
// answer is in:
//   fetch <n> other <n> readreg <n> readmem <n> writereg <n> writemem <n> registers <n>
// where fetch counts the READMEMs inside the description and registers the addresses the READREGs
// carried.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "GenApi/GenApi.h"

namespace {

constexpr uint32_t kDescriptionAddress = 0x80000000;
constexpr size_t kPage = 4096;

volatile sig_atomic_t g_stop = 0;

// The device's memory: every byte 0 until written; addresses are the low 32 bits, as the device
// takes them.
class Memory {
public:
    uint8_t Get(uint32_t at) const {
        auto page = m_pages.find(at / kPage);
        return page == m_pages.end() ? 0 : page->second[at % kPage];
    }
    void Set(uint32_t at, uint8_t value) { Page(at)[at % kPage] = value; }
    void Read(uint32_t at, uint8_t* out, size_t size) const {
        for (size_t i = 0; i < size; ++i)
            out[i] = Get(at + static_cast<uint32_t>(i));
    }
    void Write(uint32_t at, const uint8_t* bytes, size_t size) {
        for (size_t i = 0; i < size; ++i)
            Set(at + static_cast<uint32_t>(i), bytes[i]);
    }
    uint32_t Get32(uint32_t at) const {
        uint8_t b[4];
        Read(at, b, 4);
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    }
    void Set32(uint32_t at, uint32_t value) {
        const uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                              uint8_t(value)};
        Write(at, b, 4);
    }
    void SetText(uint32_t at, const std::string& text) {
        Write(at, reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + 1);
    }

private:
    std::array<uint8_t, kPage>& Page(uint32_t at) {
        auto inserted = m_pages.try_emplace(at / kPage);
        if (inserted.second)
            inserted.first->second.fill(0);
        return inserted.first->second;
    }
    std::unordered_map<uint32_t, std::array<uint8_t, kPage>> m_pages;
};

// The memory as the engine sees it while the image is made.
class ImagePort : public GenApi::IPort {
public:
    explicit ImagePort(Memory& memory) : m_memory(memory) {}
    GenApi::EAccessMode GetAccessMode() const override { return GenApi::RW; }
    void Read(void* buffer, int64_t address, int64_t length) override {
        m_memory.Read(static_cast<uint32_t>(address), static_cast<uint8_t*>(buffer),
                      static_cast<size_t>(length));
    }
    void Write(const void* buffer, int64_t address, int64_t length) override {
        m_memory.Write(static_cast<uint32_t>(address), static_cast<const uint8_t*>(buffer),
                       static_cast<size_t>(length));
    }

private:
    Memory& m_memory;
};

// The features below Root.
std::vector<GenApi::INode*> Features(GenApi::INodeMap& map) {
    std::vector<GenApi::INode*> features;
    std::set<GenApi::INode*> met;
    std::vector<GenApi::INode*> pending{map.GetNode("Root")};
    while (!pending.empty()) {
        GenApi::INode* node = pending.back();
        pending.pop_back();
        if (!node || !met.insert(node).second)
            continue;
        if (auto* category = dynamic_cast<GenApi::ICategory*>(node)) {
            GenApi::value_vector children;
            category->GetFeatures(children);
            for (GenApi::IValue* child : children)
                pending.push_back(child->GetNode());
        } else {
            features.push_back(node);
        }
    }
    return features;
}

size_t Present(GenApi::INodeMap& map, const std::vector<GenApi::INode*>& features) {
    map.InvalidateNodes();
    size_t present = 0;
    for (GenApi::INode* feature : features) {
        try {
            present += GenApi::IsAvailable(feature->GetAccessMode());
        } catch (const GenICam::GenericException&) {
        }
    }
    return present;
}

// The registers that a node's value is computed from.
void RegistersBelow(GenApi::INode* node, std::set<GenApi::INode*>& seen,
                    std::vector<GenApi::IRegister*>& out) {
    if (!node || !seen.insert(node).second)
        return;
    if (auto* reg = dynamic_cast<GenApi::IRegister*>(node)) {
        out.push_back(reg);
        return;
    }
    GenApi::node_vector children;
    node->GetChildren(children);
    for (GenApi::INode* child : children)
        RegistersBelow(child, seen, out);
}

// Sets the registers behind every pIsImplemented and pIsAvailable, one by one, to what lets the
// most features be present: all bits set, or 1 in either byte order, or left at 0.
void MakeImage(const std::string& path, Memory& memory, size_t& present, size_t& total) {
    ImagePort port(memory);
    GenApi::CNodeMapRef ref;
    ref._LoadXMLFromFile(path.c_str());
    ref._Connect(&port);
    GenApi::INodeMap& map = *ref._Ptr;
    const std::vector<GenApi::INode*> features = Features(map);
    GenApi::node_vector nodes;
    map.GetNodes(nodes);
    std::set<GenApi::INode*> seen;
    std::vector<GenApi::IRegister*> checks;
    for (GenApi::INode* node : nodes) {
        for (const char* property : {"pIsImplemented", "pIsAvailable"}) {
            GenICam::gcstring value, attribute;
            if (!node->GetProperty(property, value, attribute))
                continue;
            std::string names = value.c_str();
            for (size_t start = 0; start <= names.size();) {
                const size_t end = std::min(names.find('\t', start), names.size());
                RegistersBelow(map.GetNode(names.substr(start, end - start).c_str()), seen, checks);
                start = end + 1;
            }
        }
    }
    size_t best = Present(map, features);
    for (GenApi::IRegister* reg : checks) {
        int64_t address, length;
        try {
            address = reg->GetAddress();
            length = reg->GetLength();
        } catch (const GenICam::GenericException&) {
            continue;
        }
        if (length <= 0 || length > 8)
            continue;
        std::vector<uint8_t> before(static_cast<size_t>(length)), kept;
        memory.Read(static_cast<uint32_t>(address), before.data(), before.size());
        std::vector<std::vector<uint8_t>> candidates(3, std::vector<uint8_t>(before.size(), 0));
        std::fill(candidates[0].begin(), candidates[0].end(), 0xFF);
        candidates[1].back() = 1;
        candidates[2].front() = 1;
        for (const std::vector<uint8_t>& candidate : candidates) {
            memory.Write(static_cast<uint32_t>(address), candidate.data(), candidate.size());
            const size_t now = Present(map, features);
            if (now > best) {
                best = now;
                kept = candidate;
            }
        }
        const std::vector<uint8_t>& chosen = kept.empty() ? before : kept;
        memory.Write(static_cast<uint32_t>(address), chosen.data(), chosen.size());
    }
    present = best;
    total = features.size();
}

struct Counts {
    long fetch = 0, readreg = 0, readmem = 0, writereg = 0, writemem = 0, others = 0, registers = 0;
    std::string Line() const {
        char line[160];
        std::snprintf(line, sizeof line,
                      "fetch %ld other %ld readreg %ld readmem %ld writereg %ld writemem %ld registers %ld\n",
                      fetch, readreg + readmem + writereg + writemem + others, readreg, readmem, writereg,
                      writemem, registers);
        return line;
    }
};

void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<uint8_t>(value);
}

std::vector<uint8_t> Ack(uint16_t status, uint16_t message, uint16_t id,
                         const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> bytes(8 + payload.size());
    Put16(bytes, 0, status);
    Put16(bytes, 2, message);
    Put16(bytes, 4, static_cast<uint16_t>(payload.size()));
    Put16(bytes, 6, id);
    std::copy(payload.begin(), payload.end(), bytes.begin() + 8);
    return bytes;
}

uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

class Server {
public:
    Server(Memory& memory, uint32_t descriptionSize) : m_memory(memory), m_descriptionSize(descriptionSize) {}

    std::vector<uint8_t> Answer(uint16_t message, uint16_t id, const uint8_t* p, size_t size,
                                uint16_t source) {
        // An application in control that was not heard of for the heartbeat time-out loses it.
        const auto now = std::chrono::steady_clock::now();
        if (m_controller == source)
            m_controllerHeard = now;
        else if (m_controller != 0 &&
                 now - m_controllerHeard > std::chrono::milliseconds(m_memory.Get32(0x0938))) {
            m_controller = 0;
            m_memory.Set32(0x0A00, 0);
        }
        switch (message) {
            case 0x0080: {  // READREG
                ++m_counts.readreg;
                std::vector<uint8_t> values;
                for (size_t at = 0; at + 4 <= size; at += 4) {
                    ++m_counts.registers;
                    const uint32_t address = Get32(p + at);
                    if (address % 4)
                        return Ack(0x8005, 0x0081, id, values);
                    const uint32_t value = m_memory.Get32(address);
                    for (int i = 0; i < 4; ++i)
                        values.push_back(static_cast<uint8_t>(value >> (24 - 8 * i)));
                }
                return Ack(0, 0x0081, id, values);
            }
            case 0x0082: {  // WRITEREG
                ++m_counts.writereg;
                std::vector<uint8_t> index(4, 0);
                uint16_t written = 0;
                for (size_t at = 0; at + 8 <= size; at += 8, ++written) {
                    const uint32_t address = Get32(p + at), value = Get32(p + at + 4);
                    const bool controlled = m_controller != 0 && m_controller != source;
                    if (address % 4 || controlled) {
                        Put16(index, 2, written);
                        return Ack(address % 4 ? 0x8005 : 0x8006, 0x0083, id, index);
                    }
                    if (address == 0x0A00) {
                        m_controller = value ? source : 0;
                        m_controllerHeard = now;
                    }
                    m_memory.Set32(address, value);
                }
                Put16(index, 2, written);
                return Ack(0, 0x0083, id, index);
            }
            case 0x0084: {  // READMEM
                if (size < 8)
                    return Ack(0x8002, 0x0085, id, {});
                const uint32_t address = Get32(p);
                const uint16_t count = static_cast<uint16_t>(p[6] << 8 | p[7]);
                if (address >= kDescriptionAddress && address < kDescriptionAddress + m_descriptionSize)
                    ++m_counts.fetch;
                else
                    ++m_counts.readmem;
                if (count == 0 || count % 4 || count > 536)
                    return Ack(0x8002, 0x0085, id, {});
                std::vector<uint8_t> data(p, p + 4);
                data.resize(4 + count);
                m_memory.Read(address, data.data() + 4, count);
                return Ack(0, 0x0085, id, data);
            }
            case 0x0086: {  // WRITEMEM
                ++m_counts.writemem;
                std::vector<uint8_t> index(4, 0);
                if (size < 8 || (size - 4) % 4)
                    return Ack(0x8002, 0x0087, id, index);
                m_memory.Write(Get32(p), p + 4, size - 4);
                Put16(index, 2, static_cast<uint16_t>(size - 4));
                return Ack(0, 0x0087, id, index);
            }
            case 0x0002: {  // DISCOVERY: the record mirrors the first bootstrap registers
                ++m_counts.others;
                std::vector<uint8_t> record(248);
                m_memory.Read(0, record.data(), record.size());
                return Ack(0, 0x0003, id, record);
            }
            default:
                ++m_counts.others;
                return Ack(0x8001, static_cast<uint16_t>(message + 1), id, {});
        }
    }
    const Counts& Totals() const { return m_counts; }

private:
    Memory& m_memory;
    uint32_t m_descriptionSize;
    uint16_t m_controller = 0;
    std::chrono::steady_clock::time_point m_controllerHeard;
    Counts m_counts;
};

void Stop(int) {
    g_stop = 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string description, countFile;
    int port = 3956;
    long delayUs = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--description")
            description = argv[i + 1];
        else if (option == "--port")
            port = std::atoi(argv[i + 1]);
        else if (option == "--delay-us")
            delayUs = std::atol(argv[i + 1]);
        else if (option == "--count-file")
            countFile = argv[i + 1];
    }
    if (description.empty()) {
        std::fprintf(stderr, "usage: %s --description FILE [--port N] [--delay-us N] [--count-file PATH]\n",
                     argv[0]);
        return 2;
    }
    std::ifstream in(description, std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (xml.empty()) {
        std::fprintf(stderr, "cannot read %s\n", description.c_str());
        return 1;
    }

    Memory memory;
    size_t present = 0, total = 0;
    try {
        MakeImage(description, memory, present, total);
    } catch (const GenICam::GenericException& e) {
        std::fprintf(stderr, "%s does not load: %s\n", description.c_str(), e.GetDescription());
        return 1;
    }
    memory.Write(kDescriptionAddress, reinterpret_cast<const uint8_t*>(xml.data()), xml.size());
    const std::string name = description.substr(description.find_last_of('/') + 1);
    char url[512];
    std::snprintf(url, sizeof url, "Local:%s;%X;%zX", name.c_str(), kDescriptionAddress, xml.size());
    memory.Set32(0x0000, 0x00020000);  // version 2.0
    memory.Set32(0x0004, 0x80000000);  // big-endian device
    memory.SetText(0x0048, "LxBench");
    memory.SetText(0x0068, "ScriptedCamera");
    memory.SetText(0x00D8, "SCRIPTED1");
    for (uint32_t at = 0x0200; at < 0x0400; ++at)
        memory.Set(at, 0);
    memory.SetText(0x0200, url);
    memory.Set32(0x0934, 0x3);   // several registers per READREG, WRITEMEM
    memory.Set32(0x0938, 3000);  // heartbeat time-out
    memory.Set32(0x0A00, 0);

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("bind 127.0.0.1");
        return 1;
    }
    const int counts =
        countFile.empty() ? -1 : ::open(countFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    signal(SIGTERM, Stop);
    signal(SIGINT, Stop);
    std::printf(
        "ready: %zu of %zu features present, a description of %zu bytes at 0x%X, answers after %ld us\n",
        present, total, xml.size(), kDescriptionAddress, delayUs);
    std::fflush(stdout);

    Server server(memory, static_cast<uint32_t>(xml.size()));
    std::vector<uint8_t> buffer(2048);
    while (!g_stop) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 100) <= 0)
            continue;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t received =
            ::recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (received < 8 || buffer[0] != 0x42)
            continue;
        const uint16_t message = static_cast<uint16_t>(buffer[2] << 8 | buffer[3]);
        const uint16_t id = static_cast<uint16_t>(buffer[6] << 8 | buffer[7]);
        const size_t announced = std::min<size_t>(static_cast<size_t>(buffer[4] << 8 | buffer[5]),
                                                  static_cast<size_t>(received) - 8);
        const std::vector<uint8_t> answer =
            server.Answer(message, id, buffer.data() + 8, announced, ntohs(from.sin_port));
        if (counts >= 0) {
            const std::string line = server.Totals().Line();
            if (::pwrite(counts, line.data(), line.size(), 0) < 0)
                std::perror("count file");
            if (::ftruncate(counts, static_cast<off_t>(line.size())) != 0)
                std::perror("count file");
        }
        if (delayUs > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        ::sendto(fd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
    if (counts >= 0)
        ::close(counts);
    ::close(fd);
    return 0;
}
