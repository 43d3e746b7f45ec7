// Integer node reads per second through Nd_GetIntValue beside the camera library's own
// UC_Nd_GetIntValue (the entry point the API bound), on the same node of the same simulated
// camera, in blocks taken in turn so that both see the same machine. SensorWidth is read
// from its register's cache, so the read is the node map's work alone (the case where the
// API's own work shows most); Width reads the camera's lock register each time.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "CamLibLoader.h"
#include "OrvuCamApi.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace Orvu;

// One temporary SDK folder for the run: lib/ links the built camera library and transport,
// home/ is the HOME. The API is initialised and the simulator's default camera open.
class BenchCamera {
public:
    BenchCamera()
    {
        char pattern[] = "/tmp/camapi-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        m_dir = pattern;
        mkdir((m_dir + "/lib").c_str(), 0755);
        mkdir((m_dir + "/home").c_str(), 0755);
        if (symlink(CAMAPI_CAMLIB, (m_dir + "/lib/libOrvuU3vCamApi_64.so").c_str()) != 0 ||
            symlink(CAMAPI_TRANSPORT, (m_dir + "/lib/libOrvuU3vApi2_64.so").c_str()) != 0)
            return;
        setenv("ORVUCAMSDK", m_dir.c_str(), 1);
        setenv("HOME", (m_dir + "/home").c_str(), 1);
        unsetenv("ORVU_CAMSIM_CONFIG");
        uint32_t count = 0;
        if (Sys_Initialize(CAM_INIT_ALL) != 0 || Sys_GetNumOfCameras(&count) != 0 || count == 0 ||
            Cam_Open(0, &m_hCam, 0, true, nullptr, 0) != 0)
            m_hCam = 0;
    }
    ~BenchCamera()
    {
        Sys_Terminate();
        if (!m_dir.empty() && system(("rm -rf '" + m_dir + "'").c_str()) != 0) {
        }
    }
    CAM_HANDLE Camera() const { return m_hCam; }

private:
    std::string m_dir;
    CAM_HANDLE m_hCam = 0;
};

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
