// The test's hold on a program's event handling (camsim_hold_event_handling): while it is
// held, each round of event handling, once it has taken what it is about to deliver, waits
// until the test lets it pass. Also counts the program's wake-ups of its event thread
// (libusb_interrupt_event_handler), which tell a test that the program asks for a round.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace camsim {

class EventGate {
public:
    void hold(bool held);
    void passOne();
    // A round waits that no pass has let go. 0: without limit.
    bool waitRoundHeld(uint32_t timeoutMs);
    // A round of event handling is about to deliver; waits while the gate is held.
    void enter();

    void noteInterrupt();
    uint64_t interrupts();
    bool waitInterrupts(uint64_t count, uint32_t timeoutMs);  // 0: without limit

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool held_ = false;
    uint32_t passes_ = 0;   // passes that no round has taken yet
    uint32_t waiting_ = 0;  // rounds waiting at the gate
    uint64_t interrupts_ = 0;
};

extern EventGate eventGate;

}  // namespace camsim
