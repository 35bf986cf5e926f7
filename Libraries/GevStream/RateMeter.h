#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace LxGevStreamLib {

// Frames and bytes per second over the last second, in tenths of a second.
class RateMeter {
public:
    using Clock = std::chrono::steady_clock;

    void Add(Clock::time_point now, uint64_t bytes);
    void Rates(Clock::time_point now, double& framesPerSecond, double& bytesPerSecond) const;
    void Reset() { m_buckets = {}; }

private:
    struct Bucket {
        int64_t tenth = -1;  // since the clock's epoch
        uint64_t frames = 0;
        uint64_t bytes = 0;
    };
    static int64_t Tenth(Clock::time_point now);

    // One more than the window: the tenth being filled.
    std::array<Bucket, 11> m_buckets{};
};

}  // namespace LxGevStreamLib
