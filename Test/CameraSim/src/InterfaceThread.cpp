/*
 * Drives the interface's device thread through two flags: stop_ ends the loop and makes every
 * sleep return false, while abandon_ makes a blocked device write give up. Each time abandon_ is
 * set, endpoint_.wake() follows, so a write blocked inside InEndpoint checks the flag again.
 */
#include "InterfaceThread.h"

#include "InEndpoint.h"

namespace camsim {

void InterfaceThread::start(const char* name, std::function<void()> loop) {
    thread_.start(name, nullptr, std::move(loop));
}

void InterfaceThread::stop() {
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
        abandon_ = true;
        cv_.notify_all();
    }
    // This is called outside m_ because the endpoint has its own lock. Waking it lets a write
    // blocked there see abandon_ and return, so the loop can end before join waits for it.
    endpoint_.wake();
    thread_.join();
}

void InterfaceThread::wake() {
    std::lock_guard<std::mutex> lock(m_);
    woken_ = true;
    cv_.notify_all();
}

void InterfaceThread::controlChanged(bool enabled) {
    if (!enabled) {
        abandon_ = true;
        endpoint_.wake();
    }
    wake();
}

bool InterfaceThread::sleep(std::chrono::nanoseconds timeout) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait_for(lock, timeout, [&] { return stop_ || woken_; });
    // woken_ is cleared whether the sleep was woken or timed out, so one wake ends at most one
    // sleep. A wake that arrives before sleep starts is not lost, because the predicate is already
    // true.
    woken_ = false;
    return !stop_;
}

void InterfaceThread::holdUntilStopped(std::chrono::nanoseconds limit) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait_for(lock, limit, [&] { return stop_.load(); });
}

}  // namespace camsim
