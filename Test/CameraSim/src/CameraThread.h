// One of a camera's own threads (control, stream, event). It runs under a name that begins
// "camsim " and is listed by the camera (camsim_thread_ids) from the moment start returns, so
// that whoever looks at the process's threads once a camera is plugged finds all of them as
// they run: a benchmark accounts the host's processor time apart from the camera's, and
// places the camera on a processor of its own.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <thread>

namespace camsim {

class CameraThread {
public:
    CameraThread() = default;
    CameraThread(const CameraThread&) = delete;
    CameraThread& operator=(const CameraThread&) = delete;

    // Runs `body` on a new thread named `name` (at most 15 characters); returns once the
    // thread runs under that name and `setUp` (its scheduling) has run on it.
    void start(const char* name, std::function<void()> setUp, std::function<void()> body);
    // Waits for the thread to end (unless called from the thread itself).
    void join();
    // The kernel's id of the running thread; 0 before start and once it has ended.
    pid_t id() const { return id_.load(); }

private:
    std::thread thread_;
    std::atomic<pid_t> id_{0};
};

}  // namespace camsim
