// Costs of the shared modules on the paths the transport takes for every request:
// a trace line into the memory ring, a signal handed to another thread, a timer armed and
// cancelled. Each has a reference doing the least comparable work.
#include "LogModule.h"
#include "SignalObject.h"
#include "U3V_TimerCtrl.h"

#include <benchmark/benchmark.h>

#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

using namespace orvu;

// One trace line into a 1 MiB ring.
void BM_LogRingLine(benchmark::State& state)
{
    LogModule log(kTransportLogNames);
    log.InitializeMem(1 << 20, LOG_LEVEL_DEBUG);
    for (auto _ : state)
        benchmark::DoNotOptimize(log.WriteLogApi(LOG_LEVEL_INFO, "EXIT: U3vDevReadMem,hDev=0x55D0C0A0,iAdrs=0x00202098"));
    log.Terminate();
}
BENCHMARK(BM_LogRingLine);

// A line below the minimum level: what a quiet log costs its callers.
void BM_LogFilteredLine(benchmark::State& state)
{
    LogModule log(kTransportLogNames);
    log.InitializeMem(1 << 20, LOG_LEVEL_ERROR);
    for (auto _ : state)
        benchmark::DoNotOptimize(log.WriteLogApi(LOG_LEVEL_INFO, "ENTER: U3vDevReadMem"));
    log.Terminate();
}
BENCHMARK(BM_LogFilteredLine);

// Reference: formatting the same line into a stack buffer, nothing else.
void BM_Reference_FormatLine(benchmark::State& state)
{
    char line[400];
    for (auto _ : state) {
        timeval now;
        gettimeofday(&now, nullptr);
        benchmark::DoNotOptimize(std::snprintf(line, sizeof line, "%.06f,API INFO ,ThreadId:0x%08x,%s\n",
                                               now.tv_sec + now.tv_usec / 1e6, 1234u,
                                               "EXIT: U3vDevReadMem,hDev=0x55D0C0A0,iAdrs=0x00202098"));
    }
}
BENCHMARK(BM_Reference_FormatLine);

// Set on one thread, consumed by a wait on another, and back (one round trip per iteration).
void BM_SignalPingPong(benchmark::State& state)
{
    _U3V_SIG_HANDLE ping{}, pong{};
    SignalCreate(&ping);
    SignalCreate(&pong);
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        while (SignalWait(&ping, kSignalWaitForever) == SignalWaitResult::Signalled && !stop.load())
            SignalSet(&pong);
    });
    for (auto _ : state) {
        SignalSet(&ping);
        SignalWait(&pong, kSignalWaitForever);
    }
    stop = true;
    SignalSet(&ping);
    echo.join();
    SignalClose(&ping);
    SignalClose(&pong);
}
BENCHMARK(BM_SignalPingPong)->UseRealTime();

// Reference: the same round trip with std::mutex and std::condition_variable flags.
void BM_Reference_CondVarPingPong(benchmark::State& state)
{
    std::mutex lock;
    std::condition_variable cv;
    int turn = 0;  // 0 main, 1 echo, 2 stop
    std::thread echo([&] {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            cv.wait(guard, [&] { return turn != 0; });
            if (turn == 2)
                return;
            turn = 0;
            cv.notify_all();
        }
    });
    for (auto _ : state) {
        std::unique_lock<std::mutex> guard(lock);
        turn = 1;
        cv.notify_all();
        cv.wait(guard, [&] { return turn == 0; });
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        turn = 2;
    }
    cv.notify_all();
    echo.join();
}
BENCHMARK(BM_Reference_CondVarPingPong)->UseRealTime();

// Take, arm and hand back a timer before it expires, as a request answered in time does;
// waits until the recycle thread has it free again so the pool does not grow.
void BM_TimerArmCancel(benchmark::State& state)
{
    U3V_TimerCtrl pool;
    if (pool.PoolCreate() != 0) {
        state.SkipWithError("pool did not start");
        return;
    }
    for (auto _ : state) {
        U3V_Timer* timer = pool.GetTimer();
        timer->SetTimer(nullptr, [](uint32_t, void*) {}, 100000);
        pool.PutTimer(timer);
        while (pool.FreeCount() < U3V_TimerCtrl::kInitialTimers)
            std::this_thread::yield();
    }
    state.counters["timers"] = static_cast<double>(pool.TimerCount());
}
BENCHMARK(BM_TimerArmCancel)->UseRealTime();

}  // namespace
