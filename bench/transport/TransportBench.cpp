// Stream throughput through U3vStrmPutRequest/U3vStrmGetRequest next to a plain libusb client
// receiving the same camera in the same run (the ratio of their MB/s is what the library
// costs), and register reads per second through U3vDevReadMem. Needs the simulated camera.
// The camera runs as fast as the host drains it; "lost" counts frames whose leader found no
// queued request, once with an ordinary consumer thread and once with a real-time one.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PlainStreamClient.h"
#include "StreamRegisters.h"
#include "U3vApi.h"

namespace {

// Queue depth for both stream benchmarks, also handed to PlainStreamClient so that both clients
// have the same number of requests outstanding. A frame whose leader arrives while all of them are
// taken shows up in "lost".
constexpr uint32_t kQueuedRequests = 16;

// Both entry points are looked up among the objects already loaded in the process (RTLD_DEFAULT),
// so the binary links without the simulator. Load must have returned true before either pointer is
// called.
struct Simulator {
    int (*reload)() = nullptr;
    uint64_t (*payloadSize)(int) = nullptr;
    bool Load() {
        reload = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "camsim_reload_config"));
        payloadSize = reinterpret_cast<uint64_t (*)(int)>(dlsym(RTLD_DEFAULT, "camsim_payload_size"));
        return reload != nullptr && payloadSize != nullptr;
    }
};

// One Mono8 camera of the given size, no frame-rate or link limit; a private SDK folder.
bool UseCamera(Simulator& sim, int64_t width, int64_t height) {
    if (!sim.Load()) return false;
    // The folder is made once per process, on the first call. Later calls reuse it and only
    // rewrite the config. The lambda can name root without a capture because root is a static
    // local. An empty string means mkdtemp failed.
    static const std::string root = [] {
        char pattern[] = "/tmp/orvu-bench-transport-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return std::string();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        });
        return std::string(pattern);
    }();
    if (root.empty()) return false;
    std::filesystem::create_directories(root + "/sdk/lib");
    // The third argument 1 overwrites any value already in the environment, so a caller's own SDK
    // folder or HOME is not used.
    setenv("ORVUCAMSDK", (root + "/sdk").c_str(), 1);
    setenv("HOME", root.c_str(), 1);
    const std::string config = root + "/camera.cfg";
    // The temporary ofstream is destroyed at the end of this statement, which flushes and closes
    // the file before reload reads it.
    std::ofstream(config) << "[camera]\nwidth = " << width << "\nheight = " << height
                          << "\npixel_formats = Mono8\nmax_frame_rate = 100000\n";
    setenv("ORVU_CAMSIM_CONFIG", config.c_str(), 1);
    // A new width and height reach the simulator only through this reload, which reports success
    // as 0.
    return sim.reload() == 0;
}

// The stream of 64 KiB transfers, the camera as fast as it can.
bool ProgramFullRateStream(U3V_HANDLE hDev, uint64_t payload) {
    // The && short-circuits, so the frame rate word is written only if the stream was programmed.
    return ProgramStream(hDev, payload, 65536) && WriteWord(hDev, kFrameRateMode, 0);
}

// Runs the consuming thread under real-time round-robin scheduling while it lives, so that
// frames lost on a busy machine for want of CPU time are told apart from the library's own.
class RealtimeConsumer {
public:
    // The current policy and priority are saved before switching to SCHED_RR at priority 10, so
    // the destructor can put them back. When the switch is refused, active_ stays false and the
    // destructor changes nothing.
    explicit RealtimeConsumer(bool wanted) {
        if (!wanted) return;
        pthread_getschedparam(pthread_self(), &policy_, &param_);
        sched_param rr{};
        rr.sched_priority = 10;
        active_ = pthread_setschedparam(pthread_self(), SCHED_RR, &rr) == 0;
    }
    ~RealtimeConsumer() {
        if (active_) pthread_setschedparam(pthread_self(), policy_, &param_);
    }
    bool Active() const { return active_; }

private:
    int policy_ = SCHED_OTHER;
    sched_param param_{};
    bool active_ = false;
};

// range(2) = 1: the consumer runs real-time (see RealtimeConsumer).
void BM_LibraryStream(benchmark::State& state) {
    Simulator sim;
    if (!UseCamera(sim, state.range(0), state.range(1))) {
        state.SkipWithError("the simulated camera is not loaded");
        return;
    }
    // As a local, it keeps the thread real-time until the function returns, teardown included. The
    // check below skips the run rather than measuring it under the ordinary scheduler.
    const RealtimeConsumer realtime(state.range(2) != 0);
    if (state.range(2) != 0 && !realtime.Active()) {
        state.SkipWithError("real-time scheduling refused");
        return;
    }
    U3vSysInitialize();
    U3V_HANDLE hDev = 0, hStrm = 0;
    _U3V_SIG_HANDLE signal;
    U3vSysCreateSignal(&signal);
    const uint64_t payload = sim.payloadSize(0);
    _U3V_STRM_BUF_INFO info{1, static_cast<uint32_t>(payload), 0, 0, 0};
    // Every buffer is exactly payload bytes, the size the stream is told through info.
    std::vector<std::vector<uint8_t>> buffers(kQueuedRequests, std::vector<uint8_t>(payload));
    std::vector<_U3V_STRM_REQ> requests(kQueuedRequests);
    bool ok = U3vDevOpen(1, nullptr, &hDev) == U3V_API_STS_SUCCESS &&
              U3vStrmOpen(hDev, &signal, &info, &hStrm) == U3V_API_STS_SUCCESS;
    for (uint32_t i = 0; ok && i < kQueuedRequests; ++i) {
        requests[i] = _U3V_STRM_REQ{0, nullptr, buffers[i].data(), nullptr, 0};
        ok = U3vStrmPutRequest(hStrm, &requests[i]) == U3V_API_STS_SUCCESS;
    }
    // Acquisition is started only after all requests are queued, so the first leaders already find
    // one waiting.
    ok = ok && ProgramFullRateStream(hDev, payload) && WriteWord(hDev, kAcquisitionCommand, 8);
    if (!ok) {
        state.SkipWithError("could not start the stream");
        U3vSysTerminate();
        return;
    }
    uint64_t failed = 0;
    // Polls for a completed request, waiting up to 100 ms on the signal between tries, and returns
    // false after 10 s without one or when the requeue fails. A bad status or short payload only
    // increments failed; the run goes on.
    auto nextFrame = [&]() -> bool {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        _U3V_STRM_REQ* r = nullptr;
        while (U3vStrmGetRequest(hStrm, &r) != U3V_API_STS_SUCCESS) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            U3vSysWaitForSignal(&signal, 100);
        }
        if (r->Status != U3V_REQ_STS_SUCCESS || r->PayloadSize != payload) ++failed;
        return U3vStrmPutRequest(hStrm, r) == U3V_API_STS_SUCCESS;  // recycled at once
    };
    // The warm-up frames come before the lost baseline is read, so losses while streaming starts
    // are not counted.
    for (int i = 0; i < 5; ++i) nextFrame();  // warm-up
    uint64_t lostBefore = 0, lostAfter = 0;
    U3vStrmGetLostCount(hStrm, &lostBefore);
    for (auto _ : state) {
        if (!nextFrame()) {
            state.SkipWithError("the stream stalled");
            break;
        }
    }
    U3vStrmGetLostCount(hStrm, &lostAfter);
    // With, for example, a 1,000,000-byte payload and 500 iterations, 5e8 bytes are reported and
    // divided by the real time to give the MB/s.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Only the losses during the timed loop, as the difference of the library's running counter.
    state.counters["lost"] = static_cast<double>(lostAfter - lostBefore);
    state.counters["failed"] = static_cast<double>(failed);
    WriteWord(hDev, kAcquisitionCommand, 1);
    U3vStrmClose(hStrm);
    U3vDevClose(hDev);
    U3vSysTerminate();
    U3vSysCloseSignal(&signal);
}

void BM_PlainLibusbStream(benchmark::State& state) {
    Simulator sim;
    if (!UseCamera(sim, state.range(0), state.range(1))) {
        state.SkipWithError("the simulated camera is not loaded");
        return;
    }
    // The plain client is constructed here but opens the camera only after the library block below
    // has closed it again.
    auto client = std::make_unique<PlainStreamClient>(kQueuedRequests);
    // The frame rate register is set through the library's open camera beforehand.
    {
        // The library holds the camera only for this one register write and is terminated before
        // the plain client claims the device.
        U3vSysInitialize();
        U3V_HANDLE hDev = 0;
        const bool set = U3vDevOpen(1, nullptr, &hDev) == U3V_API_STS_SUCCESS && WriteWord(hDev, kFrameRateMode, 0);
        U3vDevClose(hDev);
        U3vSysTerminate();
        if (!set) {
            state.SkipWithError("could not set the frame rate");
            return;
        }
    }
    if (!client->Open() || !client->Start(sim.payloadSize(0))) {
        state.SkipWithError("could not start the plain client");
        return;
    }
    for (int i = 0; i < 5; ++i) client->WaitFrame();
    for (auto _ : state) {
        if (!client->WaitFrame()) {
            state.SkipWithError("the stream stalled");
            break;
        }
    }
    // Uses the payload size the client got at Start, the same figure the library benchmark uses
    // for its bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * client->PayloadSize()));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    client->Stop();
}

void BM_ReadMem(benchmark::State& state) {
    Simulator sim;
    // The register read does not depend on the image size, so one fixed camera is enough.
    if (!UseCamera(sim, 1920, 1200)) {
        state.SkipWithError("the simulated camera is not loaded");
        return;
    }
    U3vSysInitialize();
    U3V_HANDLE hDev = 0;
    if (U3vDevOpen(1, nullptr, &hDev) != U3V_API_STS_SUCCESS) {
        state.SkipWithError("could not open the camera");
        U3vSysTerminate();
        return;
    }
    uint32_t word = 0;
    _U3V_CTRL_HDR header{};
    for (auto _ : state) {
        // One word at kSirm + 0x1C per iteration, reusing the same header. DoNotOptimize keeps the
        // result alive so the call is not dropped.
        if (U3vDevReadMem(hDev, kSirm + 0x1C, 1, true, &header, &word) != U3V_API_STS_SUCCESS) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(word);
    }
    state.counters["reads/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    U3vDevClose(hDev);
    U3vSysTerminate();
}

}  // namespace

// The arguments are width and height, plus the real-time flag for the library run. Real time is
// used because the transfers complete outside the measured thread. The plain client is registered
// first, so it runs before the library benchmark.
BENCHMARK(BM_PlainLibusbStream)->Args({1920, 1200})->Args({4096, 3000})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LibraryStream)
    ->Args({1920, 1200, 0})
    ->Args({4096, 3000, 0})
    ->Args({1920, 1200, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_ReadMem)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

// Supplies main, which runs the registered benchmarks in registration order.
BENCHMARK_MAIN();
