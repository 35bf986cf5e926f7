#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "GenApi/GenApi.h"

namespace LxTest {

// A device memory over the whole address range: bytes read as a pattern derived from the address
// and the seed (seed 0: zeros) until they are written, and keep what was written. Fresh ports
// with the same seed are the same device.
class PatternMemoryPort : public virtual GenApi::IPort {
public:
    explicit PatternMemoryPort(uint32_t seed = 0) : m_seed(seed) {}

    GenApi::EAccessMode GetAccessMode() const override { return GenApi::RW; }
    void Read(void* buffer, int64_t address, int64_t length) override {
        auto* bytes = static_cast<uint8_t*>(buffer);
        for (int64_t i = 0; i < length; ++i) {
            const uint64_t at = static_cast<uint64_t>(address) + static_cast<uint64_t>(i);
            auto page = m_pages.find(at / kPageSize);
            bytes[i] = page == m_pages.end() ? Pattern(at) : page->second[at % kPageSize];
        }
    }
    void Write(const void* buffer, int64_t address, int64_t length) override {
        ++writes;
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        for (int64_t i = 0; i < length; ++i) {
            const uint64_t at = static_cast<uint64_t>(address) + static_cast<uint64_t>(i);
            auto inserted = m_pages.try_emplace(at / kPageSize);
            if (inserted.second)
                for (uint64_t b = 0; b < kPageSize; ++b)
                    inserted.first->second[b] = Pattern(at / kPageSize * kPageSize + b);
            inserted.first->second[at % kPageSize] = bytes[i];
        }
    }

    int writes = 0;

private:
    static constexpr uint64_t kPageSize = 4096;
    uint8_t Pattern(uint64_t at) const {
        return m_seed == 0 ? 0 : static_cast<uint8_t>((at + m_seed) * 31 + 7);
    }

    uint32_t m_seed;
    std::unordered_map<uint64_t, std::array<uint8_t, kPageSize>> m_pages;
};

}  // namespace LxTest
