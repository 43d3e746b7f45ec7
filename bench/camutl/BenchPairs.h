// Pairs of benchmarks: our conversion next to OpenCV doing the same job, on one thread, at the
// frame sizes of the cameras (1920x1080 and 4096x3000). A pair registered with
// ORVU_BENCH_PAIR(job, ours, opencv) runs as "<job>/Orvu/<w>x<h>" and "<job>/OpenCV/<w>x<h>";
// the program ends with a table of our time over OpenCV's for every pair.
#ifndef ORVU_BENCH_PAIRS_H
#define ORVU_BENCH_PAIRS_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>

namespace camutl_bench {

// Runs the measured loop over `state` for a frame of width x height.
using PairBody = std::function<void(benchmark::State& state, uint32_t width, uint32_t height)>;

int RegisterPair(const char* job, PairBody ours, PairBody opencv);

}  // namespace camutl_bench

#define ORVU_BENCH_PAIR_CAT2(a, b) a##b
#define ORVU_BENCH_PAIR_CAT(a, b) ORVU_BENCH_PAIR_CAT2(a, b)
#define ORVU_BENCH_PAIR(job, ours, opencv) \
    static const int ORVU_BENCH_PAIR_CAT(s_benchPair_, __LINE__) = camutl_bench::RegisterPair(job, ours, opencv)

#endif
