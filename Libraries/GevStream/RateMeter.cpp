#include "RateMeter.h"

namespace LxGevStreamLib {

namespace {
constexpr int64_t kWindowTenths = 10;
}

int64_t RateMeter::Tenth(Clock::time_point now) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() / 100;
}

void RateMeter::Add(Clock::time_point now, uint64_t bytes) {
    const int64_t tenth = Tenth(now);
    Bucket& bucket = m_buckets[static_cast<size_t>(tenth % static_cast<int64_t>(m_buckets.size()))];
    if (bucket.tenth != tenth)
        bucket = Bucket{tenth, 0, 0};
    ++bucket.frames;
    bucket.bytes += bytes;
}

void RateMeter::Rates(Clock::time_point now, double& framesPerSecond, double& bytesPerSecond) const {
    // The ten tenths before the current one: a full second, none of it still filling.
    const int64_t current = Tenth(now);
    uint64_t frames = 0, bytes = 0;
    for (const Bucket& bucket : m_buckets)
        if (bucket.tenth >= current - kWindowTenths && bucket.tenth < current) {
            frames += bucket.frames;
            bytes += bucket.bytes;
        }
    framesPerSecond = static_cast<double>(frames);
    bytesPerSecond = static_cast<double>(bytes);
}

}  // namespace LxGevStreamLib
