// The camera library's signal functions: an auto-reset event with a one-bit state.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "OrvuU3vCamApi.h"

TEST(Signals, StateIsOneBitConsumedByOneWait)
{
    _U3V_SIG_HANDLE* signal = nullptr;
    ASSERT_EQ(UC_SysCreateSignal(&signal), 0u);
    EXPECT_EQ(UC_SysWaitForSignal(signal, 0), 18u);
    EXPECT_EQ(UC_SysSetSignal(signal), 0u);
    EXPECT_EQ(UC_SysSetSignal(signal), 0u);
    EXPECT_EQ(UC_SysWaitForSignal(signal, 0), 0u);
    EXPECT_EQ(UC_SysWaitForSignal(signal, 0), 18u);
    UC_SysSetSignal(signal);
    EXPECT_EQ(UC_SysResetSignal(signal), 0u);
    EXPECT_EQ(UC_SysWaitForSignal(signal, 0), 18u);
    EXPECT_EQ(UC_SysCloseSignal(signal), 0u);
}

TEST(Signals, TimedWaitEndsAtItsDeadlineOrAtASet)
{
    _U3V_SIG_HANDLE* signal = nullptr;
    ASSERT_EQ(UC_SysCreateSignal(&signal), 0u);
    // The deadline passes with the signal clear: time-out, and the signal stays clear.
    EXPECT_EQ(UC_SysWaitForSignal(signal, 50), 18u);
    EXPECT_EQ(UC_SysWaitForSignal(signal, 0), 18u);

    // A set from another thread ends a long timed wait and a wait without limit, and each
    // wait consumes its set.
    for (uint32_t timeout : {60000u, 0xFFFFFFFFu}) {
        std::thread setter([signal] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            UC_SysSetSignal(signal);
        });
        EXPECT_EQ(UC_SysWaitForSignal(signal, timeout), 0u) << timeout;
        setter.join();
        EXPECT_EQ(UC_SysWaitForSignal(signal, 0), 18u) << timeout;
    }
    UC_SysCloseSignal(signal);
}

TEST(Signals, NullHandlesAreRefused)
{
    EXPECT_EQ(UC_SysCreateSignal(nullptr), 13u);
    EXPECT_EQ(UC_SysCloseSignal(nullptr), 13u);
    EXPECT_EQ(UC_SysWaitForSignal(nullptr, 0), 13u);
    EXPECT_EQ(UC_SysSetSignal(nullptr), 13u);
    EXPECT_EQ(UC_SysResetSignal(nullptr), 13u);
}
