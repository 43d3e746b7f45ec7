// Simple-mode throughput to the image-acquired callback at two image sizes, beside the
// plain libusb client of bench/transport receiving the same camera in the same run, and
// the time of a camera open with its description file, on the simulated camera.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "OrvuU3vCamApi.h"
#include "PlainStreamClient.h"

namespace {

using Clock = std::chrono::steady_clock;

// Frames the library keeps: ring slots and extra pool buffers, as an application would ask.
constexpr uint32_t kRingSlots = 10;
constexpr int32_t kExtraBuffers = 10;

// One temporary SDK folder for the whole run: lib/ links the built transport, home/ is
// the HOME. The simulator is given one camera of the size each benchmark measures.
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
        setenv("ORVUCAMSDK", m_dir.c_str(), 1);
        setenv("HOME", (m_dir + "/home").c_str(), 1);
        m_reload = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "camsim_reload_config"));
        m_ready = m_reload != nullptr;
    }
    ~BenchSdk()
    {
        if (!m_dir.empty() && system(("rm -rf '" + m_dir + "'").c_str()) != 0) {
        }
    }
    // One Mono8 camera of this size, no frame-rate limit of its own; it serves
    // descriptionFile in place of its own description when one is named.
    bool UseCamera(int64_t width, int64_t height, const char* descriptionFile = nullptr)
    {
        if (!m_ready)
            return false;
        const std::string config = m_dir + "/camsim.cfg";
        std::ofstream file(config);
        file << "[camera]\nwidth = " << width << "\nheight = " << height
             << "\npixel_formats = Mono8\nmax_frame_rate = 100000\n";
        if (descriptionFile != nullptr)
            file << "description_file = " << descriptionFile << "\n";
        file.close();
        setenv("ORVU_CAMSIM_CONFIG", config.c_str(), 1);
        return m_reload() == 0;
    }

private:
    std::string m_dir;
    bool m_ready = false;
    int (*m_reload)() = nullptr;
};

BenchSdk& Sdk()
{
    static BenchSdk sdk;
    return sdk;
}

uint64_t Node(uint64_t hCam, const char* name)
{
    uint64_t hNode = 0;
    UC_Nd_GetNode(hCam, name, &hNode);
    return hNode;
}

// Opens the camera with the library initialised and lets it run as fast as it can; the
// setting stays in the camera after the close. Answers the payload size, 0 on failure.
uint64_t OpenFreeRunning(uint64_t* phCam)
{
    if (UC_Cam_Open(1, nullptr, phCam, true, nullptr) != 0)
        return 0;
    UC_Nd_SetEnumStrValue(Node(*phCam, "AcquisitionFrameRateControl"), "NoSpecify", true);
    int64_t payload = 0;
    UC_Nd_GetIntValue(Node(*phCam, "PayloadSize"), &payload, false, true);
    return payload > 0 ? uint64_t(payload) : 0;
}

// Payload bytes per second that the plain client receives over about two seconds.
double PlainClientBytesPerSecond(uint64_t payload)
{
    PlainStreamClient client(kRingSlots + kExtraBuffers);
    if (!client.Open() || !client.Start(payload))
        return 0;
    for (int i = 0; i < 5; ++i)
        client.WaitFrame();
    uint64_t frames = 0;
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(2) && client.WaitFrame())
        ++frames;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    client.Stop();
    return double(frames * payload) / seconds;
}

struct Delivered {
    std::atomic<uint64_t> frames{0};
    std::atomic<uint64_t> bytes{0};
    std::atomic<uint64_t> lastImageId{0};  // counts every frame the receive thread took
    std::atomic<uint64_t> busyReports{0};
};

void OnAcquired(uint64_t, uint64_t, _UC_IMAGE_INFO* info, uint32_t, void* context)
{
    auto* delivered = static_cast<Delivered*>(context);
    delivered->bytes += info->uiBufSize;
    delivered->lastImageId = info->ullImageId;
    ++delivered->frames;
}

void OnBusy(uint64_t, uint64_t, uint32_t, void* context)
{
    ++static_cast<Delivered*>(context)->busyReports;
}

// Bytes per second that reach the image-acquired callback over 3 seconds of streaming (the
// measuring thread sleeps, so it takes no processor from the stream), and the same
// camera read by the plain libusb client just before, in the same run.
void BM_SimpleModeCallback(benchmark::State& state)
{
    if (!Sdk().UseCamera(state.range(0), state.range(1))) {
        state.SkipWithError("simulated camera not available");
        return;
    }
    uint64_t hCam = 0, hStrm = 0;
    const uint64_t payload = UC_Sys_Initialize() == 0 ? OpenFreeRunning(&hCam) : 0;
    UC_Cam_Close(hCam);
    // The plain client has the camera to itself.
    UC_Sys_Terminate();
    if (payload == 0) {
        state.SkipWithError("camera open failed");
        return;
    }
    const double plain = PlainClientBytesPerSecond(payload);

    UC_Sys_Initialize();
    OpenFreeRunning(&hCam);
    Delivered delivered;
    if (payload == 0 ||
        UC_Strm_OpenSimple(hCam, nullptr, static_cast<int32_t>(payload), 0, kRingSlots, kExtraBuffers, &hStrm) != 0 ||
        UC_Strm_SetCallbackImageAcquired(hStrm, &delivered, OnAcquired) != 0 ||
        UC_Strm_SetCallbackLostImage(hStrm, &delivered, OnBusy) != 0 || UC_Strm_StartAcquisition(hStrm, 0) != 0) {
        state.SkipWithError("stream start failed");
        UC_Sys_Terminate();
        return;
    }
    while (delivered.frames < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    uint64_t lostBefore = 0, lostAfter = 0;
    UC_Strm_GetLostCount(hStrm, &lostBefore);
    const uint64_t startFrames = delivered.frames;
    const uint64_t startBytes = delivered.bytes;
    const uint64_t startImageId = delivered.lastImageId;
    const uint64_t startBusy = delivered.busyReports;
    for (auto _ : state)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const uint64_t frames = delivered.frames - startFrames;
    const uint64_t bytes = delivered.bytes - startBytes;
    const uint64_t received = delivered.lastImageId - startImageId;
    UC_Strm_GetLostCount(hStrm, &lostAfter);
    UC_Strm_StopAcquisition(hStrm);
    UC_Strm_Close(hStrm);
    UC_Cam_Close(hCam);
    UC_Sys_Terminate();

    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    // Frames into the ring; several that arrive together reach the callback as the newest.
    state.counters["received"] = benchmark::Counter(double(received), benchmark::Counter::kIsRate);
    state.counters["MB"] = benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsRate);
    state.counters["plain_MB/s"] = plain / 1e6;
    // Library figure over the plain client's, both in bytes per second.
    const double seconds = double(state.iterations()) * 0.1;
    state.counters["ratio"] = plain > 0 ? double(bytes) / seconds / plain : 0;
    // The transport's lost frames (no request queued) and the lost-image reports.
    state.counters["lost"] = double(lostAfter - lostBefore);
    state.counters["busy"] = double(delivered.busyReports - startBusy);
}
// Repeated, since each pair of figures depends on what else the machine runs meanwhile.
BENCHMARK(BM_SimpleModeCallback)->Args({1920, 1200})->Args({4096, 3000})->ArgNames({"width", "height"})
    ->UseRealTime()->Iterations(30)->Repetitions(3)->DisplayAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// Open with the description file fetched and the node map built, then close.
// Open with the description file fetched and the node map built, then close: with the
// camera's own description, and with the largest real camera description we test with.
void CameraOpen(benchmark::State& state, const char* descriptionFile)
{
    if (!Sdk().UseCamera(1920, 1200, descriptionFile) || UC_Sys_Initialize() != 0) {
        state.SkipWithError("simulated camera not available");
        return;
    }
    for (auto _ : state) {
        uint64_t hCam = 0;
        if (UC_Cam_Open(1, nullptr, &hCam, true, nullptr) != 0) {
            state.SkipWithError("camera open failed");
            break;
        }
        state.PauseTiming();
        UC_Cam_Close(hCam);
        state.ResumeTiming();
    }
    UC_Sys_Terminate();
}

void BM_CameraOpen(benchmark::State& state) { CameraOpen(state, nullptr); }
BENCHMARK(BM_CameraOpen)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CameraOpenLargestCorpusFile(benchmark::State& state)
{
    if (access(CAMLIB_LARGEST_CORPUS_FILE, R_OK) != 0) {
        state.SkipWithError("corpus file absent: " CAMLIB_LARGEST_CORPUS_FILE);
        return;
    }
    CameraOpen(state, CAMLIB_LARGEST_CORPUS_FILE);
}
BENCHMARK(BM_CameraOpenLargestCorpusFile)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
