// The device thread behind a bulk IN interface (stream or event): it runs its channel's
// loop until the device stops, sleeps until woken (a register write, a trigger) or its
// poll time has passed, and makes the device write in progress give up when the host
// switches the interface off or the device stops.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "CameraThread.h"

namespace camsim {

class InEndpoint;

class InterfaceThread {
public:
    explicit InterfaceThread(InEndpoint& endpoint) : endpoint_(endpoint) {}
    ~InterfaceThread() { stop(); }
    InterfaceThread(const InterfaceThread&) = delete;
    InterfaceThread& operator=(const InterfaceThread&) = delete;

    // Returns once the thread runs under `name` (see CameraThread).
    void start(const char* name, std::function<void()> loop);
    // Ends the loop and joins it (unless called from the loop itself).
    void stop();
    bool stopping() const { return stop_.load(); }
    pid_t threadId() const { return thread_.id(); }
    void wake();
    // The host wrote the interface's control bit; off abandons the write in progress.
    void controlChanged(bool enabled);

    // Sleeps until woken, stopped or `timeout` has passed; false when stopping.
    bool sleep(std::chrono::nanoseconds timeout);
    // Sleeps until stopped, at most `limit`.
    void holdUntilStopped(std::chrono::nanoseconds limit);

    // The flag device writes watch: true once the interface went off or the device stops.
    const std::atomic<bool>& abandon() const { return abandon_; }
    // A new frame or batch of packets starts sending.
    void resetAbandon() { abandon_ = false; }

private:
    InEndpoint& endpoint_;
    std::mutex m_;
    std::condition_variable cv_;
    bool woken_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> abandon_{false};
    CameraThread thread_;
};

}  // namespace camsim
