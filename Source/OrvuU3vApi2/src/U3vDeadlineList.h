// Time-outs that run on the event-pump thread. The pump asks how long it may sleep before the
// next deadline and runs the due ones whenever it wakes, so that a stream request that
// completes in time (armed at its leader, cancelled at its trailer, both on the pump) costs
// neither a timer thread nor a wake-up. Each arming has its own id, passed to its callback:
// the receiver compares it with the id its entry holds now and ignores a late one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class U3V_DeadlineList {
public:
    using Clock = std::chrono::steady_clock;
    using Callback = void (*)(uint32_t id, void* context);

    // `wake` cuts the driving thread's wait short; it is called (outside the list's lock) when
    // another thread arms a deadline earlier than the one the driver plans to wake for.
    explicit U3V_DeadlineList(std::function<void()> wake = nullptr);
    U3V_DeadlineList(const U3V_DeadlineList&) = delete;
    U3V_DeadlineList& operator=(const U3V_DeadlineList&) = delete;

    // The callback runs once with (id, context) on the driving thread `milliseconds` from now,
    // unless cancelled first. Answers the id (never 0), or 0 when no entry could be stored.
    uint32_t Arm(void* context, Callback callback, uint64_t milliseconds);
    // Nothing when the callback has run or is running (the receiver then sees an old id).
    void Cancel(uint32_t id);
    // Cancels every deadline of `context` and waits until no callback for it is running
    // (unless called on the driving thread itself): afterwards the context may be freed. Call
    // it without holding a lock that the callbacks take.
    void Forget(void* context);

    // Driving thread: runs every due callback, earliest first, and answers how long it may
    // wait for the next deadline (at most `longest`).
    Clock::duration RunDue(Clock::duration longest);

private:
    struct Entry {
        uint32_t id;
        Clock::time_point deadline;
        void* context;
        Callback callback;
    };

    const std::function<void()> wake_;
    std::mutex lock_;
    std::condition_variable callbackDone_;
    std::vector<Entry> entries_;  // a few: one per stream request between leader and trailer
    uint32_t nextId_ = 1;
    std::thread::id driver_;
    Clock::time_point plannedWake_ = Clock::time_point::max();  // none planned: wake for any
    void* running_ = nullptr;  // context whose callback runs right now
};
