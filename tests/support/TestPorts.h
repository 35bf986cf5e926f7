#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "GenApi/GenApi.h"

namespace LxTest {

// A device memory: a byte array from address 0 on, with counters of what went over the port.
class MemoryPort : public virtual GenApi::IPort {
public:
    explicit MemoryPort(size_t size = 0x10000, GenApi::EAccessMode mode = GenApi::RW)
        : memory(size, 0), accessMode(mode) {}

    GenApi::EAccessMode GetAccessMode() const override { return accessMode; }
    void Read(void* buffer, int64_t address, int64_t length) override {
        ++reads;
        Check(address, length);
        std::memcpy(buffer, memory.data() + address, static_cast<size_t>(length));
    }
    void Write(const void* buffer, int64_t address, int64_t length) override {
        ++writes;
        Check(address, length);
        std::memcpy(memory.data() + address, buffer, static_cast<size_t>(length));
    }

    void Put32(int64_t address, uint32_t value, bool bigEndian = false) {
        for (int i = 0; i < 4; ++i)
            memory[static_cast<size_t>(address + i)] =
                static_cast<uint8_t>(bigEndian ? value >> (8 * (3 - i)) : value >> (8 * i));
    }
    void PutText(int64_t address, const char* text) {
        std::memcpy(memory.data() + address, text, std::strlen(text));
    }
    uint32_t Get32(int64_t address, bool bigEndian = false) const {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            uint32_t byte = memory[static_cast<size_t>(address + i)];
            value |= bigEndian ? byte << (8 * (3 - i)) : byte << (8 * i);
        }
        return value;
    }

    std::vector<uint8_t> memory;
    GenApi::EAccessMode accessMode;
    int reads = 0;
    int writes = 0;

private:
    void Check(int64_t address, int64_t length) const {
        if (address < 0 || length < 0 || static_cast<uint64_t>(address + length) > memory.size())
            throw GenICam::RuntimeException("Address out of the test memory");
    }
};

// Answers every read with bytes derived from the address; accepts every write.
class PatternPort : public GenApi::IPort {
public:
    GenApi::EAccessMode GetAccessMode() const override { return GenApi::RW; }
    void Read(void* buffer, int64_t address, int64_t length) override {
        auto* bytes = static_cast<uint8_t*>(buffer);
        for (int64_t i = 0; i < length; ++i)
            bytes[i] =
                static_cast<uint8_t>((static_cast<uint64_t>(address) + static_cast<uint64_t>(i)) * 31 + 7);
    }
    void Write(const void*, int64_t, int64_t) override {}
};

// A port of kind Base that also reads stacked: each entry as Base reads it, an entry at an address
// in `failing` (or one that Base refuses) left unfilled. Counts single and stacked reads apart,
// and logs every transfer in order ("R 0x10 4", "W 0x10 4", "S 3" for a stacked read of three).
template <class Base>
class StackedPort : public Base, public GenApi::IPortStacked {
public:
    using Base::Base;

    void Read(void* buffer, int64_t address, int64_t length) override {
        ++singleReads;
        Log('R', address, length);
        Base::Read(buffer, address, length);
    }
    void Write(const void* buffer, int64_t address, int64_t length) override {
        Log('W', address, length);
        Base::Write(buffer, address, length);
    }
    void ReadStacked(GenApi::PORT_REGISTER_STACK_ENTRY* entries, size_t count, bool* filled) override {
        ++stackedReads;
        stackedEntries += count;
        transfers.push_back("S " + std::to_string(count));
        if (refuseAll)
            throw GenICam::RuntimeException("The device is gone");
        for (size_t i = 0; i < count; ++i) {
            filled[i] = false;
            if (failing.count(entries[i].Address))
                continue;
            try {
                Base::Read(entries[i].pBuffer, static_cast<int64_t>(entries[i].Address),
                           static_cast<int64_t>(entries[i].Size));
                filled[i] = true;
            } catch (const GenICam::GenericException&) {
            }
        }
    }

    int singleReads = 0;
    int stackedReads = 0;
    size_t stackedEntries = 0;
    std::set<uint64_t> failing;
    bool refuseAll = false;
    std::vector<std::string> transfers;

private:
    void Log(char kind, int64_t address, int64_t length) {
        char text[64];
        std::snprintf(text, sizeof text, "%c 0x%llx %lld", kind, static_cast<unsigned long long>(address),
                      static_cast<long long>(length));
        transfers.push_back(text);
    }
};

using StackedMemoryPort = StackedPort<MemoryPort>;

}  // namespace LxTest
