// The display thread's step per frame over ConvImage alone, in the same run (aim: at most 1.5).
// The step is the lock of the newest ring slot, the geometry check, the choice of a picture that
// nobody holds, the conversion into it and the unlock. The window holds the picture shown last
// meanwhile, so consecutive steps write two pictures in turn; ConvImage alone rewrites one buffer
// that stays in the cache. To show what that costs, the conversion into two buffers in turn is
// timed as well. The slot lock and unlock are timed on their own, on a streaming simulated camera
// (bench/run puts the simulator first in LD_LIBRARY_PATH), and added to the step. Pin the run to
// one core (taskset -c N): a run that moves between cores loses the cache the one-buffer
// conversion lives on, and the ratios swing with it.
#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "DispThread.h"
#include "OrvuCamUtl.h"
#ifdef VIEWER_BENCH_CAMERA
#include "BenchCamera.h"
#endif

namespace {

struct Frame {
    std::vector<uint8_t> raw;
    std::vector<uint8_t> display;
    Orvu::_CAM_IMAGE_INFO info{};
};

Frame MakeFrame(uint32_t width, uint32_t height, uint32_t format)
{
    Frame f;
    const size_t bytes = size_t(width) * height * (BitPerPixel(static_cast<CAM_PIXEL_FORMAT>(format)) / 8);
    f.raw.resize(bytes);
    for (size_t i = 0; i < bytes; ++i)
        f.raw[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
    f.display.resize(size_t(width) * height * 4);
    f.info.uiPixelFormat = format;
    f.info.uiSizeX = width;
    f.info.uiSizeY = height;
    f.info.pvBuf = f.raw.data();
    f.info.uiBufSize = static_cast<uint32_t>(bytes);
    f.info.ullBlockId = 1;
    return f;
}

void Convert(const Frame& f, uint8_t* destination)
{
    ConvImage(CONV_DST_BGRA, static_cast<CAM_PIXEL_FORMAT>(f.info.uiPixelFormat), true, destination, f.raw.data(),
              f.info.uiSizeX, f.info.uiSizeY);
}

void ConvOnly(benchmark::State& state, uint32_t width, uint32_t height, uint32_t format)
{
    Frame f = MakeFrame(width, height, format);
    Convert(f, f.display.data());
    for (auto _ : state) {
        Convert(f, f.display.data());
        benchmark::DoNotOptimize(f.display.data());
    }
}

// The destinations the display step has to use: never the one the window shows.
void ConvAlternating(benchmark::State& state, uint32_t width, uint32_t height, uint32_t format)
{
    Frame f = MakeFrame(width, height, format);
    std::vector<uint8_t> other(f.display.size());
    uint8_t* const destinations[2] = {f.display.data(), other.data()};
    Convert(f, destinations[0]);
    Convert(f, destinations[1]);
    size_t next = 0;
    for (auto _ : state) {
        Convert(f, destinations[next]);
        benchmark::DoNotOptimize(destinations[next]);
        next ^= 1;
    }
}

void DisplayStep(benchmark::State& state, uint32_t width, uint32_t height, uint32_t format)
{
    Frame f = MakeFrame(width, height, format);
    std::vector<QImage> pictures;
    QImage shown;  // the GUI thread holds the last picture meanwhile
    for (int i = 0; i < 3; ++i)  // the pictures' first allocation is not a per-frame cost
        shown = DispThread::ConvertFrame(f.info, width, height, format, pictures);
    for (auto _ : state) {
        QImage picture = DispThread::ConvertFrame(f.info, width, height, format, pictures);
        shown = picture;
        benchmark::DoNotOptimize(picture.constBits());
    }
}

#ifdef VIEWER_BENCH_CAMERA
// The display thread's calls around the conversion: the newest slot's index, its lock and its
// unlock, on a small camera streaming at a low rate so that the simulator stays out of the way.
void SlotLock(benchmark::State& state)
{
    static BenchCamera camera("[camera]\nwidth = 64\nheight = 48\npixel_formats = Mono8\nmax_frame_rate = 50\n");
    using namespace Orvu;
    CAM_STRM_HANDLE stream = 0;
    uint32_t payload = 0;
    if (camera.Camera() == 0 || Strm_OpenSimple(camera.Camera(), &stream, &payload, 0, 8, 0) != 0) {
        state.SkipWithError("no simulated camera (run through bench/run)");
        return;
    }
    uint32_t index = 0;
    bool streaming = Strm_Start(stream, 0) == 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Until the first image is in (the index reads 0xFFFFFFFF before).
    while (streaming && (Strm_GetCurrentBufferIndex(stream, &index) != 0 || index == 0xFFFFFFFFu)) {
        streaming = std::chrono::steady_clock::now() < deadline;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!streaming)
        state.SkipWithError("the simulated camera sent no image");
    _CAM_IMAGE_INFO info{};
    for (auto _ : state) {
        if (Strm_GetCurrentBufferIndex(stream, &index) != 0 || Strm_LockBuffer(stream, index, &info) != 0) {
            state.SkipWithError("no slot to lock");
            break;
        }
        Strm_UnlockBuffer(stream, index);
    }
    Strm_Stop(stream);
    Strm_Close(stream);
}
#endif

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// Real time in ms per name: the median, min and max over the repetitions (the one run without).
struct Times {
    double median = 0, min = 0, max = 0;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0)
                continue;
            const double ms = run.GetAdjustedRealTime() * Scale(run.time_unit);
            Times& t = times[run.run_name.function_name];
            if (run.run_type == Run::RT_Iteration && t.median == 0)
                t = {ms, ms, ms};
            else if (run.aggregate_name == "median")
                t.median = ms;
            else if (run.aggregate_name == "min")
                t.min = ms;
            else if (run.aggregate_name == "max")
                t.max = ms;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Times> times;

private:
    static double Scale(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond: return 1e-6;
        case benchmark::kMicrosecond: return 1e-3;
        case benchmark::kSecond: return 1e3;
        default: return 1;
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    PrepareLUT();
    struct Case {
        uint32_t width, height, format;
        const char* name;
    };
    const Case cases[] = {{1920, 1200, BayerRG8, "BayerRG8/1920x1200"},
                          {4096, 3000, BayerRG8, "BayerRG8/4096x3000"},
                          {1920, 1200, Mono8, "Mono8/1920x1200"},
                          {4096, 3000, Mono8, "Mono8/4096x3000"}};
    const auto setUp = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Min)->ComputeStatistics("max", Max);
    };
    for (const Case& c : cases) {
        setUp(benchmark::RegisterBenchmark((std::string("ConvImage/") + c.name).c_str(), ConvOnly, c.width, c.height,
                                           c.format));
        setUp(benchmark::RegisterBenchmark((std::string("ConvImageAlternating/") + c.name).c_str(), ConvAlternating,
                                           c.width, c.height, c.format));
        setUp(benchmark::RegisterBenchmark((std::string("DisplayStep/") + c.name).c_str(), DisplayStep, c.width,
                                           c.height, c.format));
    }
#ifdef VIEWER_BENCH_CAMERA
    setUp(benchmark::RegisterBenchmark("SlotLock", SlotLock));
#endif
    // The repetitions of the conversion and of the step are taken in turn, so that both see the
    // same machine; an explicit flag on the command line still wins.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const Times lock = reporter.times["SlotLock"];
    std::printf("\nmedians over the repetitions (min-max of each time in brackets)\n");
    if (lock.median > 0)
        std::printf("slot lock and unlock: %.1f us [%.1f-%.1f], added to the step\n", lock.median * 1e3,
                    lock.min * 1e3, lock.max * 1e3);
    else
        std::printf("slot lock and unlock: not measured (no simulated camera), the step is without them\n");
    std::printf("%-20s %-26s %-26s %-26s %10s %12s\n", "frame", "ConvImage ms", "alternating ms", "step ms",
                "step/conv", "step/altern.");
    for (const Case& c : cases) {
        const Times conv = reporter.times[std::string("ConvImage/") + c.name];
        const Times alt = reporter.times[std::string("ConvImageAlternating/") + c.name];
        const Times step = reporter.times[std::string("DisplayStep/") + c.name];
        if (conv.median <= 0 || alt.median <= 0 || step.median <= 0)
            continue;
        char columns[3][40];
        int i = 0;
        for (const Times& t : {conv, alt, step})
            std::snprintf(columns[i++], sizeof columns[0], "%.3f [%.3f-%.3f]", t.median, t.min, t.max);
        const double stepMs = step.median + lock.median;
        std::printf("%-20s %-26s %-26s %-26s %10.2f %12.2f\n", c.name, columns[0], columns[1], columns[2],
                    stepMs / conv.median, stepMs / alt.median);
    }
    std::printf("aim: step/conv at most 1.5. step/altern. is the step over the same conversion into a buffer that\n"
                "is not in the cache, as the step's picture never is: 1.0 means the step adds nothing to it.\n");
    return 0;
}
