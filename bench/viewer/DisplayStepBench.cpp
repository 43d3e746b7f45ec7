// The display thread's work per frame (geometry check, choice of a free picture, conversion into
// it) over ConvImage alone, in the same run. The slot lock and unlock around it
// are two calls into the camera API and are not part of this measurement.
#include <benchmark/benchmark.h>

#include <QImage>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "DispThread.h"
#include "OrvuCamUtl.h"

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

std::map<std::string, double>& Times()
{
    static std::map<std::string, double> t;
    return t;
}

void ConvOnly(benchmark::State& state, uint32_t width, uint32_t height, uint32_t format)
{
    Frame f = MakeFrame(width, height, format);
    ConvImage(CONV_DST_BGRA, static_cast<CAM_PIXEL_FORMAT>(format), true, f.display.data(), f.raw.data(), width, height);
    for (auto _ : state) {
        ConvImage(CONV_DST_BGRA, static_cast<CAM_PIXEL_FORMAT>(format), true, f.display.data(), f.raw.data(), width,
                  height);
        benchmark::DoNotOptimize(f.display.data());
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

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            Times()[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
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
    for (const Case& c : cases) {
        benchmark::RegisterBenchmark((std::string("ConvImage/") + c.name).c_str(), ConvOnly, c.width, c.height,
                                     c.format)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((std::string("DisplayStep/") + c.name).c_str(), DisplayStep, c.width, c.height,
                                     c.format)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\ndisplay step / ConvImage (aim: at most 1.5)\n");
    for (const Case& c : cases) {
        const double conv = Times()[std::string("ConvImage/") + c.name + "/real_time"];
        const double step = Times()[std::string("DisplayStep/") + c.name + "/real_time"];
        if (conv > 0)
            std::printf("  %-20s %6.2f\n", c.name, step / conv);
    }
    return 0;
}
