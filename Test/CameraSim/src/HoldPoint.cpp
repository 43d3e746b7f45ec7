/*
 * Holds one armed point at a time under a mutex. arm and release set or clear it, pass counts down
 * the skips and blocks the chosen call, and waitHeld lets the test see that the call is blocked.
 */
#include "HoldPoint.h"

#include "WaitUpTo.h"

namespace camsim {

void HoldPoint::arm(int point, uint32_t skip) {
    std::lock_guard<std::mutex> lock(m_);
    point_ = point;
    skip_ = skip;
}

bool HoldPoint::armedFor(int point) {
    std::lock_guard<std::mutex> lock(m_);
    return point_ != 0 && point_ == point;
}

void HoldPoint::pass(int point) {
    std::unique_lock<std::mutex> lock(m_);
    if (point_ == 0 || point_ != point) return;
    if (skip_ > 0) {
        --skip_;
        return;
    }
    point_ = 0;  // one call only
    held_ = true;
    // Only a release made after this point frees the call; one made earlier merely disarmed.
    const uint64_t releases = releases_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return releases_ != releases; });
    held_ = false;
}

bool HoldPoint::waitHeld(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(m_);
    return waitUpTo(cv_, lock, timeoutMs, [&] { return held_; });
}

void HoldPoint::release() {
    std::lock_guard<std::mutex> lock(m_);
    point_ = 0;
    ++releases_;
    cv_.notify_all();
}

}  // namespace camsim
