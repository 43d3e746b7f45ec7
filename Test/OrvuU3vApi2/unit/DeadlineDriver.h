// Drives a deadline list the way the event-pump thread does: runs the due callbacks, then
// sleeps until the next deadline, one slice at most, or until the list wakes it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "U3vDeadlineList.h"

class DeadlineDriver {
public:
    DeadlineDriver() : thread_([this] { Run(); }) {}
    ~DeadlineDriver() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wakeUp_.notify_all();
        thread_.join();
    }
    DeadlineDriver(const DeadlineDriver&) = delete;
    DeadlineDriver& operator=(const DeadlineDriver&) = delete;

    U3V_DeadlineList list{[this] { Wake(); }};

private:
    void Wake() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            woken_ = true;
        }
        wakeUp_.notify_all();
    }
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            lock.unlock();
            const auto wait = list.RunDue(std::chrono::milliseconds(100));
            lock.lock();
            wakeUp_.wait_for(lock, wait, [this] { return stop_ || woken_; });
            woken_ = false;
        }
    }

    std::mutex mutex_;
    std::condition_variable wakeUp_;
    bool stop_ = false;
    bool woken_ = false;
    std::thread thread_;  // last: starts once the rest is built
};
