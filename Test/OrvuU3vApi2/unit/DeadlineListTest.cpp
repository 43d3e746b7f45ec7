// The deadline list that runs the stream time-outs on the event-pump thread: when callbacks
// run, with which ids, how long the pump may sleep, when another thread must wake it, and that
// a context is safe to free once forgotten.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "DeadlineDriver.h"
#include "U3vDeadlineList.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Fired {
    uint32_t id;
    void* context;
    Clock::duration after;
};

// What the callbacks saw, in order.
struct Log {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Fired> fired;
    Clock::time_point start = Clock::now();

    static void Callback(uint32_t id, void* context) {
        Log* log = static_cast<Log*>(*static_cast<void**>(context));
        {
            std::lock_guard<std::mutex> lock(log->mutex);
            log->fired.push_back(Fired{id, context, Clock::now() - log->start});
        }
        log->changed.notify_all();
    }
    bool WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return fired.size() >= count; });
    }
};

TEST(DeadlineList, DueCallbacksRunOnceInDeadlineOrderWithTheirIdsAndNeverEarly) {
    Log log;
    void* contexts[3] = {&log, &log, &log};  // each callback finds the log through its context
    DeadlineDriver pump;
    log.start = Clock::now();
    // Margins wide enough for a starved thread: the order and the cancellation hold unless this
    // thread waits a second between two calls.
    const uint32_t late = pump.list.Arm(&contexts[0], &Log::Callback, 2500);
    const uint32_t early = pump.list.Arm(&contexts[1], &Log::Callback, 500);
    const uint32_t cancelled = pump.list.Arm(&contexts[2], &Log::Callback, 1500);
    ASSERT_NE(late, 0u);
    ASSERT_NE(early, 0u);
    ASSERT_NE(cancelled, 0u);
    EXPECT_NE(late, early);
    pump.list.Cancel(cancelled);
    ASSERT_TRUE(log.WaitFor(2));
    std::lock_guard<std::mutex> lock(log.mutex);
    // The cancelled one would have come between the two.
    ASSERT_EQ(log.fired.size(), 2u);
    EXPECT_EQ(log.fired[0].id, early);
    EXPECT_EQ(log.fired[0].context, &contexts[1]);
    EXPECT_GE(log.fired[0].after, milliseconds(500));
    EXPECT_EQ(log.fired[1].id, late);
    EXPECT_EQ(log.fired[1].context, &contexts[0]);
    EXPECT_GE(log.fired[1].after, milliseconds(2500));
}

void Never(uint32_t, void*) { ADD_FAILURE() << "a callback ran"; }

TEST(DeadlineList, TheDriverSleepsUntilTheNextDeadlineAtMostOneSlice) {
    U3V_DeadlineList list;
    EXPECT_EQ(list.RunDue(milliseconds(100)), Clock::duration(milliseconds(100)));
    int context = 0;
    const uint32_t id = list.Arm(&context, &Never, 5000);
    const Clock::duration wait = list.RunDue(milliseconds(10000));
    EXPECT_GT(wait, Clock::duration::zero());
    EXPECT_LE(wait, Clock::duration(milliseconds(5000)));
    list.Cancel(id);
    EXPECT_EQ(list.RunDue(milliseconds(100)), Clock::duration(milliseconds(100)));
    list.Arm(&context, &Never, 50000);
    EXPECT_EQ(list.RunDue(milliseconds(100)), Clock::duration(milliseconds(100)));
    list.Forget(&context);
}

TEST(DeadlineList, AnotherThreadWakesTheDriverOnlyForAnEarlierDeadline) {
    std::atomic<int> wakes{0};
    U3V_DeadlineList list([&] { ++wakes; });
    int context = 0;
    const auto armElsewhere = [&](uint64_t ms) { std::thread([&] { list.Arm(&context, &Never, ms); }).join(); };
    // No driver yet: any deadline needs one.
    armElsewhere(5000);
    EXPECT_EQ(wakes, 1);
    list.Forget(&context);
    // This thread drives and plans to wake within 10 s (margins wide enough for starved threads).
    list.RunDue(milliseconds(10000));
    armElsewhere(60000);
    EXPECT_EQ(wakes, 1);
    armElsewhere(1000);
    EXPECT_EQ(wakes, 2);
    armElsewhere(5000);  // the driver already wakes for the one of 1 s
    EXPECT_EQ(wakes, 2);
    // The driver arms from inside its own rounds and replans after them.
    list.Arm(&context, &Never, 1);
    EXPECT_EQ(wakes, 2);
    list.Forget(&context);
}

TEST(DeadlineList, ForgetCancelsTheDeadlinesOfItsContextOnly) {
    U3V_DeadlineList list;
    Log log;
    void* other = &log;
    int forgotten = 0;
    list.Arm(&forgotten, [](uint32_t, void*) { ADD_FAILURE() << "a forgotten deadline ran"; }, 0);
    const uint32_t kept = list.Arm(&other, &Log::Callback, 0);
    list.Forget(&forgotten);
    list.RunDue(milliseconds(100));  // both were due at once
    ASSERT_EQ(log.fired.size(), 1u);
    EXPECT_EQ(log.fired[0].id, kept);
}

TEST(DeadlineList, ForgetWaitsForARunningCallbackOfItsContext) {
    struct Held {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false, release = false, finished = false;
    } held;
    DeadlineDriver pump;
    pump.list.Arm(&held, [](uint32_t, void* context) {
        Held* h = static_cast<Held*>(context);
        std::unique_lock<std::mutex> lock(h->mutex);
        h->entered = true;
        h->changed.notify_all();
        h->changed.wait(lock, [h] { return h->release; });
        h->finished = true;
    }, 1);
    {
        std::unique_lock<std::mutex> lock(held.mutex);
        ASSERT_TRUE(held.changed.wait_for(lock, std::chrono::seconds(10), [&] { return held.entered; }));
    }
    std::atomic<bool> forgotten{false};
    bool finishedFirst = false;
    std::thread forgetter([&] {
        pump.list.Forget(&held);
        std::lock_guard<std::mutex> lock(held.mutex);
        finishedFirst = held.finished;
        forgotten = true;
    });
    // A Forget that does not wait returns while the callback is still held; one that waits
    // returns only after the release, whenever it comes.
    for (int i = 0; i < 100 && !forgotten; ++i) std::this_thread::sleep_for(milliseconds(1));
    {
        std::lock_guard<std::mutex> lock(held.mutex);
        held.release = true;
    }
    held.changed.notify_all();
    forgetter.join();
    EXPECT_TRUE(finishedFirst);
}

}  // namespace
