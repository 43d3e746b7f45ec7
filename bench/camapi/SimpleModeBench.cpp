// Simple-mode images per second through the API (Strm_OpenSimple, the image-acquired callback
// registered with Strm_SetCallbackImageAcquired, Strm_Start) beside the camera library's own
// simple mode (the UC_ entry points the API bound), on the same free-running simulated camera,
// in many short windows of equal length taken in turn so that both see the same machine (a
// busy machine moves the simulator's frame rate more than anything the paths differ in). Each
// window opens, starts, stops and closes its own stream; only the streaming in between counts.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "BenchCamera.h"
#include "CamLibLoader.h"
#include "OrvuCamApi.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace Orvu;

// Ring slots and extra pool buffers, as an application would ask.
constexpr uint32_t kSlots = 8;
constexpr uint32_t kExtraBuffers = 10;
constexpr auto kWindow = std::chrono::milliseconds(100);

BenchCamera& Camera()
{
    static BenchCamera camera("[camera]\nwidth = 640\nheight = 480\npixel_formats = Mono8\nmax_frame_rate = 100000\n");
    return camera;
}

struct Delivered {
    std::atomic<uint64_t> images{0};       // calls of the image-acquired callback
    std::atomic<uint64_t> lastImageId{0};  // counts every image the receive thread took
};

void OnAcquired(CAM_HANDLE, CAM_STRM_HANDLE, _CAM_IMAGE_INFO* info, uint32_t, void* context)
{
    auto* delivered = static_cast<Delivered*>(context);
    delivered->lastImageId.store(info->ullImageId, std::memory_order_relaxed);
    delivered->images.fetch_add(1, std::memory_order_relaxed);
}

struct Window {
    double seconds = 0;
    uint64_t images = 0;
    uint64_t received = 0;
    bool ok = false;
};

// Streams one window once the first images are through; `api` chooses the path.
Window Stream(CAM_HANDLE hCam, uint32_t payload, bool api)
{
    Window window;
    Delivered delivered;
    uint64_t hStrm = 0;
    uint32_t status;
    if (api) {
        uint32_t size = 0;
        status = Strm_OpenSimple(hCam, &hStrm, &size, 0, kSlots, 0);
        if (status == 0)
            status = Strm_SetCallbackImageAcquired(hStrm, &delivered, OnAcquired);
        if (status == 0)
            status = Strm_Start(hStrm, 0);
    } else {
        status = pUc_Strm_OpenSimple(hCam, nullptr, static_cast<int32_t>(payload), 0x10000, kSlots, kExtraBuffers,
                                     &hStrm);
        if (status == 0)
            status = pUc_Strm_SetCallbackImageAcquired(hStrm, &delivered,
                                                       reinterpret_cast<UC_CALLBACK_IMAGE_ACQUIRED>(OnAcquired));
        if (status == 0)
            status = pUc_Strm_StartAcquisition(hStrm, 0);
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (status == 0 && delivered.images < 3 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (status == 0 && delivered.images >= 3) {
        const uint64_t images = delivered.images;
        const uint64_t imageId = delivered.lastImageId;
        const Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(kWindow);
        window.images = delivered.images - images;
        window.received = delivered.lastImageId - imageId;
        window.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        window.ok = true;
    }
    if (api) {
        Strm_Stop(hStrm);
        Strm_Close(hStrm);
    } else {
        pUc_Strm_StopAcquisition(hStrm);
        pUc_Strm_Close(hStrm);
    }
    return window;
}

void BM_SimpleModeImages(benchmark::State& state)
{
    const CAM_HANDLE hCam = Camera().Camera();
    CAM_NODE_HANDLE hNode = 0;
    uint32_t payload = 0;
    if (hCam == 0 || pUc_Strm_OpenSimple == nullptr || GetCamStreamPayloadSize(hCam, &payload) != 0 ||
        SetApiInternalStrmRingBufferCountEx(kExtraBuffers) != 0 ||
        Nd_GetNode(hCam, "AcquisitionFrameRateControl", &hNode) != 0 ||
        Nd_SetEnumStrValue(hCam, hNode, "NoSpecify", true) != 0) {
        state.SkipWithError("simulated camera not available");
        return;
    }
    Window api, camlib;
    bool apiFirst = true;
    for (auto _ : state) {
        Window a, c;
        if (apiFirst) {
            a = Stream(hCam, payload, true);
            c = Stream(hCam, payload, false);
        } else {
            c = Stream(hCam, payload, false);
            a = Stream(hCam, payload, true);
        }
        apiFirst = !apiFirst;
        if (!a.ok || !c.ok) {
            state.SkipWithError("stream failed");
            return;
        }
        api.seconds += a.seconds;
        api.images += a.images;
        api.received += a.received;
        camlib.seconds += c.seconds;
        camlib.images += c.images;
        camlib.received += c.received;
        state.SetIterationTime(a.seconds);
    }
    const double apiRate = double(api.images) / api.seconds;
    const double camlibRate = double(camlib.images) / camlib.seconds;
    state.counters["api_images/s"] = apiRate;
    state.counters["camlib_images/s"] = camlibRate;
    state.counters["ratio"] = camlibRate > 0 ? apiRate / camlibRate : 0;
    // Images into the ring; several that arrive together reach the callback as the newest.
    // Read from the image ids the callback saw, so a short window is only a rough figure.
    const double apiReceived = double(api.received) / api.seconds;
    const double camlibReceived = double(camlib.received) / camlib.seconds;
    state.counters["api_received/s"] = apiReceived;
    state.counters["camlib_received/s"] = camlibReceived;
    state.counters["received_ratio"] = camlibReceived > 0 ? apiReceived / camlibReceived : 0;
}
BENCHMARK(BM_SimpleModeImages)->UseManualTime()->Iterations(150)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
