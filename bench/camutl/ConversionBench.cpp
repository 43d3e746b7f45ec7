// Direct converters, YUV and mirroring next to OpenCV doing the same job.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <map>
#include <random>
#include <vector>

#include "BenchPairs.h"
#include "OrvuCamUtl.h"

namespace {

using camutl_bench::Library;
using camutl_bench::Named;
using camutl_bench::PairBody;

// Frame buffers aligned like OpenCV's (64 bytes), so that both sides see the same memory.
template <typename T>
struct Aligned64 {
    typedef T value_type;
    Aligned64() = default;
    template <typename U>
    Aligned64(const Aligned64<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64))); }
    void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(64)); }
    bool operator==(const Aligned64&) const { return true; }
    bool operator!=(const Aligned64&) const { return false; }
};
typedef std::vector<uint8_t, Aligned64<uint8_t>> Buffer;

// Random bytes, made once per size and shared by every row that reads a frame of that size
// (rows only read their source), so that repetitions do not spend their time making frames.
const Buffer& RandomBytes(size_t n)
{
    static std::map<size_t, Buffer> s_frames;
    auto it = s_frames.find(n);
    if (it != s_frames.end()) return it->second;
    Buffer v(n);
    std::mt19937 rng(5);
    for (size_t i = 0; i < n; i += 4) {
        uint32_t r = rng();
        for (size_t k = 0; k < 4 && i + k < n; ++k) v[i + k] = static_cast<uint8_t>(r >> (8 * k));
    }
    return s_frames.emplace(n, std::move(v)).first->second;
}

// Ours: a converter over a random frame of srcBytesPerPixel into dstBytesPerPixel.
PairBody Ours(Named<ConverterFunc> converter, double srcBytesPerPixel, size_t dstBytesPerPixel)
{
    return [=](benchmark::State& state, uint32_t w, uint32_t h, const Library& library) {
        library.Get(ORVU_NAMED(PrepareLUT))();
        const ConverterFunc convert = library.Get(converter);
        const Buffer& src = RandomBytes(static_cast<size_t>(srcBytesPerPixel * w * h));
        Buffer dst(dstBytesPerPixel * w * h);
        for (auto _ : state) {
            convert(dst.data(), src.data(), w, h);
            benchmark::DoNotOptimize(dst.data());
            benchmark::ClobberMemory();
        }
    };
}

PairBody OpenCvColor(int srcType, int srcCols, int code)
{
    return [=](benchmark::State& state, uint32_t w, uint32_t h, const Library&) {
        const Buffer& bytes = RandomBytes(static_cast<size_t>(w) * h * CV_ELEM_SIZE(srcType) * srcCols);
        cv::Mat src(static_cast<int>(h), static_cast<int>(w) * srcCols, srcType, const_cast<uint8_t*>(bytes.data()));  // read only
        cv::Mat dst;
        cv::cvtColor(src, dst, code);  // allocate once, outside the measured loop
        for (auto _ : state) {
            cv::cvtColor(src, dst, code);
            benchmark::DoNotOptimize(dst.data);
            benchmark::ClobberMemory();
        }
    };
}

// OpenCV has no shift-and-wrap conversion: the nearest job scales 16-bit samples to 8 bits
// (convertTo) and then converts colours, as an application using it would.
PairBody OpenCvScaledColor(int srcType, double scale, int code)
{
    return [=](benchmark::State& state, uint32_t w, uint32_t h, const Library&) {
        const Buffer& bytes = RandomBytes(static_cast<size_t>(w) * h * CV_ELEM_SIZE(srcType));
        cv::Mat src(static_cast<int>(h), static_cast<int>(w), srcType, const_cast<uint8_t*>(bytes.data()));  // read only
        cv::Mat narrow, dst;
        src.convertTo(narrow, CV_MAKETYPE(CV_8U, CV_MAT_CN(srcType)), scale);
        cv::cvtColor(narrow, dst, code);
        for (auto _ : state) {
            src.convertTo(narrow, CV_MAKETYPE(CV_8U, CV_MAT_CN(srcType)), scale);
            cv::cvtColor(narrow, dst, code);
            benchmark::DoNotOptimize(dst.data);
            benchmark::ClobberMemory();
        }
    };
}

PairBody OursReverse(CAM_PIXEL_FORMAT format, size_t bytesPerPixel, bool x, bool y)
{
    return [=](benchmark::State& state, uint32_t w, uint32_t h, const Library& library) {
        const auto reverse = library.Get(ORVU_NAMED(ReverseImg));
        const Buffer& src = RandomBytes(bytesPerPixel * w * h);
        Buffer dst(src.size());
        for (auto _ : state) {
            reverse(dst.data(), src.data(), format, w, h, x, y);
            benchmark::DoNotOptimize(dst.data());
            benchmark::ClobberMemory();
        }
    };
}

PairBody OpenCvFlip(int type, int flipCode)
{
    return [=](benchmark::State& state, uint32_t w, uint32_t h, const Library&) {
        const Buffer& bytes = RandomBytes(static_cast<size_t>(w) * h * CV_ELEM_SIZE(type));
        cv::Mat src(static_cast<int>(h), static_cast<int>(w), type, const_cast<uint8_t*>(bytes.data()));  // read only
        cv::Mat dst(src.size(), type);
        cv::flip(src, dst, flipCode);  // the pages exist before the timing, as on our side
        for (auto _ : state) {
            cv::flip(src, dst, flipCode);
            benchmark::DoNotOptimize(dst.data);
            benchmark::ClobberMemory();
        }
    };
}

ORVU_BENCH_PAIR("Mono8ToBGRA", Ours(ORVU_NAMED(ConvMono8ToBGRA), 1, 4), OpenCvColor(CV_8UC1, 1, cv::COLOR_GRAY2BGRA), 1, 4);
ORVU_BENCH_PAIR("Mono8ToBGR", Ours(ORVU_NAMED(ConvMono8ToBGR), 1, 3), OpenCvColor(CV_8UC1, 1, cv::COLOR_GRAY2BGR), 1, 3);
ORVU_BENCH_PAIR("RGB8ToBGRA", Ours(ORVU_NAMED(ConvRGB8PToBGRA), 3, 4), OpenCvColor(CV_8UC3, 1, cv::COLOR_RGB2BGRA), 3, 4);
ORVU_BENCH_PAIR("RGB8ToBGR", Ours(ORVU_NAMED(ConvRGB8PToBGR), 3, 3), OpenCvColor(CV_8UC3, 1, cv::COLOR_RGB2BGR), 3, 3);
ORVU_BENCH_PAIR("BGR8ToBGRA", Ours(ORVU_NAMED(ConvBGR8PToBGRA), 3, 4), OpenCvColor(CV_8UC3, 1, cv::COLOR_BGR2BGRA), 3, 4);
ORVU_BENCH_PAIR("YUV422ToBGRA", Ours(ORVU_NAMED(ConvYUV422PToBGRA), 2, 4), OpenCvColor(CV_8UC2, 1, cv::COLOR_YUV2BGRA_UYVY), 2, 4);
ORVU_BENCH_PAIR("YUV422ToBGR", Ours(ORVU_NAMED(ConvYUV422PToBGR), 2, 3), OpenCvColor(CV_8UC2, 1, cv::COLOR_YUV2BGR_UYVY), 2, 3);
// OpenCV has no packed 4:4:4 or 4:1:1 decoder; YUV2BGR on a 3-channel frame is the nearest job.
ORVU_BENCH_PAIR("YUV444ToBGR", Ours(ORVU_NAMED(ConvYUV444PToBGR), 3, 3), OpenCvColor(CV_8UC3, 1, cv::COLOR_YUV2BGR), 3, 3);
// No packed 4:1:1 decoder in OpenCV: measured against its 4:2:2 one, which writes the same pixels.
ORVU_BENCH_PAIR("YUV411ToBGRA", Ours(ORVU_NAMED(ConvYUV411PToBGRA), 1.5, 4), OpenCvColor(CV_8UC2, 1, cv::COLOR_YUV2BGRA_UYVY), 1.5, 4);
ORVU_BENCH_PAIR("Mono12ToBGRA", Ours(ORVU_NAMED(ConvMono12ToBGRA), 2, 4), OpenCvScaledColor(CV_16UC1, 1.0 / 16, cv::COLOR_GRAY2BGRA), 2, 4);
ORVU_BENCH_PAIR("RGB12ToBGRA", Ours(ORVU_NAMED(ConvRGB12PToBGRA), 6, 4), OpenCvScaledColor(CV_16UC3, 1.0 / 16, cv::COLOR_RGB2BGRA), 6, 4);
ORVU_BENCH_PAIR("Mirror/Mono8", OursReverse(Mono8, 1, true, false), OpenCvFlip(CV_8UC1, 1), 1, 1);
ORVU_BENCH_PAIR("Mirror/RGB8", OursReverse(RGB8, 3, true, false), OpenCvFlip(CV_8UC3, 1), 3, 3);
ORVU_BENCH_PAIR("Mirror/Mono16", OursReverse(Mono16, 2, true, false), OpenCvFlip(CV_16UC1, 1), 2, 2);
ORVU_BENCH_PAIR("Flip/Mono8", OursReverse(Mono8, 1, false, true), OpenCvFlip(CV_8UC1, 0), 1, 1);
ORVU_BENCH_PAIR("Turn180/Mono8", OursReverse(Mono8, 1, true, true), OpenCvFlip(CV_8UC1, -1), 1, 1);
ORVU_BENCH_PAIR("Turn180/RGB8", OursReverse(RGB8, 3, true, true), OpenCvFlip(CV_8UC3, -1), 3, 3);

}  // namespace
