#include "U3V_TimerCtrl.h"

#include "ThreadPriority.h"

#include <new>
#include <system_error>

using orvu::kSignalWaitForever;
using orvu::SignalClose;
using orvu::SignalCreate;
using orvu::SignalReset;
using orvu::SignalSet;
using orvu::SignalWait;
using orvu::SignalWaitResult;

U3V_TimerCtrl::U3V_TimerCtrl()
{
    SignalCreate(&startSignal_);
    SignalCreate(&recycleSignal_);
    signalsOpen_ = true;
}

U3V_TimerCtrl::~U3V_TimerCtrl()
{
    PoolDestroy();
    if (signalsOpen_) {
        SignalClose(&startSignal_);
        SignalClose(&recycleSignal_);
        signalsOpen_ = false;
    }
}

uint32_t U3V_TimerCtrl::PoolCreate()
{
    uint32_t status = StartRecycleThread();
    for (size_t i = 0; status == kStsSuccess && i < kInitialTimers; ++i) {
        U3V_Timer* timer = nullptr;
        status = PoolCreateNewTimer(&timer);
        if (status == kStsSuccess) {
            std::lock_guard<std::mutex> lock(freeLock_);
            freeList_.push_back(timer);
        }
    }
    if (status != kStsSuccess)
        PoolDestroy();
    return status;
}

void U3V_TimerCtrl::PoolDestroy()
{
    if (recycleThread_.joinable()) {
        stop_.store(true);
        SignalSet(&recycleSignal_);
        recycleThread_.join();
    }
    stop_.store(false);
    {
        std::lock_guard<std::mutex> lock(recycleLock_);
        recycleList_.clear();
    }
    {
        std::lock_guard<std::mutex> lock(freeLock_);
        freeList_.clear();
    }
    // Last made first; each destruction ends and joins that timer's thread.
    std::vector<std::unique_ptr<U3V_Timer>> timers;
    {
        std::lock_guard<std::mutex> lock(allLock_);
        timers.swap(allTimers_);
    }
    while (!timers.empty())
        timers.pop_back();
    // A timer thread that ended its cycle during the destruction may have freed its timer again.
    std::lock_guard<std::mutex> lock(freeLock_);
    freeList_.clear();
}

uint32_t U3V_TimerCtrl::StartRecycleThread()
{
    try {
        recycleThread_ = std::thread(&U3V_TimerCtrl::RecycleThreadMain, this);
    } catch (const std::system_error&) {
        return kStsInsufficientTimerResource;
    }
    // Created is started, however long a loaded computer takes to schedule it.
    if (SignalWait(&startSignal_, kSignalWaitForever) != SignalWaitResult::Signalled)
        return kStsTimeout;
    return kStsSuccess;
}

uint32_t U3V_TimerCtrl::PoolCreateNewTimer(U3V_Timer** out)
{
    std::unique_ptr<U3V_Timer> timer(new (std::nothrow) U3V_Timer(this));
    if (!timer)
        return kStsNoMemory;
    const uint32_t status = timer->CreateTimer();
    if (status != kStsSuccess)
        return status;
    *out = timer.get();
    std::lock_guard<std::mutex> lock(allLock_);
    allTimers_.push_back(std::move(timer));
    return kStsSuccess;
}

U3V_Timer* U3V_TimerCtrl::GetTimer()
{
    {
        std::lock_guard<std::mutex> lock(freeLock_);
        if (!freeList_.empty()) {
            U3V_Timer* timer = freeList_.back();
            freeList_.pop_back();
            timer->armedSinceHandout_.store(false);
            return timer;
        }
    }
    U3V_Timer* timer = nullptr;
    if (PoolCreateNewTimer(&timer) != kStsSuccess)
        return nullptr;
    return timer;
}

void U3V_TimerCtrl::PutTimer(U3V_Timer* timer)
{
    if (timer == nullptr)
        return;
    timer->AbortTimer();
    if (!timer->armedSinceHandout_.exchange(false)) {
        // Never armed: no cycle will end with a done signal, so it is free at once.
        std::lock_guard<std::mutex> lock(freeLock_);
        freeList_.push_back(timer);
        return;
    }
    // The timer's own thread frees it at the end of the cycle still running (no hand-off to the
    // recycle thread, one wake-up less per time-out cancelled); a cycle already over is finished
    // here.
    {
        std::lock_guard<std::mutex> lock(recycleLock_);
        if (!timer->cycleOver_) {
            timer->handedBack_ = true;
            return;
        }
    }
    FreeAfterCycle(timer);
}

void U3V_TimerCtrl::EndCycle(U3V_Timer* timer)
{
    {
        std::lock_guard<std::mutex> lock(recycleLock_);
        timer->cycleOver_ = true;
        if (!timer->handedBack_)
            return;
        timer->handedBack_ = false;
    }
    FreeAfterCycle(timer);
}

void U3V_TimerCtrl::FreeAfterCycle(U3V_Timer* timer)
{
    // A cancellation that came after the expiry left the sleep signal set; it must not cut the
    // next arming short.
    SignalReset(&timer->sleepSignal_);
    std::lock_guard<std::mutex> lock(freeLock_);
    freeList_.push_back(timer);
}

uint32_t U3V_TimerCtrl::GetInternalTimerId()
{
    std::lock_guard<std::mutex> lock(idLock_);
    const uint32_t id = static_cast<uint32_t>(nextId_);
    ++nextId_;
    if (nextId_ > 0xFFFFFFFEull)
        nextId_ = 1;
    return id;
}

void U3V_TimerCtrl::SetNextTimerId(uint64_t next)
{
    std::lock_guard<std::mutex> lock(idLock_);
    nextId_ = (next >= 1 && next <= 0xFFFFFFFEull) ? next : 1;
}

size_t U3V_TimerCtrl::TimerCount() const
{
    std::lock_guard<std::mutex> lock(allLock_);
    return allTimers_.size();
}

size_t U3V_TimerCtrl::FreeCount() const
{
    std::lock_guard<std::mutex> lock(freeLock_);
    return freeList_.size();
}

void U3V_TimerCtrl::RecycleThreadMain()
{
    orvu::SetOwnRoundRobinPriority(1);
    SignalSet(&startSignal_);
    for (;;) {
        SignalWait(&recycleSignal_, kSignalWaitForever);
        if (stop_.load())
            return;
        for (;;) {
            U3V_Timer* timer = nullptr;
            {
                std::lock_guard<std::mutex> lock(recycleLock_);
                if (recycleList_.empty())
                    break;
                timer = recycleList_.front();
                recycleList_.pop_front();
            }
            // The cancelled (or expired) cycle has ended once the done signal comes.
            SignalWait(&timer->doneSignal_, kSignalWaitForever);
            // A cancellation that came after the expiry left the sleep signal set; it must not
            // cut the next arming short.
            SignalReset(&timer->sleepSignal_);
            std::lock_guard<std::mutex> lock(freeLock_);
            freeList_.push_back(timer);
        }
    }
}

bool U3V_TimerCtrl::BeginCallback(U3V_Timer* timer, void* context)
{
    {
        std::lock_guard<std::mutex> lock(callbackLock_);
        timer->runningContext_ = context;
    }
    // Tested after publishing the context: a WaitForCallbacks that saw no running callback was
    // preceded by the cancellation, which this test then sees.
    if (!timer->aborted_.load())
        return true;
    EndCallback(timer);
    return false;
}

void U3V_TimerCtrl::EndCallback(U3V_Timer* timer)
{
    {
        std::lock_guard<std::mutex> lock(callbackLock_);
        timer->runningContext_ = nullptr;
    }
    callbackDone_.notify_all();
}

void U3V_TimerCtrl::WaitForCallbacks(void* context)
{
    if (context == nullptr)
        return;  // idle timers carry no context
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(callbackLock_);
    callbackDone_.wait(lock, [&] {
        std::lock_guard<std::mutex> all(allLock_);
        for (const auto& timer : allTimers_) {
            if (timer->runningContext_ == context && timer->thread_.get_id() != self)
                return false;
        }
        return true;
    });
}
