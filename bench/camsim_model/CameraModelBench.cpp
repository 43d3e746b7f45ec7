// Frame rendering of the simulated camera (a copy per frame for tests, a stamp into the
// cached image for the stream) against memcpy of the same payload, and the cost of one
// register read.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "CameraModel.h"
#include "PatternRenderer.h"
#include "PixelFormats.h"
#include "RegisterAddresses.h"

namespace {

using camsim::CameraConfig;
using camsim::CameraModel;

void setFormat(CameraModel& camera, uint32_t code, benchmark::State& state) {
    state.SetLabel(camsim::findPixelFormat(code)->name);
    const uint8_t b[4] = {uint8_t(code), uint8_t(code >> 8), uint8_t(code >> 16), uint8_t(code >> 24)};
    camera.writeMem(camsim::reg::kPixelFormat, b, 4);
}

// Steady state: the layout does not change between frames.
void RenderFrame(benchmark::State& state) {
    CameraModel camera{CameraConfig{}};
    setFormat(camera, uint32_t(state.range(0)), state);
    const camsim::FrameLayout layout = camera.layout();
    std::vector<uint8_t> frame(layout.payloadSize);
    uint64_t blockId = 0;
    for (auto _ : state) {
        camera.renderFrame(++blockId, layout, frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(layout.payloadSize));
}

// What the stream thread does per frame: the scene scrolled (and, with range(1), lit through
// the exposure's lookup table) into its own image, and the block id stamped in.
void FrameImage(benchmark::State& state) {
    CameraModel camera{CameraConfig{}};
    setFormat(camera, uint32_t(state.range(0)), state);
    if (state.range(1)) {
        // 20 ms exposure: twice the scene's brightness.
        const uint32_t us = 20000;
        const uint8_t b[4] = {uint8_t(us), uint8_t(us >> 8), uint8_t(us >> 16), uint8_t(us >> 24)};
        camera.writeMem(camsim::reg::kExposureTime + camsim::reg::kValue, b, 4);
        state.SetLabel(std::string(camsim::findPixelFormat(uint32_t(state.range(0)))->name) + " lit");
    }
    const camsim::FrameLayout layout = camera.layout();
    camsim::ImageCache cache;
    uint64_t blockId = 0;
    camera.frameImage(blockId, layout, cache);   // the kept image is built once, before
    for (auto _ : state) benchmark::DoNotOptimize(camera.frameImage(++blockId, layout, cache));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(layout.payloadSize));
}

void MemcpyReference(benchmark::State& state) {
    CameraModel camera{CameraConfig{}};
    setFormat(camera, uint32_t(state.range(0)), state);
    const size_t size = camera.layout().payloadSize;
    std::vector<uint8_t> src(size, 1), dst(size);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), size);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// A layout change: the pattern is built from scratch once.
void BuildPattern(benchmark::State& state) {
    CameraModel camera{CameraConfig{}};
    setFormat(camera, uint32_t(state.range(0)), state);
    camsim::PatternParams params;
    params.layout = camera.layout();
    params.sensorWidth = params.widthMax = camera.config().sensorWidth;
    params.sensorHeight = params.heightMax = camera.config().sensorHeight;
    params.testPattern = 7;
    for (auto _ : state) benchmark::DoNotOptimize(camsim::PatternRenderer::buildImage(params).data());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(params.layout.payloadSize));
}

void ReadRegister(benchmark::State& state) {
    CameraModel camera{CameraConfig{}};
    uint8_t value[4];
    for (auto _ : state) benchmark::DoNotOptimize(camera.readMem(camsim::reg::kGain + camsim::reg::kValue, value, 4));
}

// Mono8, Mono16, RGB8 and YUV422 at the full 1920 x 1200 sensor.
#define FORMATS ->Arg(0x01080001)->Arg(0x01100007)->Arg(0x02180014)->Arg(0x0210001F)
#define FORMATS_LIT ->Args({0x01080001, 0})->Args({0x01080001, 1})->Args({0x01100007, 0})->Args({0x01100007, 1}) \
    ->Args({0x02180014, 0})->Args({0x02180014, 1})->Args({0x0210001F, 0})->Args({0x0210001F, 1})
BENCHMARK(RenderFrame) FORMATS;
BENCHMARK(FrameImage) FORMATS_LIT;
BENCHMARK(MemcpyReference) FORMATS;
BENCHMARK(BuildPattern) FORMATS->Unit(benchmark::kMillisecond);
BENCHMARK(ReadRegister);

}  // namespace
