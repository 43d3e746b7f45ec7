// Simple-mode throughput to the image-acquired callback at two image sizes, and the time
// of a camera open with its description file, on the simulated camera.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "OrvuU3vCamApi.h"

namespace {

// One temporary SDK folder for the whole run: lib/ links the built transport; the
// simulator offers one camera per measured image size.
class BenchSdk {
public:
    BenchSdk()
    {
        char pattern[] = "/tmp/camlib-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        m_dir = pattern;
        mkdir((m_dir + "/lib").c_str(), 0755);
        mkdir((m_dir + "/home").c_str(), 0755);
        if (symlink(CAMLIB_TRANSPORT, (m_dir + "/lib/libOrvuU3vApi2_64.so").c_str()) != 0)
            return;
        std::ofstream(m_dir + "/camsim.cfg")
            << "[camera]\nwidth = 1920\nheight = 1200\npixel_formats = Mono8\nmax_frame_rate = 100000\n"
               "[camera]\nwidth = 4096\nheight = 3000\npixel_formats = Mono8\nmax_frame_rate = 100000\n";
        setenv("ORVU_CAMSIM_CONFIG", (m_dir + "/camsim.cfg").c_str(), 1);
        setenv("ORVUCAMSDK", m_dir.c_str(), 1);
        setenv("HOME", (m_dir + "/home").c_str(), 1);
        int32_t count = 0;
        m_ready = UC_Sys_Initialize() == 0 && UC_Sys_GetNumOfCameras(&count) == 0 && count >= 2;
    }
    ~BenchSdk()
    {
        UC_Sys_Terminate();
        if (!m_dir.empty() && system(("rm -rf '" + m_dir + "'").c_str()) != 0) {
        }
    }
    bool Ready() const { return m_ready; }

private:
    std::string m_dir;
    bool m_ready = false;
};

BenchSdk& Sdk()
{
    static BenchSdk sdk;
    return sdk;
}

struct Delivered {
    std::atomic<uint64_t> frames{0};
    std::atomic<uint64_t> bytes{0};
    std::atomic<uint64_t> lastImageId{0};  // counts every frame the receive thread took
};

void OnAcquired(uint64_t, uint64_t, _UC_IMAGE_INFO* info, uint32_t, void* context)
{
    auto* delivered = static_cast<Delivered*>(context);
    delivered->bytes += info->uiBufSize;
    delivered->lastImageId = info->ullImageId;
    ++delivered->frames;
}

uint64_t Node(uint64_t hCam, const char* name)
{
    uint64_t hNode = 0;
    UC_Nd_GetNode(hCam, name, &hNode);
    return hNode;
}

// Frames per second and bytes per second that reach the callback, over 3 seconds of
// streaming; the measuring thread sleeps so that it takes no processor from the stream.
void BM_SimpleModeCallback(benchmark::State& state)
{
    if (!Sdk().Ready()) {
        state.SkipWithError("simulated camera not available");
        return;
    }
    uint64_t hCam = 0, hStrm = 0;
    if (UC_Cam_Open(static_cast<uint32_t>(state.range(0)), nullptr, &hCam, true, nullptr) != 0) {
        state.SkipWithError("camera open failed");
        return;
    }
    // As fast as the camera goes.
    UC_Nd_SetEnumStrValue(Node(hCam, "AcquisitionFrameRateControl"), "NoSpecify", true);
    int64_t payload = 0;
    UC_Nd_GetIntValue(Node(hCam, "PayloadSize"), &payload, false, true);
    Delivered delivered;
    if (UC_Strm_OpenSimple(hCam, nullptr, static_cast<int32_t>(payload), 0, 10, 10, &hStrm) != 0 ||
        UC_Strm_SetCallbackImageAcquired(hStrm, &delivered, OnAcquired) != 0 ||
        UC_Strm_StartAcquisition(hStrm, 0) != 0) {
        state.SkipWithError("stream start failed");
        UC_Cam_Close(hCam);
        return;
    }
    while (delivered.frames < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    uint64_t startFrames = delivered.frames;
    uint64_t startBytes = delivered.bytes;
    uint64_t startImageId = delivered.lastImageId;
    for (auto _ : state)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    uint64_t frames = delivered.frames - startFrames;
    uint64_t bytes = delivered.bytes - startBytes;
    uint64_t received = delivered.lastImageId - startImageId;
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    // Frames into the ring; several that arrive together reach the callback as the newest.
    state.counters["received"] = benchmark::Counter(static_cast<double>(received), benchmark::Counter::kIsRate);
    state.counters["MB"] = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
    UC_Strm_StopAcquisition(hStrm);
    UC_Strm_Close(hStrm);
    UC_Cam_Close(hCam);
}
BENCHMARK(BM_SimpleModeCallback)->Arg(1)->Arg(2)->ArgName("camera(1=1920x1200,2=4096x3000)")
    ->UseRealTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// Open with the description file fetched and the node map built, then close.
void BM_CameraOpen(benchmark::State& state)
{
    if (!Sdk().Ready()) {
        state.SkipWithError("simulated camera not available");
        return;
    }
    for (auto _ : state) {
        uint64_t hCam = 0;
        if (UC_Cam_Open(1, nullptr, &hCam, true, nullptr) != 0) {
            state.SkipWithError("camera open failed");
            return;
        }
        state.PauseTiming();
        UC_Cam_Close(hCam);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CameraOpen)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
