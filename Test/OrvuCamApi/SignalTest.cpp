// Signal objects: set, reset and waits, handles that are no live signal, and a close while
// other threads wait.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "CamApiTest.h"
#include "SignalObject.h"

using namespace Orvu;

namespace {

class SignalTest : public CamApiTest {
protected:
    SignalTest() { terminateAtEnd = false; }
};

void ApplicationSegvHandler(int) {}

// Threads inside the wait on the condition of the signal record at `h`. glibc from 2.25 on
// counts a condition's waiters (in steps of 8 above its flag bits, in a private field) from
// before a waiter lets go of the mutex until it has woken; read under the mutex, a count of n
// means that n threads sleep in the wait, and a set or a close has to wake them. Elsewhere the
// count cannot be read, and the tests that need it skip with kNoSleeperCount.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 25))
constexpr const char* kNoSleeperCount = nullptr;
unsigned SleepersOn(CAM_SIGNAL_HANDLE h)
{
    auto* sig = reinterpret_cast<_U3V_SIG_HANDLE*>(static_cast<uintptr_t>(h));
    pthread_mutex_lock(&sig->mutex);
    const unsigned refs = __atomic_load_n(&sig->condition.__data.__wrefs, __ATOMIC_RELAXED);
    pthread_mutex_unlock(&sig->mutex);
    return refs >> 3;
}
#else
constexpr const char* kNoSleeperCount =
    "the number of threads asleep in a wait is read from glibc's condition variable (glibc 2.25 or "
    "later), which this C library does not have";
unsigned SleepersOn(CAM_SIGNAL_HANDLE) { return 0; }
#endif

}  // namespace

TEST_F(SignalTest, SetResetAndZeroTimeWaits)
{
    EXPECT_EQ(Sys_CreateSignal(nullptr), CAM_API_STS_INVALID_PARAMETER);
    CAM_SIGNAL_HANDLE h = 0;
    ASSERT_EQ(Sys_CreateSignal(&h), 0u);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(Sys_WaitForSignal(h, 0), CAM_API_STS_TIMEOUT);
    EXPECT_EQ(Sys_SetSignal(h), 0u);
    EXPECT_EQ(Sys_SetSignal(h), 0u);
    EXPECT_EQ(Sys_WaitForSignal(h, 0), 0u);
    EXPECT_EQ(Sys_WaitForSignal(h, 0), CAM_API_STS_TIMEOUT);  // auto-reset, sets do not add up
    EXPECT_EQ(Sys_SetSignal(h), 0u);
    EXPECT_EQ(Sys_ResetSignal(h), 0u);
    EXPECT_EQ(Sys_WaitForSignal(h, 20), CAM_API_STS_TIMEOUT);
    EXPECT_EQ(Sys_CloseSignal(h), 0u);
}

TEST_F(SignalTest, WaitsWakeOnASetFromAnotherThread)
{
    if (kNoSleeperCount != nullptr)
        GTEST_SKIP() << kNoSleeperCount;
    CAM_SIGNAL_HANDLE h = 0;
    ASSERT_EQ(Sys_CreateSignal(&h), 0u);
    for (uint32_t timeout : {0xFFFFFFFFu, 60000u}) {
        std::atomic<uint32_t> result{~0u};
        std::thread waiter([&] { result = Sys_WaitForSignal(h, timeout); });
        // Set only once the waiter sleeps in the wait, so that the set is what wakes it.
        const bool sleeping = WaitFor([&] { return SleepersOn(h) == 1; });
        EXPECT_EQ(Sys_SetSignal(h), 0u);
        const bool woken = WaitFor([&] { return result != ~0u; });
        if (!woken)
            Sys_CloseSignal(h);  // the close wakes the waiter that the set left asleep
        waiter.join();
        EXPECT_TRUE(sleeping);
        ASSERT_TRUE(woken) << "timeout " << timeout;
        EXPECT_EQ(result, 0u) << "timeout " << timeout;
        EXPECT_EQ(Sys_WaitForSignal(h, 0), CAM_API_STS_TIMEOUT) << "the wake consumed the set";
    }
    EXPECT_EQ(Sys_CloseSignal(h), 0u);
}

TEST_F(SignalTest, HandlesThatAreNoLiveSignalAreRefusedUntouched)
{
    // The application's own SIGSEGV action stays in force throughout.
    struct sigaction mine = {};
    mine.sa_handler = ApplicationSegvHandler;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(sigaction(SIGSEGV, &mine, nullptr), 0);

    EXPECT_EQ(Sys_CloseSignal(0), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(Sys_WaitForSignal(0, 0), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(Sys_SetSignal(0), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(Sys_ResetSignal(0), CAM_API_STS_INVALID_PARAMETER);

    // Memory that merely looks like a record, and an address that is no memory at all.
    unsigned char buffer[256];
    memset(buffer, 0x5A, sizeof buffer);
    const CAM_SIGNAL_HANDLE fakes[] = {reinterpret_cast<uintptr_t>(buffer), 0x10, 0xFFFFFFFFFFFFF000ull};
    for (CAM_SIGNAL_HANDLE fake : fakes) {
        EXPECT_EQ(Sys_CloseSignal(fake), CAM_API_STS_UNSUCCESSFUL);
        EXPECT_EQ(Sys_WaitForSignal(fake, 0xFFFFFFFF), CAM_API_STS_UNSUCCESSFUL);
        EXPECT_EQ(Sys_SetSignal(fake), CAM_API_STS_UNSUCCESSFUL);
        EXPECT_EQ(Sys_ResetSignal(fake), CAM_API_STS_UNSUCCESSFUL);
    }
    for (unsigned char byte : buffer)
        ASSERT_EQ(byte, 0x5A);

    // A live handle with a changed high half names no signal (in the 32-bit build its low half
    // alone would name the live one).
    CAM_SIGNAL_HANDLE live = 0;
    ASSERT_EQ(Sys_CreateSignal(&live), 0u);
    for (CAM_SIGNAL_HANDLE highHalf : {1ull << 32, 0xFFFFFFFFull << 32}) {
        const CAM_SIGNAL_HANDLE changed = live ^ highHalf;
        EXPECT_EQ(Sys_SetSignal(changed), CAM_API_STS_UNSUCCESSFUL);
        EXPECT_EQ(Sys_WaitForSignal(changed, 0), CAM_API_STS_UNSUCCESSFUL);
        EXPECT_EQ(Sys_CloseSignal(changed), CAM_API_STS_UNSUCCESSFUL);
    }
    EXPECT_EQ(Sys_WaitForSignal(live, 0), CAM_API_STS_TIMEOUT);  // never set
    EXPECT_EQ(Sys_CloseSignal(live), 0u);

    // A closed handle is refused too.
    CAM_SIGNAL_HANDLE h = 0;
    ASSERT_EQ(Sys_CreateSignal(&h), 0u);
    ASSERT_EQ(Sys_CloseSignal(h), 0u);
    EXPECT_EQ(Sys_CloseSignal(h), CAM_API_STS_UNSUCCESSFUL);

    struct sigaction now = {};
    ASSERT_EQ(sigaction(SIGSEGV, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, ApplicationSegvHandler);
}

TEST_F(SignalTest, CloseWakesEveryWaiterAndFreesOnlyAfterThem)
{
    if (kNoSleeperCount != nullptr)
        GTEST_SKIP() << kNoSleeperCount;
    CAM_SIGNAL_HANDLE h = 0;
    ASSERT_EQ(Sys_CreateSignal(&h), 0u);
    std::atomic<uint32_t> results[3];
    std::thread waiters[3];
    for (int i = 0; i < 3; ++i)
        waiters[i] = std::thread([&, i] { results[i] = Sys_WaitForSignal(h, i == 0 ? 0xFFFFFFFF : 60000); });
    // Close while all three sleep in the wait: each wakes into a record that must still be
    // there (a record freed under them shows in the address sanitizer's run).
    const bool sleeping = WaitFor([&] { return SleepersOn(h) == 3; });
    EXPECT_EQ(Sys_CloseSignal(h), 0u);
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_TRUE(sleeping);
    for (auto& result : results)
        EXPECT_EQ(result, CAM_API_STS_UNSUCCESSFUL);
    EXPECT_EQ(Sys_SetSignal(h), CAM_API_STS_UNSUCCESSFUL);
}

TEST_F(SignalTest, TraceLinesOfTheSignalFunctions)
{
    if (!StartApiLog())
        GTEST_SKIP() << "disk too full for the log";
    CAM_SIGNAL_HANDLE h = 0;
    ASSERT_EQ(Sys_CreateSignal(&h), 0u);
    char line[128];
    snprintf(line, sizeof line, "EXIT: Sys_CreateSignal, *phHandle=0x%llx", static_cast<unsigned long long>(h));
    EXPECT_TRUE(LogHasLine("INFO ,", line));
    EXPECT_NE(ApiLog().find("ENTER: Sys_CreateSignal phHandle=0x"), std::string::npos);
    EXPECT_EQ(Sys_WaitForSignal(h, 0), CAM_API_STS_TIMEOUT);
    EXPECT_TRUE(LogHasLine("ERROR,", "EXIT: Sys_WaitForSignal(CAM_API_STS_TIMEOUT)"));
    Sys_SetSignal(h);
    Sys_ResetSignal(h);
    EXPECT_EQ(Sys_CloseSignal(h), 0u);
    EXPECT_TRUE(LogHasLine("INFO ,", "EXIT: Sys_CloseSignal"));
    const std::string log = ApiLog();
    EXPECT_EQ(log.find("ENTER: Sys_WaitForSignal"), std::string::npos);
    EXPECT_EQ(log.find("ENTER: Sys_CloseSignal"), std::string::npos);
    EXPECT_EQ(log.find("SetSignal"), std::string::npos);
    EXPECT_EQ(Sys_CreateSignal(nullptr), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_TRUE(LogHasLine("ERROR,", "EXIT: Sys_CreateSignal(CAM_API_STS_INVALID_PARAMETER)"));
}

TEST_F(SignalTest, RemovalSignalIsSetWhenTheCameraIsUnplugged)
{
    terminateAtEnd = true;
    Start();
    CAM_SIGNAL_HANDLE removal = 0;
    ASSERT_EQ(Sys_CreateSignal(&removal), 0u);
    CAM_HANDLE hCam = 0;
    ASSERT_EQ(Cam_Open(0, &hCam, removal, true, nullptr, 0), 0u);
    EXPECT_EQ(Sys_WaitForSignal(removal, 0), CAM_API_STS_TIMEOUT);
    ASSERT_EQ(Sim<int (*)(int)>("camsim_unplug")(0), 0);
    EXPECT_EQ(Sys_WaitForSignal(removal, 30000), 0u);
    EXPECT_EQ(Cam_Close(hCam), 0u);
    EXPECT_EQ(Sys_CloseSignal(removal), 0u);
}

// The lower libraries keep a signal handed to an open and set it later: a closed or made-up
// handle is refused before it gets there, and the open leaves nothing open.
TEST_F(SignalTest, OpensRefuseASignalThatIsNotOpen)
{
    terminateAtEnd = true;
    Start();
    CAM_SIGNAL_HANDLE closed = 0;
    ASSERT_EQ(Sys_CreateSignal(&closed), 0u);
    ASSERT_EQ(Sys_CloseSignal(closed), 0u);
    alignas(8) static unsigned char notASignal[256];
    const CAM_SIGNAL_HANDLE madeUp = reinterpret_cast<uintptr_t>(notASignal);

    for (CAM_SIGNAL_HANDLE bad : {closed, madeUp}) {
        CAM_HANDLE hCam = 0;
        EXPECT_EQ(Cam_Open(0, &hCam, bad, true, nullptr, 0), CAM_API_STS_INVALID_PARAMETER);
        EXPECT_EQ(hCam, 0u);
    }
    const CAM_HANDLE hCam = Open();
    CAM_STRM_HANDLE hStrm = 0;
    uint32_t payload = 0;
    EXPECT_EQ(Strm_OpenSimple(hCam, &hStrm, &payload, closed, 0, 0), CAM_API_STS_INVALID_PARAMETER);
    payload = 0;
    EXPECT_EQ(Strm_Open(hCam, madeUp, &payload, &hStrm, 0), CAM_API_STS_INVALID_PARAMETER);
    CAM_EVENT_HANDLE hEvt = 0;
    uint32_t eventSize = 0;
    EXPECT_EQ(Evt_Open(hCam, &hEvt, &eventSize, closed), CAM_API_STS_INVALID_PARAMETER);
    ASSERT_EQ(Evt_OpenSimple(hCam, &hEvt, 0), 0u);
    for (CAM_SIGNAL_HANDLE bad : {closed, madeUp})
        EXPECT_EQ(Evt_Activate(hEvt, "ExposureEnd", bad), CAM_API_STS_INVALID_PARAMETER);
    for (unsigned char byte : notASignal)
        ASSERT_EQ(byte, 0);

    // A live signal still goes down; the event was not registered before (a second
    // registration would be refused).
    CAM_SIGNAL_HANDLE live = 0;
    ASSERT_EQ(Sys_CreateSignal(&live), 0u);
    EXPECT_EQ(Evt_Activate(hEvt, "ExposureEnd", live), 0u);
    EXPECT_EQ(Evt_Close(hEvt), 0u);
    payload = 0;
    ASSERT_EQ(Strm_OpenSimple(hCam, &hStrm, &payload, live, 0, 0), 0u);
    EXPECT_EQ(Strm_Close(hStrm), 0u);
    EXPECT_EQ(Cam_Close(hCam), 0u);
    EXPECT_EQ(Sys_CloseSignal(live), 0u);
}
