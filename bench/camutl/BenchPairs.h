// Pairs of benchmarks: our conversion next to OpenCV doing the same job, on one thread, at the
// frame sizes of the cameras (1920x1080 and 4096x3000). A pair registered with
// ORVU_BENCH_PAIR(job, ours, opencv, inBytesPerPixel, outBytesPerPixel) runs as
// "<job>/Orvu/<w>x<h>" and "<job>/OpenCV/<w>x<h>", next to the job's floors: "Store" and
// "Stream", bare loops of vector stores that write the job's output bytes and nothing else, and
// "Move" and "MoveStream", which also read its source bytes. When
// ORVU_CAMUTL_BEFORE names another build of our library (the path of its shared library),
// "<job>/Before/<w>x<h>" runs our side with that build, for before-and-after figures.
// The program ends with a table of medians and ranges, and of our time over OpenCV's and over
// the floors'.
#ifndef ORVU_BENCH_PAIRS_H
#define ORVU_BENCH_PAIRS_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>

namespace camutl_bench {

// A function of our library: its address in the build under test and its exported name, by
// which it is found in the earlier build.
template <typename F>
struct Named {
    const char* name;
    F address;
};

// The build of our library that one side of a pair runs.
class Library {
public:
    explicit Library(void* handle = nullptr) : handle_(handle) {}

    template <typename F>
    F Get(const Named<F>& f) const
    {
        return handle_ == nullptr ? f.address : reinterpret_cast<F>(Find(f.name));
    }

private:
    void* Find(const char* name) const;  // a missing name ends the program with a message
    void* handle_;
};

// Runs the measured loop over `state` for a frame of width x height; OpenCV's side ignores
// the library.
using PairBody =
    std::function<void(benchmark::State& state, uint32_t width, uint32_t height, const Library& library)>;

int RegisterPair(const char* job, PairBody ours, PairBody opencv, double inBytesPerPixel, double outBytesPerPixel);

}  // namespace camutl_bench

#define ORVU_NAMED(function) (camutl_bench::Named<decltype(&function)>{#function, &function})

#define ORVU_BENCH_PAIR_CAT2(a, b) a##b
#define ORVU_BENCH_PAIR_CAT(a, b) ORVU_BENCH_PAIR_CAT2(a, b)
#define ORVU_BENCH_PAIR(job, ours, opencv, inBytesPerPixel, outBytesPerPixel) \
    static const int ORVU_BENCH_PAIR_CAT(s_benchPair_, __LINE__) =             \
        camutl_bench::RegisterPair(job, ours, opencv, inBytesPerPixel, outBytesPerPixel)

#endif
