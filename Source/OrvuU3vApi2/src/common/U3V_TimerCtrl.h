// The timer pool: one-shot timers that are armed and cancelled without creating threads.
//
// Three timers are made at start; a fourth (and so on) only when all are in use at once, and
// the pool never shrinks. A cancelled timer is handed out again only after its thread has
// finished the cancelled cycle: the timer's thread frees it as that cycle ends (or PutTimer, when
// the cycle was already over). The recycle thread frees what reaches the recycle list.
#pragma once

#include "SignalObject.h"
#include "U3V_Timer.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class U3V_TimerCtrl {
public:
    // Status codes of the transport library used by the pool.
    static constexpr uint32_t kStsSuccess = 0;
    static constexpr uint32_t kStsNoMemory = 10;
    static constexpr uint32_t kStsTimeout = 13;
    static constexpr uint32_t kStsInsufficientTimerResource = 21;
    static constexpr size_t kInitialTimers = 3;

    U3V_TimerCtrl();
    ~U3V_TimerCtrl();  // runs PoolDestroy

    U3V_TimerCtrl(const U3V_TimerCtrl&) = delete;
    U3V_TimerCtrl& operator=(const U3V_TimerCtrl&) = delete;

    // Starts the recycle thread and makes the first three timers. On failure everything made is
    // destroyed again and the failing step's status returned (21, 13 or 10).
    uint32_t PoolCreate();

    // Stops the recycle thread, then ends and deletes every timer (last made first). Call it
    // after every user of the pool has handed its timers back.
    void PoolDestroy();

    // A free timer, or a new one when none is free; nullptr when a new one cannot be made.
    U3V_Timer* GetTimer();

    // Cancels the timer and hands it back; it becomes free once its thread has finished the
    // current cycle. Callable from any thread, also from the timer's own callback.
    void PutTimer(U3V_Timer* timer);

    // Next arming id: 1, 2, ..., 0xFFFFFFFE, then 1 again (0 and 0xFFFFFFFF never appear).
    uint32_t GetInternalTimerId();

    // Waits until no callback for `context` is running on any timer thread (callbacks on the
    // calling thread itself are not waited for). Hand the context's timers back first and call
    // this without holding a lock that the callback takes: afterwards the context may be freed.
    void WaitForCallbacks(void* context);

    // Diagnostics: every timer made so far / timers ready to be handed out.
    size_t TimerCount() const;
    size_t FreeCount() const;

    // Diagnostics: the next id to hand out (values outside 1..0xFFFFFFFE restart at 1).
    void SetNextTimerId(uint64_t next);

private:
    friend class U3V_Timer;

    uint32_t StartRecycleThread();
    uint32_t PoolCreateNewTimer(U3V_Timer** out);
    void RecycleThreadMain();  // OVU3VTimerRecycleThread
    // Called by a timer thread as a cycle ends: frees the timer when it was handed back meanwhile.
    void EndCycle(U3V_Timer* timer);
    void FreeAfterCycle(U3V_Timer* timer);

    // Called by a timer thread around its callback.
    bool BeginCallback(U3V_Timer* timer, void* context);
    void EndCallback(U3V_Timer* timer);

    std::thread recycleThread_;
    std::atomic<bool> stop_{false};
    _U3V_SIG_HANDLE startSignal_;
    _U3V_SIG_HANDLE recycleSignal_;
    bool signalsOpen_ = false;

    std::mutex recycleLock_;
    std::deque<U3V_Timer*> recycleList_;  // first in, first out

    std::mutex idLock_;
    uint64_t nextId_ = 1;

    mutable std::mutex allLock_;
    std::vector<std::unique_ptr<U3V_Timer>> allTimers_;

    mutable std::mutex freeLock_;
    std::vector<U3V_Timer*> freeList_;  // last in, first out

    std::mutex callbackLock_;
    std::condition_variable callbackDone_;
};
