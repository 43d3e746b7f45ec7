// One one-shot timer with its own thread, handed out by the timer pool (U3V_TimerCtrl).
//
// Life of a timer: free -> handed out (GetTimer) -> armed (SetTimer) -> expired (callback) or
// cancelled (PutTimer) -> recycling -> free. Each arming carries a fresh id; an expiry passes
// that id to the callback, and the receiver compares it with the id its request's timer carries
// now (IsCurrent): a cancelled or reused timer carries another id, so a late expiry is ignored.
#pragma once

#include "SignalObject.h"

#include <atomic>
#include <cstdint>
#include <thread>

class U3V_TimerCtrl;

// Called on the timer's own thread when an arming expires.
using U3V_TimerCallback = void (*)(uint32_t id, void* context);

class U3V_Timer {
public:
    static constexpr uint32_t kNotArmed = 0xFFFFFFFF;

    // The pool supplies the arming ids; the four signals are created here.
    explicit U3V_Timer(U3V_TimerCtrl* pool);
    ~U3V_Timer();  // runs TerminateTimer

    U3V_Timer(const U3V_Timer&) = delete;
    U3V_Timer& operator=(const U3V_Timer&) = delete;

    // Starts the thread and waits up to 3000 ms for it: 0, 13 when it did not report, 10 when
    // it could not be created.
    uint32_t CreateTimer();

    // Arms the timer: the callback runs with (id, context) after `milliseconds` unless it is
    // cancelled first. Does nothing without a thread. Arm once per hand-out. Always 0.
    uint32_t SetTimer(void* context, U3V_TimerCallback callback, uint64_t milliseconds);

    // Cancels the current arming (cuts the sleep short, no callback). Nothing when not armed.
    uint32_t AbortTimer();

    // Forgets the current id without cutting the sleep; for an expiry handler that is handling
    // this very timer (it then hands the timer back itself).
    void Invalidate();

    // Ends the thread (a sleeping arming ends at once without its callback) and joins it.
    void TerminateTimer();

    // Id of the current arming, kNotArmed when none.
    uint32_t Id() const { return id_.load(); }

    // True when `firedId` is the id of this timer's current arming (late-expiry test).
    bool IsCurrent(uint32_t firedId) const { return firedId != kNotArmed && id_.load() == firedId; }

private:
    friend class U3V_TimerCtrl;

    void ThreadMain();  // OVU3VTimerThread

    U3V_TimerCtrl* pool_;
    void* context_ = nullptr;
    std::atomic<uint32_t> id_{kNotArmed};
    std::atomic<bool> terminate_{false};
    std::atomic<bool> aborted_{false};
    uint64_t timeout_ = 0;
    std::thread thread_;
    U3V_TimerCallback callback_ = nullptr;
    _U3V_SIG_HANDLE startSignal_;
    _U3V_SIG_HANDLE armSignal_;
    _U3V_SIG_HANDLE sleepSignal_;
    _U3V_SIG_HANDLE doneSignal_;
    bool signalsOpen_ = false;
    // Armed since it was last handed out; a timer handed back unarmed produces no done signal
    // and goes straight back to the free list.
    std::atomic<bool> armedSinceHandout_{false};
    // Under the pool's recycle lock: the last arming's cycle has ended; handed back during it
    // (its thread frees it at the end).
    bool cycleOver_ = true;
    bool handedBack_ = false;
    // Context whose callback is running right now (pool's callback lock guards it).
    void* runningContext_ = nullptr;
};
