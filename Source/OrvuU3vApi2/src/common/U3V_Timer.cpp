/*
 * Runs one pooled one-shot timer on its own thread, steered by auto-reset signals: arm releases
 * one sleep, sleep cuts it short, start reports the thread running and done reports each cycle's
 * end. After each sleep the thread checks the id and the pool's BeginCallback before calling back,
 * then reports the cycle's end to the pool.
 */
#include "U3V_Timer.h"

#include "ThreadPriority.h"
#include "U3V_TimerCtrl.h"

#include <cstdint>
#include <limits>
#include <system_error>

using orvu::kSignalWaitForever;
using orvu::SignalClose;
using orvu::SignalCreate;
using orvu::SignalSet;
using orvu::SignalWait;
using orvu::SignalWaitResult;

U3V_Timer::U3V_Timer(U3V_TimerCtrl* pool) : pool_(pool)
{
    SignalCreate(&startSignal_);
    SignalCreate(&armSignal_);
    SignalCreate(&sleepSignal_);
    SignalCreate(&doneSignal_);
    signalsOpen_ = true;
}

U3V_Timer::~U3V_Timer()
{
    TerminateTimer();
    if (signalsOpen_) {
        SignalClose(&startSignal_);
        SignalClose(&armSignal_);
        SignalClose(&sleepSignal_);
        SignalClose(&doneSignal_);
        signalsOpen_ = false;
    }
}

uint32_t U3V_Timer::CreateTimer()
{
    try {
        // A thread that cannot be made throws system_error, which maps to 10; the timer then has
        // no thread, so SetTimer and TerminateTimer do nothing.
        thread_ = std::thread(&U3V_Timer::ThreadMain, this);
    } catch (const std::system_error&) {
        return U3V_TimerCtrl::kStsNoMemory;
    }
    // Created is started, however long a loaded computer takes to schedule it.
    if (SignalWait(&startSignal_, kSignalWaitForever) != SignalWaitResult::Signalled)
        return U3V_TimerCtrl::kStsTimeout;
    return U3V_TimerCtrl::kStsSuccess;
}

uint32_t U3V_Timer::SetTimer(void* context, U3V_TimerCallback callback, uint64_t milliseconds)
{
    if (!thread_.joinable())
        return 0;
    context_ = context;
    callback_ = callback;
    timeout_ = milliseconds;
    aborted_.store(false);
    {
        std::lock_guard<std::mutex> lock(pool_->recycleLock_);
        // From here on PutTimer only marks the timer handed back instead of freeing it, and this
        // arming's EndCycle frees it.
        cycleOver_ = false;
    }
    id_.store(pool_->GetInternalTimerId());
    armedSinceHandout_.store(true);
    SignalSet(&armSignal_);  // publishes the fields above to the timer thread
    return 0;
}

uint32_t U3V_Timer::AbortTimer()
{
    if (id_.load() == kNotArmed)
        return 0;
    aborted_.store(true);
    id_.store(kNotArmed);
    SignalSet(&sleepSignal_);
    return 0;
}

void U3V_Timer::Invalidate()
{
    id_.store(kNotArmed);
}

void U3V_Timer::TerminateTimer()
{
    if (!thread_.joinable())
        return;
    // aborted_ with the sleep signal ends a running arming without its callback; terminate_ with
    // the arm signal then ends the idle wait.
    aborted_.store(true);
    SignalSet(&sleepSignal_);
    terminate_.store(true);
    SignalSet(&armSignal_);
    thread_.join();
    SignalClose(&startSignal_);
    SignalClose(&armSignal_);
    SignalClose(&sleepSignal_);
    SignalClose(&doneSignal_);
    signalsOpen_ = false;
}

void U3V_Timer::ThreadMain()
{
    orvu::SetOwnRoundRobinPriority(1);
    SignalSet(&startSignal_);
    for (;;) {
        SignalWait(&armSignal_, kSignalWaitForever);
        if (terminate_.load())
            return;
        const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        // Clamped because SignalWait takes a signed count in which -1 means forever: 2^64-1 ms
        // would turn into -1, and becomes 2^63-1 instead.
        SignalWait(&sleepSignal_, static_cast<int64_t>(timeout_ < limit ? timeout_ : limit));
        // Read the id before the abort test: a cancellation after the test changes the id, and
        // the receiver then ignores this expiry as late.
        const uint32_t firedId = id_.load();
        void* const context = context_;
        if (firedId != kNotArmed && pool_->BeginCallback(this, context)) {
            callback_(firedId, context);
            pool_->EndCallback(this);
        }
        // Set every cycle, with or without a callback; the recycle thread waits for it before
        // freeing a timer taken from its list.
        SignalSet(&doneSignal_);
        if (!terminate_.load())
            pool_->EndCycle(this);
    }
}
