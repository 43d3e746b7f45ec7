// Simple-mode throughput to the image-acquired callback at two image sizes, beside the
// plain libusb client of bench/transport receiving the same camera in the same run, and
// the time of a camera open with its description file and the rate of register reads
// (each beside aravis on the same camera, where aravis is installed), on the simulated
// camera.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#ifdef HAVE_ARAVIS
#include <arv.h>
#endif

#include "OrvuU3vCamApi.h"
#include "PlainStreamClient.h"

namespace {

using Clock = std::chrono::steady_clock;

// Frames the library keeps: ring slots and extra pool buffers, as an application would ask.
constexpr uint32_t kRingSlots = 10;
constexpr int32_t kExtraBuffers = 10;

// One temporary SDK folder for the whole run: lib/ links the built transport (or the one
// ORVU_BENCH_TRANSPORT names, to set two builds side by side), home/ is the HOME. The
// simulator is given one camera of the size each benchmark measures.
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
        const char* transport = getenv("ORVU_BENCH_TRANSPORT");
        if (transport == nullptr)
            transport = CAMLIB_TRANSPORT;
        if (symlink(transport, (m_dir + "/lib/libOrvuU3vApi2_64.so").c_str()) != 0)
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

// Each side streams in windows of this length, taken in turn.
constexpr auto kWindow = std::chrono::milliseconds(1000);

// Payload bytes per second that the plain client receives over one window.
double PlainClientBytesPerSecond(uint64_t payload)
{
    PlainStreamClient client(kRingSlots + kExtraBuffers);
    if (!client.Open() || !client.Start(payload))
        return 0;
    for (int i = 0; i < 5; ++i)
        client.WaitFrame();
    uint64_t frames = 0;
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < kWindow && client.WaitFrame())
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

// One window of the library's simple mode: what reached the image-acquired callback while
// the measuring thread slept (so it takes no processor from the stream). The library is
// initialised and terminated around it, so that the plain client has the camera to itself.
struct LibraryWindow {
    bool ok = false;
    double seconds = 0;
    uint64_t frames = 0, bytes = 0, received = 0, lost = 0, busy = 0;
};

LibraryWindow StreamLibraryWindow()
{
    LibraryWindow window;
    uint64_t hCam = 0, hStrm = 0;
    Delivered delivered;
    const uint64_t payload = UC_Sys_Initialize() == 0 ? OpenFreeRunning(&hCam) : 0;
    if (payload == 0 ||
        UC_Strm_OpenSimple(hCam, nullptr, static_cast<int32_t>(payload), 0, kRingSlots, kExtraBuffers, &hStrm) != 0 ||
        UC_Strm_SetCallbackImageAcquired(hStrm, &delivered, OnAcquired) != 0 ||
        UC_Strm_SetCallbackLostImage(hStrm, &delivered, OnBusy) != 0 || UC_Strm_StartAcquisition(hStrm, 0) != 0) {
        UC_Sys_Terminate();
        return window;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (delivered.frames < 3 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    uint64_t lostBefore = 0, lostAfter = 0;
    UC_Strm_GetLostCount(hStrm, &lostBefore);
    const uint64_t startFrames = delivered.frames;
    const uint64_t startBytes = delivered.bytes;
    const uint64_t startImageId = delivered.lastImageId;
    const uint64_t startBusy = delivered.busyReports;
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(kWindow);
    window.frames = delivered.frames - startFrames;
    window.bytes = delivered.bytes - startBytes;
    window.received = delivered.lastImageId - startImageId;
    window.busy = delivered.busyReports - startBusy;
    window.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    UC_Strm_GetLostCount(hStrm, &lostAfter);
    window.lost = lostAfter - lostBefore;
    window.ok = startFrames >= 3;
    UC_Strm_StopAcquisition(hStrm);
    UC_Strm_Close(hStrm);
    UC_Cam_Close(hCam);
    UC_Sys_Terminate();
    return window;
}

// Bytes per second that reach the library's image-acquired callback beside the plain libusb
// client on the same camera: each iteration streams one window of each, in turn (the side
// that goes first alternates), so that both see the same machine.
void BM_SimpleModeCallback(benchmark::State& state)
{
    if (!Sdk().UseCamera(state.range(0), state.range(1))) {
        state.SkipWithError("simulated camera not available");
        return;
    }
    uint64_t hCam = 0;
    const uint64_t payload = UC_Sys_Initialize() == 0 ? OpenFreeRunning(&hCam) : 0;
    UC_Cam_Close(hCam);
    UC_Sys_Terminate();
    if (payload == 0) {
        state.SkipWithError("camera open failed");
        return;
    }
    LibraryWindow library;
    double plainBytes = 0, plainSeconds = 0;
    bool libraryFirst = true;
    for (auto _ : state) {
        LibraryWindow w;
        double plain = 0;
        if (libraryFirst) {
            w = StreamLibraryWindow();
            plain = PlainClientBytesPerSecond(payload);
        } else {
            plain = PlainClientBytesPerSecond(payload);
            w = StreamLibraryWindow();
        }
        libraryFirst = !libraryFirst;
        if (!w.ok || plain <= 0) {
            state.SkipWithError("stream failed");
            return;
        }
        library.seconds += w.seconds;
        library.frames += w.frames;
        library.bytes += w.bytes;
        library.received += w.received;
        library.lost += w.lost;
        library.busy += w.busy;
        plainBytes += plain * w.seconds;
        plainSeconds += w.seconds;
        state.SetIterationTime(w.seconds);
    }
    const double plain = plainSeconds > 0 ? plainBytes / plainSeconds : 0;
    const double bytesPerSecond = library.seconds > 0 ? double(library.bytes) / library.seconds : 0;
    state.counters["frames/s"] = library.seconds > 0 ? double(library.frames) / library.seconds : 0;
    // Frames into the ring; several that arrive together reach the callback as the newest.
    state.counters["received/s"] = library.seconds > 0 ? double(library.received) / library.seconds : 0;
    state.counters["MB/s"] = bytesPerSecond / 1e6;
    state.counters["plain_MB/s"] = plain / 1e6;
    // Library figure over the plain client's, both in bytes per second.
    state.counters["ratio"] = plain > 0 ? bytesPerSecond / plain : 0;
    // The transport's lost frames (no request queued) and the lost-image reports.
    state.counters["lost"] = double(library.lost);
    state.counters["busy"] = double(library.busy);
}
// Repeated, since each pair of figures depends on what else the machine runs meanwhile.
BENCHMARK(BM_SimpleModeCallback)->Args({1920, 1200})->Args({4096, 3000})->ArgNames({"width", "height"})
    ->UseManualTime()->Iterations(4)->Repetitions(3)->DisplayAggregatesOnly(true)->Unit(benchmark::kMillisecond);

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

// Runs readOnce (one read of a 4-byte register, true on success) for the benchmark's
// iterations and reports reads per second with what each read costs the process whatever
// the machine's load: processor time of all its threads and context switches (a thread
// hand-off or a sleep shows as one).
template <typename ReadOnce>
void MeasureReads(benchmark::State& state, ReadOnce readOnce)
{
    const auto processSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    const auto switches = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_nvcsw + usage.ru_nivcsw);
    };
    uint32_t failures = 0;
    const double cpuBefore = processSeconds(), switchesBefore = switches();
    for (auto _ : state)
        failures += !readOnce();
    const double reads = double(state.iterations());
    state.counters["reads/s"] = benchmark::Counter(reads, benchmark::Counter::kIsRate);
    state.counters["cpu_us/read"] = (processSeconds() - cpuBefore) * 1e6 / reads;
    state.counters["switches/read"] = (switches() - switchesBefore) / reads;
    if (failures != 0)
        state.SkipWithError("a read failed");
}

// Register reads of an open camera: UC_Cam_ReadReg of the GenCP version register.
void BM_RegisterRead(benchmark::State& state)
{
    uint64_t hCam = 0;
    if (!Sdk().UseCamera(640, 480) || UC_Sys_Initialize() != 0 || UC_Cam_Open(1, nullptr, &hCam, true, nullptr) != 0) {
        state.SkipWithError("simulated camera not available");
        UC_Sys_Terminate();
        return;
    }
    MeasureReads(state, [hCam] {
        uint32_t value = 0, size = 1;  // in 4-byte words
        return UC_Cam_ReadReg(hCam, 0x0, &value, &size) == 0;
    });
    UC_Cam_Close(hCam);
    UC_Sys_Terminate();
}
BENCHMARK(BM_RegisterRead)->UseRealTime()->MinTime(2.0);

#ifdef HAVE_ARAVIS
// The same register read by aravis on the same simulated camera: what one control command
// costs an outside host that reads on the calling thread.
void BM_RegisterReadAravis(benchmark::State& state)
{
    ArvCamera* camera = Sdk().UseCamera(640, 480) ? arv_camera_new(nullptr, nullptr) : nullptr;
    if (camera == nullptr) {
        state.SkipWithError("simulated camera not available");
        return;
    }
    ArvDevice* device = arv_camera_get_device(camera);
    MeasureReads(state, [device] {
        guint32 value = 0;
        GError* error = nullptr;
        arv_device_read_register(device, 0x0, &value, &error);
        if (error == nullptr)
            return true;
        g_error_free(error);
        return false;
    });
    g_object_unref(camera);
}
BENCHMARK(BM_RegisterReadAravis)->UseRealTime()->MinTime(2.0);
#endif

// The camera library's entry points that a category walk uses: the linked build, or an
// earlier build loaded beside it (ORVU_CAMLIB_BEFORE names its shared library), so that
// before and after are measured in the same run.
struct WalkApi {
    const char* side = nullptr;
    uint32_t (*init)() = nullptr;
    uint32_t (*terminate)() = nullptr;
    uint32_t (*open)(uint32_t, _U3V_SIG_HANDLE*, uint64_t*, bool, const char*) = nullptr;
    uint32_t (*close)(uint64_t) = nullptr;
    uint32_t (*node)(uint64_t, const char*, uint64_t*) = nullptr;
    uint32_t (*count)(uint64_t, int32_t*) = nullptr;
    uint32_t (*byIndex)(uint64_t, int32_t, uint64_t*) = nullptr;
};

WalkApi LinkedWalkApi()
{
    return {"after", UC_Sys_Initialize, UC_Sys_Terminate, UC_Cam_Open, UC_Cam_Close,
            UC_Nd_GetNode, UC_Nd_GetNumOfFeatures, UC_Nd_GetFeatureByIndex};
}

// The earlier build, or a WalkApi without functions when none is named or it lacks one.
WalkApi BeforeWalkApi()
{
    static WalkApi api = [] {
        WalkApi before;
        const char* path = getenv("ORVU_CAMLIB_BEFORE");
        void* lib = path != nullptr ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
        if (lib == nullptr) {
            if (path != nullptr)
                fprintf(stderr, "ORVU_CAMLIB_BEFORE: %s\n", dlerror());
            return before;
        }
        const auto bind = [lib](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(lib, name));
            return function != nullptr;
        };
        before.side = "before";
        if (!bind(before.init, "UC_Sys_Initialize") || !bind(before.terminate, "UC_Sys_Terminate") ||
            !bind(before.open, "UC_Cam_Open") || !bind(before.close, "UC_Cam_Close") ||
            !bind(before.node, "UC_Nd_GetNode") || !bind(before.count, "UC_Nd_GetNumOfFeatures") ||
            !bind(before.byIndex, "UC_Nd_GetFeatureByIndex"))
            before.init = nullptr;
        return before;
    }();
    return api;
}

// A description whose category "Root" lists `width` integers, the shape of the widest
// category a generated camera description can have.
std::string WideCategoryDescription(int width)
{
    std::string xml = R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="Wide" VendorName="Orvu" ToolTip="bench" StandardNameSpace="None"
  SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0" MajorVersion="1" MinorVersion="0"
  SubMinorVersion="0" ProductGuid="11111111-2222-3333-4444-555555555555"
  VersionGuid="11111111-2222-3333-4444-666666666666" xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root">)";
    for (int i = 0; i < width; ++i)
        xml += "<pFeature>F" + std::to_string(i) + "</pFeature>";
    xml += "</Category>\n";
    for (int i = 0; i < width; ++i)
        xml += "  <Integer Name=\"F" + std::to_string(i) + "\"><Value>" + std::to_string(i) + "</Value></Integer>\n";
    return xml + "  <Port Name=\"Device\"/>\n</RegisterDescription>\n";
}

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Processor seconds of one walk of "Root" (count, then every feature by index) with the
// library initialised and the camera opened around it; a negative value on failure.
double WalkSeconds(const WalkApi& api, const std::string& description, int width)
{
    uint64_t hCam = 0, root = 0;
    int32_t count = 0;
    double seconds = -1;
    if (api.init() == 0 && api.open(1, nullptr, &hCam, true, description.c_str()) == 0 &&
        api.node(hCam, "Root", &root) == 0) {
        const double start = ThreadSeconds();
        bool ok = api.count(root, &count) == 0 && count == width;
        for (int32_t i = 1; ok && i <= count; ++i) {
            uint64_t feature = 0;
            ok = api.byIndex(root, i, &feature) == 0 && feature != 0;
        }
        if (ok)
            seconds = ThreadSeconds() - start;
        api.close(hCam);
    }
    api.terminate();
    return seconds;
}

// A walk of a category of range(0) features by index, the way a feature tree is browsed:
// the processor time of the walk through the linked library ("after") and, when
// ORVU_CAMLIB_BEFORE names an earlier build, through that one, in turn with the side that
// goes first alternating. The iteration time is the linked library's.
void BM_CategoryWalk(benchmark::State& state)
{
    const int width = int(state.range(0));
    const std::string description = WideCategoryDescription(width);
    if (!Sdk().UseCamera(640, 480)) {
        state.SkipWithError("simulated camera not available");
        return;
    }
    const WalkApi after = LinkedWalkApi(), before = BeforeWalkApi();
    std::vector<double> afterSeconds, beforeSeconds;
    bool afterFirst = true;
    for (auto _ : state) {
        double a = -1, b = 0;
        if (afterFirst || before.init == nullptr) {
            a = WalkSeconds(after, description, width);
            if (before.init != nullptr)
                b = WalkSeconds(before, description, width);
        } else {
            b = WalkSeconds(before, description, width);
            a = WalkSeconds(after, description, width);
        }
        afterFirst = !afterFirst;
        if (a < 0 || b < 0) {
            state.SkipWithError("walk failed");
            return;
        }
        afterSeconds.push_back(a);
        if (before.init != nullptr)
            beforeSeconds.push_back(b);
        state.SetIterationTime(a);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    state.counters["after_cpu_ms"] = median(afterSeconds) * 1e3;
    state.counters["after_ns/feature"] = median(afterSeconds) * 1e9 / width;
    if (!beforeSeconds.empty()) {
        state.counters["before_cpu_ms"] = median(beforeSeconds) * 1e3;
        state.counters["before_ns/feature"] = median(beforeSeconds) * 1e9 / width;
    }
}
BENCHMARK(BM_CategoryWalk)->Arg(4000)->Arg(32000)->ArgName("features")->UseManualTime()->Iterations(6)
    ->Unit(benchmark::kMillisecond);

#ifdef HAVE_ARAVIS
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// Camera open to node map ready: ours (UC_Cam_Open, description file fetched and node map
// built) and aravis's arv_camera_new (the same, for its own engine) on the same simulated
// camera, taken in turn in each iteration with the side that goes first alternating. The
// iteration time is ours; the counters give the medians of both, their ratio, and the
// control commands each open sends (so a difference in time can be told from one in work).
void CameraOpenPair(benchmark::State& state, const char* descriptionFile)
{
    const auto commandCount = reinterpret_cast<uint64_t (*)(int)>(dlsym(RTLD_DEFAULT, "camsim_command_count"));
    if (commandCount == nullptr || !Sdk().UseCamera(1920, 1200, descriptionFile) || UC_Sys_Initialize() != 0) {
        state.SkipWithError("simulated camera not available");
        return;
    }
    std::vector<double> ours, theirs;
    uint64_t oursCommands = 0, theirCommands = 0;
    bool oursFirst = true;
    const auto openOurs = [&] {
        uint64_t hCam = 0;
        const uint64_t commandsBefore = commandCount(0);
        const Clock::time_point start = Clock::now();
        if (UC_Cam_Open(1, nullptr, &hCam, true, nullptr) != 0)
            return false;
        ours.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        oursCommands = commandCount(0) - commandsBefore;
        UC_Cam_Close(hCam);
        return true;
    };
    const auto openAravis = [&] {
        const uint64_t commandsBefore = commandCount(0);
        const Clock::time_point start = Clock::now();
        ArvCamera* camera = arv_camera_new(nullptr, nullptr);
        if (camera == nullptr)
            return false;
        theirs.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        theirCommands = commandCount(0) - commandsBefore;
        g_object_unref(camera);
        return true;
    };
    for (auto _ : state) {
        const bool ok = oursFirst ? openOurs() && openAravis() : openAravis() && openOurs();
        oursFirst = !oursFirst;
        if (!ok) {
            state.SkipWithError("camera open failed");
            break;
        }
        state.SetIterationTime(ours.back());
    }
    UC_Sys_Terminate();
    const double oursMs = Median(ours) * 1e3, theirsMs = Median(theirs) * 1e3;
    state.counters["ours_ms"] = oursMs;
    state.counters["aravis_ms"] = theirsMs;
    // Aim: at most 1.
    state.counters["ratio"] = theirsMs > 0 ? oursMs / theirsMs : 0;
    state.counters["ours_cmds"] = double(oursCommands);
    state.counters["aravis_cmds"] = double(theirCommands);
}

void BM_CameraOpenVsAravis(benchmark::State& state) { CameraOpenPair(state, nullptr); }
BENCHMARK(BM_CameraOpenVsAravis)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_CameraOpenVsAravisLargestCorpusFile(benchmark::State& state)
{
    if (access(CAMLIB_LARGEST_CORPUS_FILE, R_OK) != 0) {
        state.SkipWithError("corpus file absent: " CAMLIB_LARGEST_CORPUS_FILE);
        return;
    }
    CameraOpenPair(state, CAMLIB_LARGEST_CORPUS_FILE);
}
BENCHMARK(BM_CameraOpenVsAravisLargestCorpusFile)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
