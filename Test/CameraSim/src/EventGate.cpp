/*
 * Keeps all gate state under one mutex and wakes every waiter on each change. The test side (hold,
 * passOne, waitRoundHeld, waitInterrupts) and the event-handling side (enter, noteInterrupt) see
 * each other's steps through it.
 */
#include "EventGate.h"

#include "WaitUpTo.h"

namespace camsim {

EventGate eventGate;

void EventGate::hold(bool held) {
    std::lock_guard<std::mutex> lock(m_);
    held_ = held;
    // Passes left over never carry into a new hold or a release.
    passes_ = 0;
    cv_.notify_all();
}

void EventGate::passOne() {
    std::lock_guard<std::mutex> lock(m_);
    if (held_) ++passes_;
    cv_.notify_all();
}

bool EventGate::waitRoundHeld(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(m_);
    // A round that a pass let go still counts in waiting_ until it wakes.
    return waitUpTo(cv_, lock, timeoutMs, [&] { return waiting_ > passes_; });
}

void EventGate::enter() {
    std::unique_lock<std::mutex> lock(m_);
    if (!held_) return;
    ++waiting_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return !held_ || passes_ > 0; });
    // After hold(false) passes_ is already 0, so there is nothing to take.
    if (held_) --passes_;
    --waiting_;
}

void EventGate::noteInterrupt() {
    std::lock_guard<std::mutex> lock(m_);
    ++interrupts_;
    cv_.notify_all();
}

uint64_t EventGate::interrupts() {
    std::lock_guard<std::mutex> lock(m_);
    return interrupts_;
}

bool EventGate::waitInterrupts(uint64_t count, uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(m_);
    return waitUpTo(cv_, lock, timeoutMs, [&] { return interrupts_ >= count; });
}

}  // namespace camsim
