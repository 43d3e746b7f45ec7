// Integer node reads per second through Nd_GetIntValue beside the camera library's own
// UC_Nd_GetIntValue (the entry point the API bound), on the same node of the same simulated
// camera, in blocks taken in turn so that both see the same machine. SensorWidth is read
// from its register's cache, so the read is the node map's work alone (the case where the
// API's own work shows most); Width reads the camera's lock register each time.
#include <benchmark/benchmark.h>

#include <chrono>

#include "BenchCamera.h"
#include "CamLibLoader.h"
#include "OrvuCamApi.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace Orvu;

BenchCamera& Camera()
{
    static BenchCamera camera;
    return camera;
}

constexpr int kBlock = 2000;
const char* const kNodes[] = {"SensorWidth", "Width"};

void BM_IntNodeRead(benchmark::State& state)
{
    const CAM_HANDLE hCam = Camera().Camera();
    CAM_NODE_HANDLE hNode = 0;
    if (hCam == 0 || Nd_GetNode(hCam, kNodes[state.range(0)], &hNode) != 0 || pUc_Nd_GetIntValue == nullptr) {
        state.SkipWithError("simulated camera not available");
        return;
    }
    state.SetLabel(kNodes[state.range(0)]);
    int64_t value = 0;
    double apiSeconds = 0, camlibSeconds = 0;
    uint64_t failures = 0;
    auto camlibBlock = [&] {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kBlock; ++i)
            failures += pUc_Nd_GetIntValue(hNode, &value, false, false) != 0;
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    auto apiBlock = [&] {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kBlock; ++i)
            failures += Nd_GetIntValue(hCam, hNode, &value, false, false) != 0;
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    bool apiFirst = false;
    for (auto _ : state) {
        double api = 0;
        if (apiFirst) {
            api = apiBlock();
            camlibSeconds += camlibBlock();
        } else {
            camlibSeconds += camlibBlock();
            api = apiBlock();
        }
        apiFirst = !apiFirst;
        apiSeconds += api;
        state.SetIterationTime(api);
        benchmark::DoNotOptimize(value);
    }
    if (failures != 0)
        state.SkipWithError("a read failed");
    const double reads = double(state.iterations()) * kBlock;
    state.counters["api_reads/s"] = reads / apiSeconds;
    state.counters["camlib_reads/s"] = reads / camlibSeconds;
    state.counters["ratio"] = camlibSeconds / apiSeconds;
}
BENCHMARK(BM_IntNodeRead)->Arg(0)->Arg(1)->ArgName("node")->UseManualTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
