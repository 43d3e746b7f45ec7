/*
 * Keeps a small unsorted list of deadlines, each with a context and a plain callback, and runs the
 * due ones on whichever thread calls RunDue. Arm and Cancel may come from any thread; RunDue
 * records its caller as the driver and tells it how long to wait before the next deadline. Arm
 * uses the driver's planned wake time to decide whether to call the wake function. Forget removes
 * a context's deadlines and waits out a running callback, using the context that RunDue marks as
 * running.
 */
#include "U3vDeadlineList.h"

#include <algorithm>
#include <new>

U3V_DeadlineList::U3V_DeadlineList(std::function<void()> wake) : wake_(std::move(wake)) {
    // Room for a typical handful of entries, so early arms do not grow the vector.
    entries_.reserve(16);
}

uint32_t U3V_DeadlineList::Arm(void* context, Callback callback, uint64_t milliseconds) {
    // Far deadlines are capped where the clock cannot overflow; they never come anyway.
    const auto delay = std::chrono::milliseconds(std::min<uint64_t>(milliseconds, uint64_t(1) << 40));
    const Clock::time_point deadline = Clock::now() + delay;
    bool wake = false;
    uint32_t id = 0;
    {
        std::lock_guard<std::mutex> lock(lock_);
        id = nextId_;
        // Ids wrap from 0xFFFFFFFF to 1, so 0 stays free to mean failure.
        nextId_ = nextId_ == 0xFFFFFFFFu ? 1 : nextId_ + 1;
        try {
            entries_.push_back(Entry{id, deadline, context, callback});
        } catch (const std::bad_alloc&) {
            // The id was consumed anyway; the caller only sees 0.
            return 0;
        }
        // The driver's own arms need no wake, since it recomputes its wait after RunDue.
        // plannedWake_ is lowered here, so a second, later arm before the next RunDue does not
        // wake again.
        wake = std::this_thread::get_id() != driver_ && deadline < plannedWake_;
        if (wake) plannedWake_ = deadline;
    }
    // Called outside the lock, so the wake function may itself take locks without ordering against
    // lock_.
    if (wake && wake_) wake_();
    return id;
}

void U3V_DeadlineList::Cancel(uint32_t id) {
    if (id == 0) return;
    std::lock_guard<std::mutex> lock(lock_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    // Only the first match goes; ids are unique among stored entries.
    if (it != entries_.end()) entries_.erase(it);
}

void U3V_DeadlineList::Forget(void* context) {
    std::unique_lock<std::mutex> lock(lock_);
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [context](const Entry& e) { return e.context == context; }),
                   entries_.end());
    // On the driver, waiting would deadlock whenever the caller is itself the running callback.
    if (std::this_thread::get_id() == driver_) return;
    callbackDone_.wait(lock, [&] { return running_ != context; });
}

U3V_DeadlineList::Clock::duration U3V_DeadlineList::RunDue(Clock::duration longest) {
    std::unique_lock<std::mutex> lock(lock_);
    driver_ = std::this_thread::get_id();
    Clock::time_point now = Clock::now();
    for (;;) {
        auto due = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            // Takes the earliest due entry, so deadlines at 5 ms and 3 ms in the past run in the
            // order 3 then 5.
            if (it->deadline <= now && (due == entries_.end() || it->deadline < due->deadline)) due = it;
        }
        if (due == entries_.end()) break;
        // Copied before erase, which invalidates the iterator, and before unlocking, so the
        // callback may arm or cancel.
        const Entry entry = *due;
        entries_.erase(due);
        running_ = entry.context;
        lock.unlock();
        entry.callback(entry.id, entry.context);
        lock.lock();
        running_ = nullptr;
        callbackDone_.notify_all();
        // Rescans after each callback, since the list changed while unlocked and time has passed.
        now = Clock::now();
    }
    Clock::time_point wake = now + longest;
    for (const Entry& e : entries_) wake = std::min(wake, e.deadline);
    plannedWake_ = wake;
    // Never negative: every entry left is after now. For example, longest 100 ms and one entry due
    // in 30 ms gives 30 ms.
    return wake - now;
}
