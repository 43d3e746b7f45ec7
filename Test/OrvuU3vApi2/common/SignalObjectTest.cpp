#include "SignalObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace orvu;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {

class SignalObject : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SignalCreate(&sig_), 0); }
    void TearDown() override { SignalClose(&sig_); }
    _U3V_SIG_HANDLE sig_{};
};

// Polls `done` for up to 30 s (the machine may be loaded).
bool Eventually(const std::atomic<int>& value, int expected)
{
    const auto deadline = steady_clock::now() + std::chrono::seconds(30);
    while (value.load() != expected && steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(1));
    return value.load() == expected;
}

}  // namespace

TEST_F(SignalObject, StateIsOneBitConsumedByOneWait)
{
    SignalSet(&sig_);
    SignalSet(&sig_);
    EXPECT_EQ(SignalWait(&sig_, 0), SignalWaitResult::Signalled);
    EXPECT_EQ(SignalWait(&sig_, 0), SignalWaitResult::TimedOut);
    // Any negative time other than "forever" only tests, like 0.
    EXPECT_EQ(SignalWait(&sig_, -5), SignalWaitResult::TimedOut);
}

TEST_F(SignalObject, ResetForgetsAnEarlierSet)
{
    SignalSet(&sig_);
    SignalReset(&sig_);
    EXPECT_EQ(SignalWait(&sig_, 0), SignalWaitResult::TimedOut);
}

TEST_F(SignalObject, TimedWaitEndsAtItsDeadline)
{
    // The deadline passes with the state clear: TimedOut, the state stays clear, and a later set
    // is kept for the next wait. (Where the deadline lies: SignalDeadline's test below.)
    EXPECT_EQ(SignalWait(&sig_, 120), SignalWaitResult::TimedOut);
    EXPECT_EQ(SignalWait(&sig_, 0), SignalWaitResult::TimedOut);
    SignalSet(&sig_);
    EXPECT_EQ(SignalWait(&sig_, 120), SignalWaitResult::Signalled);
    EXPECT_EQ(SignalWait(&sig_, 0), SignalWaitResult::TimedOut);
}

TEST_F(SignalObject, SetFromAnotherThreadEndsATimedWaitAndLeavesTheStateClear)
{
    std::thread setter([this] {
        std::this_thread::sleep_for(milliseconds(20));
        SignalSet(&sig_);
    });
    EXPECT_EQ(SignalWait(&sig_, 60000), SignalWaitResult::Signalled);
    setter.join();
    EXPECT_EQ(SignalWait(&sig_, 0), SignalWaitResult::TimedOut);
}

TEST_F(SignalObject, WaitWithoutLimitReturnsOnlyAfterASet)
{
    std::atomic<int> returned{0};
    std::thread waiter([&] {
        EXPECT_EQ(SignalWait(&sig_, kSignalWaitForever), SignalWaitResult::Signalled);
        returned = 1;
    });
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(returned.load(), 0);
    SignalSet(&sig_);
    EXPECT_TRUE(Eventually(returned, 1));
    waiter.join();
}

TEST_F(SignalObject, EachSetReleasesOneWaiter)
{
    std::atomic<int> released{0};
    std::thread a([&] { SignalWait(&sig_, kSignalWaitForever); ++released; });
    std::thread b([&] { SignalWait(&sig_, kSignalWaitForever); ++released; });
    std::this_thread::sleep_for(milliseconds(50));
    SignalSet(&sig_);
    EXPECT_TRUE(Eventually(released, 1));
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(released.load(), 1);
    SignalSet(&sig_);
    EXPECT_TRUE(Eventually(released, 2));
    a.join();
    b.join();
}

TEST(SignalDeadline, CarriesIntoTheSeconds)
{
    struct Case {
        timespec now;
        int64_t ms;
        timespec expected;
    };
    const Case cases[] = {
        {{10, 500000000}, 999, {11, 499000000}},  // microsecond sum passes one second
        {{10, 999000000}, 1, {11, 0}},             // reaches exactly one second
        {{10, 0}, 1000, {11, 0}},
        {{10, 123}, 0, {10, 123}},
        {{10, 0}, 2500, {12, 500000000}},
    };
    for (const Case& c : cases) {
        const timespec got = SignalDeadline(c.now, c.ms);
        EXPECT_LT(got.tv_nsec, 1000000000L) << c.ms;
        EXPECT_EQ(got.tv_sec, c.expected.tv_sec) << c.ms;
        EXPECT_EQ(got.tv_nsec, c.expected.tv_nsec) << c.ms;
    }
    // A time-out beyond the clock's range stays in the future instead of wrapping.
    const timespec far = SignalDeadline({1700000000, 0}, INT64_MAX);
    EXPECT_GT(far.tv_sec, 1700000000);
}
