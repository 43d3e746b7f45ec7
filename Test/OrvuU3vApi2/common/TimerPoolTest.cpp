/*
 * Tests a pool of timers in which GetTimer hands out a timer, SetTimer arms it with a context, a
 * callback and a time in milliseconds, and PutTimer returns it, after which recycling on another
 * thread makes it free again, seen through FreeCount. Expiries records each callback's id and
 * context under a mutex and lets a test wait for a count, while FreeCountBecomes polls until
 * recycling has caught up. The tests cover a single expiry, cancelling before expiry, stale ids
 * after a timer is reused, growth under demand, a handler that returns its own timer,
 * WaitForCallbacks, concurrent use, PoolDestroy and id wrapping.
 */
#include "U3V_TimerCtrl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

namespace {

// Collects expiries; waits on them with a generous deadline.
struct Expiries {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<uint32_t, void*>> fired;

    // The context is the Expiries object itself, and notifying while still holding the lock wakes
    // WaitFor only after the entry is stored.
    static void Callback(uint32_t id, void* context)
    {
        auto* self = static_cast<Expiries*>(context);
        std::lock_guard<std::mutex> guard(self->lock);
        self->fired.emplace_back(id, context);
        self->changed.notify_all();
    }

    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate also covers callbacks that ran before the wait began. It returns false
        // after 30 s, so a stalled pool fails the test instead of hanging it.
        return changed.wait_for(guard, seconds(30), [&] { return fired.size() >= count; });
    }

    size_t Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return fired.size();
    }
};

class TimerPool : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(pool_.PoolCreate(), 0u);
        ASSERT_EQ(pool_.TimerCount(), 3u);
        // A new pool holds three free timers, so the tests treat FreeCount returning to 3 as
        // meaning that every timer is back.
        ASSERT_EQ(pool_.FreeCount(), 3u);
    }

    // Recycling runs on its own thread; wait until `count` timers are free again.
    bool FreeCountBecomes(size_t count)
    {
        const auto deadline = steady_clock::now() + seconds(30);
        while (pool_.FreeCount() != count && steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(1));
        return pool_.FreeCount() == count;
    }

    U3V_TimerCtrl pool_;
    Expiries expiries_;
};

}  // namespace

TEST_F(TimerPool, ArmedTimerExpiresOnceWithItsIdAndContext)
{
    U3V_Timer* timer = pool_.GetTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->Id(), U3V_Timer::kNotArmed);
    // Arming replaces kNotArmed with a fresh id, which the callback then receives.
    timer->SetTimer(&expiries_, &Expiries::Callback, 20);
    const uint32_t id = timer->Id();
    EXPECT_NE(id, U3V_Timer::kNotArmed);

    ASSERT_TRUE(expiries_.WaitFor(1));
    EXPECT_EQ(expiries_.fired[0].first, id);
    EXPECT_EQ(expiries_.fired[0].second, &expiries_);
    EXPECT_TRUE(timer->IsCurrent(id));  // not cancelled: the receiver accepts it

    pool_.PutTimer(timer);
    // Returning the timer to the pool makes the old id stale, so a late expiry that carries it
    // would be ignored.
    EXPECT_FALSE(timer->IsCurrent(id));
    ASSERT_TRUE(FreeCountBecomes(3));
    // Exactly one entry after recycling shows that the expiry fired only once.
    EXPECT_EQ(expiries_.Count(), 1u);
}

TEST_F(TimerPool, ReturnBeforeExpiryCancelsTheCallback)
{
    U3V_Timer* timer = pool_.GetTimer();
    ASSERT_NE(timer, nullptr);
    const auto start = steady_clock::now();
    timer->SetTimer(&expiries_, &Expiries::Callback, 60000);
    pool_.PutTimer(timer);
    // Free again only after the cancelled cycle ended, so no callback can follow.
    ASSERT_TRUE(FreeCountBecomes(3));
    // Finishing well under 30 s shows that PutTimer cut the 60 s sleep short instead of waiting it
    // out.
    EXPECT_LT(steady_clock::now() - start, seconds(30));
    EXPECT_EQ(expiries_.Count(), 0u);
}

TEST_F(TimerPool, LateExpiryCarriesAnIdTheReusedTimerNoLongerHas)
{
    U3V_Timer* timer = pool_.GetTimer();
    timer->SetTimer(&expiries_, &Expiries::Callback, 1);
    ASSERT_TRUE(expiries_.WaitFor(1));
    const uint32_t lateId = expiries_.fired[0].first;
    // Cancelled a moment after its callback ran: the abort leaves the sleep signal set.
    pool_.PutTimer(timer);
    ASSERT_TRUE(FreeCountBecomes(3));

    U3V_Timer* again = pool_.GetTimer();
    ASSERT_EQ(again, timer);  // the free list hands out the last one returned
    again->SetTimer(&expiries_, &Expiries::Callback, 60000);
    // The reused timer was given a new id, so IsCurrent rejects the earlier expiry's id.
    EXPECT_FALSE(again->IsCurrent(lateId));
    EXPECT_TRUE(again->IsCurrent(again->Id()));

    // The stale cancellation must not cut the new arming short: a short arming of another timer,
    // made after it, expires first, and the long one ends only by its cancellation.
    U3V_Timer* other = pool_.GetTimer();
    ASSERT_NE(other, nullptr);
    // This is one of the two timers still free, armed for 1 ms after the 60 s arming of `again`.
    other->SetTimer(&expiries_, &Expiries::Callback, 1);
    const uint32_t shortId = other->Id();
    ASSERT_TRUE(expiries_.WaitFor(2));
    pool_.PutTimer(other);
    pool_.PutTimer(again);
    ASSERT_TRUE(FreeCountBecomes(3));
    std::lock_guard<std::mutex> guard(expiries_.lock);
    ASSERT_EQ(expiries_.fired.size(), 2u);
    // The second callback is the short one, which shows that the leftover signal did not end the
    // 60 s arming early.
    EXPECT_EQ(expiries_.fired[1].first, shortId);
}

TEST_F(TimerPool, ManyTimersArmedAtOnceGrowThePoolAndAllExpire)
{
    // Sixteen is more than the three initial timers, so GetTimer has to grow the pool and can't
    // return nullptr.
    constexpr size_t kTimers = 16;
    std::vector<U3V_Timer*> timers;
    for (size_t i = 0; i < kTimers; ++i) {
        U3V_Timer* timer = pool_.GetTimer();
        ASSERT_NE(timer, nullptr);
        timers.push_back(timer);
    }
    EXPECT_EQ(pool_.TimerCount(), kTimers);
    EXPECT_EQ(pool_.FreeCount(), 0u);
    for (U3V_Timer* timer : timers)
        timer->SetTimer(&expiries_, &Expiries::Callback, 30);

    ASSERT_TRUE(expiries_.WaitFor(kTimers));
    std::set<uint32_t> ids;
    for (const auto& fired : expiries_.fired)
        ids.insert(fired.first);
    // Sixteen distinct ids show that every arming got an id of its own.
    EXPECT_EQ(ids.size(), kTimers);

    for (U3V_Timer* timer : timers)
        pool_.PutTimer(timer);
    ASSERT_TRUE(FreeCountBecomes(kTimers));
    EXPECT_EQ(pool_.TimerCount(), kTimers);  // the pool never shrinks
}

TEST_F(TimerPool, ExpiryHandlerHandsItsOwnTimerBack)
{
    // The handler rejects stale ids, invalidates its timer and hands it back from within its own
    // callback, so the pool must accept PutTimer on the expiry thread.
    struct Receiver {
        U3V_TimerCtrl* pool;
        U3V_Timer* timer;
        std::atomic<int> handled{0};
        static void OnExpiry(uint32_t id, void* context)
        {
            auto* self = static_cast<Receiver*>(context);
            if (!self->timer->IsCurrent(id))
                return;
            self->timer->Invalidate();
            self->pool->PutTimer(self->timer);
            ++self->handled;
        }
    } receiver{&pool_, pool_.GetTimer()};
    receiver.timer->SetTimer(&receiver, &Receiver::OnExpiry, 5);
    // The count returns to 3 only after the handler has handed the timer back and recycling has
    // finished.
    ASSERT_TRUE(FreeCountBecomes(3));
    EXPECT_EQ(receiver.handled.load(), 1);
}

TEST_F(TimerPool, UnarmedTimerHandedBackIsFreeAtOnce)
{
    U3V_Timer* timer = pool_.GetTimer();
    pool_.PutTimer(timer);
    // An unarmed timer is free again as soon as PutTimer returns, with no wait on the recycle
    // thread.
    EXPECT_EQ(pool_.FreeCount(), 3u);
    // The recycle thread is not blocked by it: an armed one still comes back.
    U3V_Timer* armed = pool_.GetTimer();
    armed->SetTimer(&expiries_, &Expiries::Callback, 1);
    ASSERT_TRUE(expiries_.WaitFor(1));
    pool_.PutTimer(armed);
    ASSERT_TRUE(FreeCountBecomes(3));
}

TEST_F(TimerPool, WaitForCallbacksWaitsForARunningCallback)
{
    struct Blocking {
        std::atomic<int> entered{0};
        std::atomic<bool> release{false};
        std::atomic<bool> finished{false};
        static void OnExpiry(uint32_t, void* context)
        {
            auto* self = static_cast<Blocking*>(context);
            self->entered = 1;
            while (!self->release.load())
                std::this_thread::sleep_for(milliseconds(1));
            self->finished = true;
        }
    } blocking;
    U3V_Timer* timer = pool_.GetTimer();
    // The callback blocks until `release` is set, which keeps it running while the timer is
    // returned and WaitForCallbacks is called.
    timer->SetTimer(&blocking, &Blocking::OnExpiry, 1);
    const auto deadline = steady_clock::now() + seconds(30);
    while (blocking.entered.load() == 0 && steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(1));
    ASSERT_EQ(blocking.entered.load(), 1);

    pool_.PutTimer(timer);
    std::atomic<bool> waited{false};
    std::thread closer([&] {
        pool_.WaitForCallbacks(&blocking);
        EXPECT_TRUE(blocking.finished.load());
        waited = true;
    });
    std::this_thread::sleep_for(milliseconds(50));
    // After 50 ms the closer must still be blocked, because the callback for this context has not
    // finished.
    EXPECT_FALSE(waited.load());
    blocking.release = true;
    closer.join();
    EXPECT_TRUE(waited.load());
    pool_.WaitForCallbacks(&expiries_);  // nothing running for this context: returns at once
    ASSERT_TRUE(FreeCountBecomes(3));
}

TEST_F(TimerPool, ArmingAndCancellingFromManyThreadsLosesNoTimer)
{
    // Callers, expiry handlers and the recycle thread all touch the pool at once; an expiry
    // that is waited for arrives exactly once, and every timer comes back free.
    struct Waited {
        // Each thread has its own signal and counter, so expiries are counted per thread.
        _U3V_SIG_HANDLE fired;
        std::atomic<int> count{0};
        static void OnExpiry(uint32_t, void* context)
        {
            auto* self = static_cast<Waited*>(context);
            ++self->count;
            orvu::SignalSet(&self->fired);
        }
    };
    constexpr int kThreads = 4;
    constexpr int kRounds = 100;
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t) {
        callers.emplace_back([&, t] {
            Waited waited;
            orvu::SignalCreate(&waited.fired);
            for (int i = 0; i < kRounds; ++i) {
                U3V_Timer* timer = pool_.GetTimer();
                if (timer == nullptr) {
                    ++failures;
                    continue;
                }
                // Parity alternates short and long armings per thread. For example, t=1 makes i=0
                // long and i=1 short, so each thread has 50 of 100 rounds that must expire and 50
                // that are cancelled.
                if ((i + t) % 2 == 0) {
                    timer->SetTimer(&waited, &Waited::OnExpiry, 1);
                    if (orvu::SignalWait(&waited.fired, 30000) != orvu::SignalWaitResult::Signalled)
                        ++failures;
                } else {
                    timer->SetTimer(&waited, &Waited::OnExpiry, 60000);
                }
                pool_.PutTimer(timer);
            }
            // Waiting for callbacks before the count check and SignalClose ensures no callback
            // still touches `waited` before it leaves scope.
            pool_.WaitForCallbacks(&waited);
            // Only the 50 short armings may count; a cancelled 60 s arming that fired would raise
            // the total.
            if (waited.count.load() != kRounds / 2)
                ++failures;
            orvu::SignalClose(&waited.fired);
        });
    }
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ(failures.load(), 0);
    // The pool may have grown under load, so the target is the current TimerCount rather than 3.
    ASSERT_TRUE(FreeCountBecomes(pool_.TimerCount()));
}

TEST_F(TimerPool, DestroyEndsASleepingTimerWithoutItsCallback)
{
    U3V_Timer* timer = pool_.GetTimer();
    timer->SetTimer(&expiries_, &Expiries::Callback, 600000);
    const auto start = steady_clock::now();
    // PoolDestroy must end the 600 s sleep quickly, run no callback and leave no timers.
    pool_.PoolDestroy();
    EXPECT_LT(steady_clock::now() - start, seconds(60));
    EXPECT_EQ(expiries_.Count(), 0u);
    EXPECT_EQ(pool_.TimerCount(), 0u);
}

TEST(TimerIds, RunFromOneToFFFFFFFEAndStartAgain)
{
    U3V_TimerCtrl pool;  // ids need no threads
    EXPECT_EQ(pool.GetInternalTimerId(), 1u);
    EXPECT_EQ(pool.GetInternalTimerId(), 2u);
    pool.SetNextTimerId(0xFFFFFFFDu);
    EXPECT_EQ(pool.GetInternalTimerId(), 0xFFFFFFFDu);
    EXPECT_EQ(pool.GetInternalTimerId(), 0xFFFFFFFEu);
    // After 0xFFFFFFFE the next id is 1, so neither 0xFFFFFFFF nor 0 is ever issued.
    EXPECT_EQ(pool.GetInternalTimerId(), 1u);
}
