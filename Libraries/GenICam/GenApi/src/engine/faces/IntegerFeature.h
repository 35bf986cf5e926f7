#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/faces/NumberFeature.h"

namespace GenApi {
namespace Impl {

// The IInteger face of a node kind: what integers add to the shared number face, namely steps
// of Inc from Min, and the representations (hexadecimal, IPv4 and MAC addresses) in texts.
template <class Base>
class IntegerFeature : public NumberFeature<int64_t, Base> {
public:
    using NumberFeature<int64_t, Base>::NumberFeature;

    EIncMode GetIncMode() override { return fixedIncrement; }
    int64_t GetInc() override {
        Scope scope(this);
        int64_t inc = this->InternalGetIntInc();
        return inc > 0 ? inc : 1;
    }
    gcstring GetUnit() override { return this->m_unit; }

protected:
    void CheckIncrement(int64_t value, int64_t low, const char* operation) override {
        int64_t inc = this->InternalGetIntInc();
        if (inc <= 1)
            return;
        // Unsigned arithmetic: value - low may not fit a signed 64-bit number.
        uint64_t distance = static_cast<uint64_t>(value) - static_cast<uint64_t>(low);
        if (distance % static_cast<uint64_t>(inc) != 0)
            this->template Fail<GenICam::OutOfRangeException>(
                operation, FormatText("Value %lld must be equal to Min %lld plus a multiple of Inc %lld",
                                      static_cast<long long>(value), static_cast<long long>(low),
                                      static_cast<long long>(inc)));
    }
    std::string InternalToString(bool verify, bool ignoreCache) override {
        int64_t value = this->InternalGetInt(verify, ignoreCache);
        const ERepresentation representation = this->m_representation;
        if (representation == HexNumber)
            return FormatText("0x%llx", static_cast<unsigned long long>(value));
        if (representation == IPV4Address && value >= 0 && value <= 0xFFFFFFFFLL)
            return FormatText("%u.%u.%u.%u", unsigned(value >> 24) & 255, unsigned(value >> 16) & 255,
                              unsigned(value >> 8) & 255, unsigned(value) & 255);
        if (representation == MACAddress && value >= 0 && value <= 0xFFFFFFFFFFFFLL)
            return FormatText("%02x:%02x:%02x:%02x:%02x:%02x", unsigned(value >> 40) & 255,
                              unsigned(value >> 32) & 255, unsigned(value >> 24) & 255,
                              unsigned(value >> 16) & 255, unsigned(value >> 8) & 255, unsigned(value) & 255);
        return std::to_string(value);
    }
    // A number, or an address written the way its representation shows it.
    bool ParseText(const std::string& text, int64_t& value) const override {
        if (ParseInt64(text.c_str(), value))
            return true;
        unsigned parts[6];
        char tail;
        const ERepresentation representation = this->m_representation;
        if (representation == IPV4Address && std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1],
                                                         &parts[2], &parts[3], &tail) == 4)
            return JoinBytes(parts, 4, value);
        if (representation == MACAddress &&
            std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x%c", &parts[0], &parts[1], &parts[2], &parts[3],
                        &parts[4], &parts[5], &tail) == 6)
            return JoinBytes(parts, 6, value);
        return false;
    }

private:
    // The bytes of an address, most significant first; false when a part is no byte.
    static bool JoinBytes(const unsigned* parts, int count, int64_t& value) {
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (parts[i] > 255)
                return false;
            value = (value << 8) | parts[i];
        }
        return true;
    }
};

}  // namespace Impl
}  // namespace GenApi
