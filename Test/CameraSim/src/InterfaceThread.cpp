#include "InterfaceThread.h"

#include <pthread.h>

#include "InEndpoint.h"

namespace camsim {

void InterfaceThread::start(const char* name, std::function<void()> loop) {
    thread_ = std::thread([name, loop = std::move(loop)] {
        pthread_setname_np(pthread_self(), name);
        loop();
    });
}

void InterfaceThread::stop() {
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
        abandon_ = true;
        cv_.notify_all();
    }
    endpoint_.wake();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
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
    woken_ = false;
    return !stop_;
}

void InterfaceThread::holdUntilStopped(std::chrono::nanoseconds limit) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait_for(lock, limit, [&] { return stop_.load(); });
}

}  // namespace camsim
