// One point of a camera where a test holds a call (camsim_hold_at): the call that reaches the
// armed point, after `skip` others have passed it, waits there until the test releases it or
// the camera is unplugged.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace camsim {

class HoldPoint {
public:
    void arm(int point, uint32_t skip);
    bool armedFor(int point);
    // Called by every call that passes `point`; the one to hold waits here.
    void pass(int point);
    bool waitHeld(uint32_t timeoutMs);  // 0: without limit
    // Lets a held call go on and disarms (also on unplug and reset).
    void release();

private:
    std::mutex m_;
    std::condition_variable cv_;
    int point_ = 0;  // camsim_hold_point; 0 = disarmed
    uint32_t skip_ = 0;
    bool held_ = false;
    uint64_t releases_ = 0;
};

}  // namespace camsim
