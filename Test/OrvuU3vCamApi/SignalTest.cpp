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
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(UC_SysWaitForSignal(signal, 1500), 18u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));

    std::thread setter([signal] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        UC_SysSetSignal(signal);
    });
    EXPECT_EQ(UC_SysWaitForSignal(signal, 0xFFFFFFFF), 0u);
    setter.join();
    EXPECT_EQ(UC_SysWaitForSignal(signal, 0), 18u);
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
