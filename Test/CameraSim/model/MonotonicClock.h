// Nanoseconds of the monotonic clock: the one time base of the camera model (frame
// pacing, event timestamps) and the USB device (leader timestamps, ABRM timestamp), so
// that both count device time from the same power-up.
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
