#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace GenApi {
namespace Impl {

class PortNode;

// A range of a port's address space, as registers read it.
struct RegisterRange {
    PortNode* port;
    int64_t address;
    int64_t length;

    bool operator==(const RegisterRange& other) const {
        return port == other.port && address == other.address && length == other.length;
    }
    struct Hash {
        size_t operator()(const RegisterRange& range) const {
            uint64_t hash = reinterpret_cast<uintptr_t>(range.port) * 0x9E3779B97F4A7C15ull;
            hash = (hash ^ static_cast<uint64_t>(range.address)) * 0xFF51AFD7ED558CCDull;
            hash = (hash ^ static_cast<uint64_t>(range.length)) * 0xC4CEB9FE1A85EC53ull;
            return static_cast<size_t>(hash ^ (hash >> 32));
        }
    };
};

// The bytes that a read batch read from the device, range by range. Registers are served from it
// while the batch lasts, also those whose values may not be kept beyond it.
class BatchStore {
public:
    const std::vector<uint8_t>* Find(const RegisterRange& range) const {
        auto found = m_values.find(range);
        return found == m_values.end() ? nullptr : &found->second;
    }
    void Put(const RegisterRange& range, const uint8_t* bytes) {
        m_values[range].assign(bytes, bytes + range.length);
    }
    void Clear() { m_values.clear(); }

private:
    std::unordered_map<RegisterRange, std::vector<uint8_t>, RegisterRange::Hash> m_values;
};

}  // namespace Impl
}  // namespace GenApi
