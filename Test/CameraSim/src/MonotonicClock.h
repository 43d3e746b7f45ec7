// Nanoseconds of the monotonic clock, the time base of device timestamps and of the
// camera model's frame pacing.
#pragma once

#include <chrono>
#include <cstdint>

namespace camsim {

inline uint64_t monotonicNs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

}  // namespace camsim
