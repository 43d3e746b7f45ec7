/*
 * Runs a body on a named thread after an optional set-up, and publishes the thread's kernel id
 * while the body runs.
 */
#include "CameraThread.h"

#include <pthread.h>
#include <unistd.h>

#include <future>

namespace camsim {

void CameraThread::start(const char* name, std::function<void()> setUp, std::function<void()> body) {
    std::promise<void> running;
    std::future<void> ready = running.get_future();
    // `running` lives on start's stack, which stays alive because start waits for set_value.
    thread_ = std::thread([this, name, &running, setUp = std::move(setUp), body = std::move(body)] {
        pthread_setname_np(pthread_self(), name);
        if (setUp) setUp();
        id_ = gettid();
        running.set_value();
        body();
        id_ = 0;
    });
    ready.wait();
}

void CameraThread::join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace camsim
