// Bayer demosaicing next to OpenCV's cvtColor for the same job: 8-bit and 12-bit mosaics to
// BGR and BGRA bilinear, and our adaptive interpolation next to OpenCV's edge-aware one.
// 12-bit mosaics to our 8-bit output are compared with OpenCV's route to the same output
// (scale to 8 bits, then demosaic); the pairs labelled "16-bit output" keep OpenCV's direct
// demosaicing, which writes 16 bits. The outputs differ in detail; only speed counts.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <random>
#include <vector>

#include "BenchPairs.h"
#include "OrvuCamUtl.h"

namespace {

// A mosaic of random samples below 2^bits, in a cv::Mat that our converters read directly.
cv::Mat randomMosaic(uint32_t width, uint32_t height, int bits)
{
    cv::Mat m(static_cast<int>(height), static_cast<int>(width), bits > 8 ? CV_16UC1 : CV_8UC1);
    std::mt19937 rng(7);
    if (bits > 8) {
        for (int y = 0; y < m.rows; ++y)
            for (int x = 0; x < m.cols; ++x)
                m.at<uint16_t>(y, x) = static_cast<uint16_t>(rng() & ((1u << bits) - 1));
    } else {
        for (int y = 0; y < m.rows; ++y)
            for (int x = 0; x < m.cols; ++x)
                m.at<uint8_t>(y, x) = static_cast<uint8_t>(rng());
    }
    return m;
}

camutl_bench::PairBody ours(camutl_bench::Named<ConverterFunc> converter, int bits, int channels)
{
    return [converter, bits, channels](benchmark::State& state, uint32_t w, uint32_t h,
                                       const camutl_bench::Library& library) {
        const ConverterFunc convert = library.Get(converter);
        const cv::Mat src = randomMosaic(w, h, bits);
        std::vector<uint8_t> dst(static_cast<size_t>(w) * h * channels);
        for (auto _ : state) {
            if (convert(dst.data(), src.data, w, h) != CAM_API_STS_SUCCESS)
                state.SkipWithError("conversion failed");
            benchmark::DoNotOptimize(dst.data());
            benchmark::ClobberMemory();
        }
    };
}

// OpenCV's demosaicing, followed by a second conversion (thenCode, or none when negative) where
// OpenCV has no direct path to our destination, as an application using it would.
camutl_bench::PairBody opencv(int code, int bits, int thenCode = -1)
{
    return [code, bits, thenCode](benchmark::State& state, uint32_t w, uint32_t h, const camutl_bench::Library&) {
        const cv::Mat src = randomMosaic(w, h, bits);
        cv::Mat dst, then;
        const auto convert = [&] {
            cv::cvtColor(src, dst, code);
            if (thenCode >= 0)
                cv::cvtColor(dst, then, thenCode);
        };
        convert(); // allocate once, outside the timing
        for (auto _ : state) {
            convert();
            benchmark::DoNotOptimize(dst.data);
            benchmark::DoNotOptimize(then.data);
            benchmark::ClobberMemory();
        }
    };
}

// OpenCV's route from a 12-bit mosaic to 8-bit colour: scale the samples to 8 bits, then
// demosaic the 8-bit mosaic.
camutl_bench::PairBody opencvFrom12(int code)
{
    return [code](benchmark::State& state, uint32_t w, uint32_t h, const camutl_bench::Library&) {
        const cv::Mat src = randomMosaic(w, h, 12);
        cv::Mat scaled, dst;
        const auto convert = [&] {
            src.convertTo(scaled, CV_8U, 1.0 / 16);
            cv::cvtColor(scaled, dst, code);
        };
        convert(); // allocate once, outside the timing
        for (auto _ : state) {
            convert();
            benchmark::DoNotOptimize(dst.data);
            benchmark::ClobberMemory();
        }
    };
}

ORVU_BENCH_PAIR("Bayer8 to BGR bilinear", ours(ORVU_NAMED(ConvByrRG8ToBGR), 8, 3), opencv(cv::COLOR_BayerRG2BGR, 8), 1, 3);
ORVU_BENCH_PAIR("Bayer8 to BGRA bilinear", ours(ORVU_NAMED(ConvByrRG8ToBGRA), 8, 4), opencv(cv::COLOR_BayerRG2BGRA, 8), 1, 4);
ORVU_BENCH_PAIR("Bayer12 to BGR bilinear", ours(ORVU_NAMED(ConvByrRG12ToBGR), 12, 3), opencvFrom12(cv::COLOR_BayerRG2BGR), 2, 3);
ORVU_BENCH_PAIR("Bayer12 to BGRA bilinear", ours(ORVU_NAMED(ConvByrRG12ToBGRA), 12, 4), opencvFrom12(cv::COLOR_BayerRG2BGRA), 2, 4);
ORVU_BENCH_PAIR("Bayer12 to BGR bilinear, OpenCV 16-bit output", ours(ORVU_NAMED(ConvByrRG12ToBGR), 12, 3),
                opencv(cv::COLOR_BayerRG2BGR, 12), 2, 3);
ORVU_BENCH_PAIR("Bayer12 to BGRA bilinear, OpenCV 16-bit output", ours(ORVU_NAMED(ConvByrRG12ToBGRA), 12, 4),
                opencv(cv::COLOR_BayerRG2BGRA, 12), 2, 4);
ORVU_BENCH_PAIR("Bayer8 to BGR adaptive vs EA", ours(ORVU_NAMED(ConvByrRG8ToBGRACPI), 8, 3), opencv(cv::COLOR_BayerRG2BGR_EA, 8), 1, 3);
// The edge-aware demosaicing writes only BGR: BGRA takes OpenCV a second pass.
ORVU_BENCH_PAIR("Bayer8 to BGRA adaptive vs EA", ours(ORVU_NAMED(ConvByrRG8ToBGRAACPI), 8, 4),
                opencv(cv::COLOR_BayerRG2BGR_EA, 8, cv::COLOR_BGR2BGRA), 1, 4);

} // namespace
