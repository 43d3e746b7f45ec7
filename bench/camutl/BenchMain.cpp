// Runs every registered pair with its store loops and prints medians and ranges per job and
// frame size. Times are the process's CPU time, so that waiting for a core that other work
// shares does not count; both sides run on one thread. Repetitions are interleaved in random
// order, so the sides of a pair meet the same machine load in each round, and each ratio's
// range is taken over the rounds.
#include <dlfcn.h>
#include <immintrin.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchPairs.h"

namespace camutl_bench {
namespace {

// Every pair is registered at both sizes, and PrintTable walks the same array to rebuild row
// names, so table rows match registered names; at 1920x1080 a job with 4 output bytes per pixel
// writes 8294400 bytes per frame.
const std::pair<uint32_t, uint32_t> kFrames[] = {{1920, 1080}, {4096, 3000}};

// Function-local static, so RegisterPair, which runs from static initializers in other files,
// finds it constructed whatever the initialization order; it keeps jobs in registration order,
// while times_ would sort them by name.
std::vector<std::string>& JobOrder()
{
    static std::vector<std::string> jobs;
    return jobs;
}

// The earlier build named by ORVU_CAMUTL_BEFORE, loaded beside the one under test.
void* BeforeHandle()
{
    // Runs once, on the first call; an unset or empty variable yields null, so no Before rows are
    // registered and the table omits that column, while a path that fails to load ends the program
    // with exit code 2.
    static void* s_handle = [] () -> void* {
        const char* path = std::getenv("ORVU_CAMUTL_BEFORE");
        if (path == nullptr || *path == '\0') return nullptr;
        void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            std::fprintf(stderr, "ORVU_CAMUTL_BEFORE: %s\n", dlerror());
            std::exit(2);
        }
        return handle;
    }();
    return s_handle;
}

// The floors of a job: a bare loop of vector stores that writes its output bytes, and a bare
// loop that also reads its source bytes (no work between the two), each with plain or with
// streaming stores (these skip reading the destination lines first, and win once the output
// leaves the caches). The widest vectors of the processor, as our kernels use.
struct Floor {
    // Bytes written per pass; only whole steps of four vectors are written, so a remainder shorter
    // than one step is left out.
    size_t outBytes;
    size_t inBytes;  // 0: stores only
    // Selects streaming stores over plain ones for every vector written.
    bool stream;
};

// Output step k of `step` bytes reads the source up to byte (k + 1) * step * inBytes / outBytes.
#define ORVU_FLOOR_LOOP(Vec, kBytes, zero, load, store, stream_store, mix)                     \
    const size_t step = 4 * kBytes;                                                            \
    Vec acc = zero;                                                                            \
    size_t in = 0;                                                                             \
    for (size_t out = 0; out + step <= f.outBytes; out += step) {                              \
        const size_t inEnd = f.inBytes == 0 ? 0 : (out + step) / 64 * f.inBytes / f.outBytes * 64; \
        for (; in + kBytes <= inEnd; in += kBytes) acc = mix(acc, load(src + in));             \
        for (size_t k = 0; k < step; k += kBytes) {                                            \
            if (f.stream) {                                                                    \
                stream_store(dst + out + k, acc);                                              \
            } else {                                                                           \
                store(dst + out + k, acc);                                                     \
            }                                                                                  \
        }                                                                                      \
    }                                                                                          \
    _mm_sfence()

// Target attributes let these functions use AVX-512 or AVX2 without building the whole file for
// them; FloorLoop calls only the one the processor supports.
#define ORVU_AVX512 __attribute__((target("avx512f")))
#define ORVU_AVX2 __attribute__((target("avx2")))

ORVU_AVX512 inline __m512i Load512(const uint8_t* p) { return _mm512_loadu_si512(p); }
ORVU_AVX512 inline void Store512(uint8_t* p, __m512i v) { _mm512_storeu_si512(p, v); }
// Streaming stores need addresses aligned to the vector width; dst is 64-byte aligned and every
// offset out + k is a multiple of kBytes, so each store is aligned.
ORVU_AVX512 inline void Stream512(uint8_t* p, __m512i v) { _mm512_stream_si512(reinterpret_cast<__m512i*>(p), v); }
ORVU_AVX2 inline __m256i Load256(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
ORVU_AVX2 inline void Store256(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
ORVU_AVX2 inline void Stream256(uint8_t* p, __m256i v) { _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v); }
// No target attribute: SSE2 is part of the x86-64 baseline.
inline __m128i Load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store128(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline void Stream128(uint8_t* p, __m128i v) { _mm_stream_si128(reinterpret_cast<__m128i*>(p), v); }

ORVU_AVX512 void FloorAvx512(uint8_t* dst, const uint8_t* src, const Floor& f)
{
    // The xor folds each loaded vector into acc, so the loads feed the stores and cannot be
    // dropped. Reads end on whole 64-byte lines: with 256-byte steps, 8294400 output and 2073600
    // source bytes, the first step gives 256 / 64 * 2073600 / 8294400 * 64 = 64 source bytes. The
    // closing sfence orders the streaming stores before the pass ends.
    ORVU_FLOOR_LOOP(__m512i, 64, _mm512_set1_epi8(0x5A), Load512, Store512, Stream512, _mm512_xor_si512);
}

ORVU_AVX2 void FloorAvx2(uint8_t* dst, const uint8_t* src, const Floor& f)
{
    ORVU_FLOOR_LOOP(__m256i, 32, _mm256_set1_epi8(0x5A), Load256, Store256, Stream256, _mm256_xor_si256);
}

void FloorSse2(uint8_t* dst, const uint8_t* src, const Floor& f)
{
    ORVU_FLOOR_LOOP(__m128i, 16, _mm_set1_epi8(0x5A), Load128, Store128, Stream128, _mm_xor_si128);
}

#undef ORVU_FLOOR_LOOP
#undef ORVU_AVX512
#undef ORVU_AVX2

void FloorLoop(benchmark::State& state, const Floor& f)
{
    // Picks the widest vectors the processor has, matching the per-processor paths of the kernels.
    const auto loop = __builtin_cpu_supports("avx512f") ? FloorAvx512
                      : __builtin_cpu_supports("avx2")  ? FloorAvx2
                                                        : FloorSse2;
    const auto buffer = [](size_t bytes) {
        // Rounds the size up to a multiple of the alignment and adds one line: 100 bytes allocate
        // 192, and a stores-only floor (0 bytes) still gets 64, so src is never null.
        uint8_t* p = static_cast<uint8_t*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64 + 64));
        std::memset(p, 0x33, bytes);  // the pages exist before the timing, as in every other row
        return std::unique_ptr<uint8_t, decltype(&std::free)>(p, &std::free);
    };
    auto dst = buffer(f.outBytes);
    auto src = buffer(f.inBytes);
    for (auto _ : state) {
        loop(dst.get(), src.get(), f);
        // DoNotOptimize and ClobberMemory make the stores observable, so the loop is not removed
        // as dead.
        benchmark::DoNotOptimize(dst.get());
        benchmark::ClobberMemory();
    }
}

// Every row's time per round, from which the table takes medians and ranges.
class PairReporter : public benchmark::ConsoleReporter {
public:
    explicit PairReporter(bool aggregatesOnly) : aggregatesOnly_(aggregatesOnly) {}

    // Records the CPU time of each iteration run, one per repetition, under its function name;
    // aggregate runs are never recorded, only shown.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            const bool iteration = run.run_type == Run::RT_Iteration;
            if (iteration && !run.error_occurred) {
                std::vector<double>& rounds = times_[run.run_name.function_name];
                // A run without a repetition index goes to round 0.
                const size_t round = run.repetition_index < 0 ? 0 : static_cast<size_t>(run.repetition_index);
                // Rounds not yet seen are filled with -1, which Faster, Ratios and Spread skip;
                // with interleaving, round 2 may arrive first and give {-1, -1, t}.
                if (rounds.size() <= round) rounds.resize(round + 1, -1);
                // Per-iteration CPU time in the run's unit, microseconds as set by Register.
                rounds[round] = run.GetAdjustedCPUTime();
            }
            // With aggregates only, iteration rows are hidden from the console but still recorded
            // above.
            if (!iteration || !aggregatesOnly_) shown.push_back(run);
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }

    // Rebuilds each row name from JobOrder and kFrames; a job and size lacking its Orvu or OpenCV
    // row, as when a filter excludes it, is skipped.
    void PrintTable() const
    {
        std::printf("\nCPU time per frame in us, median [min-max] over the rounds; ratios per round, median [min-max].\n"
                    "Store: the faster of a plain and a streaming store loop writing the job's output bytes.\n"
                    "Move: the same, also reading the job's source bytes.\n");
        std::printf("%-30s %-10s %-20s %-20s %-20s %-20s %-17s %-17s %-17s %s\n", "job", "frame", "Orvu", "OpenCV",
                    "Store", "Move", "Orvu/OpenCV", "Orvu/Store", "Orvu/Move",
                    BeforeHandle() ? "Before: time, /OpenCV, /Store" : "");
        for (const std::string& job : JobOrder()) {
            for (const auto& frame : kFrames) {
                const std::string size = std::to_string(frame.first) + "x" + std::to_string(frame.second);
                const std::vector<double> ours = Rounds(job + "/Orvu/" + size);
                const std::vector<double> ref = Rounds(job + "/OpenCV/" + size);
                // Per round, the faster of the plain and streaming loops, so the floor is
                // whichever store kind suits the output size.
                const std::vector<double> store = Faster(Rounds(job + "/Store/" + size), Rounds(job + "/Stream/" + size));
                const std::vector<double> move =
                    Faster(Rounds(job + "/Move/" + size), Rounds(job + "/MoveStream/" + size));
                if (ours.empty() || ref.empty()) continue;
                std::printf("%-30s %-10s %-20s %-20s %-20s %-20s %-17s %-17s %-17s", job.c_str(), size.c_str(),
                            Spread(ours).c_str(), Spread(ref).c_str(), Spread(store).c_str(), Spread(move).c_str(),
                            Spread(Ratios(ours, ref), "%.2f").c_str(), Spread(Ratios(ours, store), "%.2f").c_str(),
                            Spread(Ratios(ours, move), "%.2f").c_str());
                // Present only when ORVU_CAMUTL_BEFORE loaded a build, so the extra columns follow
                // the header.
                const std::vector<double> before = Rounds(job + "/Before/" + size);
                if (!before.empty()) {
                    std::printf(" %s %s %s", Spread(before).c_str(), Spread(Ratios(before, ref), "%.2f").c_str(),
                                Spread(Ratios(before, store), "%.2f").c_str());
                }
                std::printf("\n");
            }
        }
    }

private:
    // A copy; an unknown name yields an empty vector, which Spread prints as "-".
    std::vector<double> Rounds(const std::string& name) const
    {
        auto it = times_.find(name);
        return it == times_.end() ? std::vector<double>() : it->second;
    }

    // Per round, the faster of two loops.
    static std::vector<double> Faster(const std::vector<double>& a, const std::vector<double>& b)
    {
        std::vector<double> r;
        // Stops at the shorter input, and a missing round in either stays -1: {5, -1, 7} with {6,
        // 4} gives {5, -1}.
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            r.push_back(a[i] < 0 || b[i] < 0 ? -1 : std::min(a[i], b[i]));
        }
        return r;
    }

    static std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b)
    {
        std::vector<double> r;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            // Zero counts as missing too, so no division by zero; 30 over 10 gives a ratio printed
            // as 3.00.
            r.push_back(a[i] <= 0 || b[i] <= 0 ? -1 : a[i] / b[i]);
        }
        return r;
    }

    // Drops missing rounds, sorts, and takes the middle value or the mean of the two middle ones:
    // {6, 1, 4, 2} gives "3 [1-6]".
    static std::string Spread(std::vector<double> v, const char* format = "%.0f")
    {
        v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
        if (v.empty()) return "-";
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
        // Each figure gets 32 characters; snprintf truncates anything longer.
        char text[3][32];
        std::snprintf(text[0], sizeof text[0], format, median);
        std::snprintf(text[1], sizeof text[1], format, v.front());
        std::snprintf(text[2], sizeof text[2], format, v.back());
        return std::string(text[0]) + " [" + text[1] + "-" + text[2] + "]";
    }

    bool aggregatesOnly_;
    // Keyed by the full row name, such as "Mono8ToBGRA/Orvu/1920x1080"; index is the round.
    std::map<std::string, std::vector<double>> times_;
};

// Every row reports in microseconds, which the table's figures assume.
benchmark::internal::Benchmark* Register(const std::string& name, std::function<void(benchmark::State&)> body)
{
    return benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) { body(state); })
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace

// Reached only through Library::Get with a non-null handle; a missing export ends the program with
// the same code as a failed load.
void* Library::Find(const char* name) const
{
    void* address = dlsym(handle_, name);
    if (address == nullptr) {
        std::fprintf(stderr, "ORVU_CAMUTL_BEFORE: no %s\n", name);
        std::exit(2);
    }
    return address;
}

// Returns 0 so ORVU_BENCH_PAIR can initialise a static int, which runs it before main. Per frame
// it registers Orvu, OpenCV and four floors, plus Before when loaded: 12 or 14 rows per job.
int RegisterPair(const char* job, PairBody ours, PairBody opencv, double inBytesPerPixel, double outBytesPerPixel)
{
    JobOrder().push_back(job);
    for (const auto& frame : kFrames) {
        const uint32_t w = frame.first;
        const uint32_t h = frame.second;
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        const std::string prefix = std::string(job) + "/";
        // Truncated to whole bytes; a 4096x3000 frame at 1.5 bytes per pixel gives 18432000.
        const size_t outBytes = static_cast<size_t>(outBytesPerPixel * w * h);
        const size_t inBytes = static_cast<size_t>(inBytesPerPixel * w * h);
        // A default Library has a null handle, so Get returns the functions linked into this
        // program.
        Register(prefix + "Orvu/" + size, [ours, w, h](benchmark::State& state) { ours(state, w, h, Library()); });
        Register(prefix + "OpenCV/" + size, [opencv, w, h](benchmark::State& state) { opencv(state, w, h, Library()); });
        // The floors vary little: a shorter time per round keeps the whole run short.
        const std::pair<const char*, Floor> floors[] = {{"Store/", {outBytes, 0, false}},
                                                        {"Stream/", {outBytes, 0, true}},
                                                        {"Move/", {outBytes, inBytes, false}},
                                                        {"MoveStream/", {outBytes, inBytes, true}}};
        for (const auto& floor : floors) {
            const Floor f = floor.second;
            Register(prefix + floor.first + size, [f](benchmark::State& state) { FloorLoop(state, f); })->MinTime(0.1);
        }
        if (BeforeHandle() != nullptr) {
            // The same body as our side, but its Library resolves each function by exported name
            // in the loaded build.
            Register(prefix + "Before/" + size,
                     [ours, w, h](benchmark::State& state) { ours(state, w, h, Library(BeforeHandle())); });
        }
    }
    return 0;
}

}  // namespace camutl_bench

int main(int argc, char** argv)
{
    // OpenCV's own threads would add CPU time across cores; one thread matches our side.
    cv::setNumThreads(1);
    // Interleaved rounds unless asked otherwise; the console shows aggregates only when asked,
    // while the table always gets every round.
    std::vector<char*> args(argv, argv + argc);
    bool aggregatesOnly = false;
    bool interleaving = false;
    args.erase(std::remove_if(args.begin() + 1, args.end(),
                              [&](char* a) {
                                  // This flag is taken out of the arguments and handled by
                                  // PairReporter, which hides only the console rows, so every
                                  // round still reaches ReportRuns.
                                  if (std::strcmp(a, "--benchmark_display_aggregates_only=true") == 0) {
                                      aggregatesOnly = true;
                                      return true;
                                  }
                                  // A prefix match of the flag's 38 characters: any value given,
                                  // including false, is kept and no default is added.
                                  interleaving |= std::strncmp(a, "--benchmark_enable_random_interleaving", 38) == 0;
                                  return false;
                              }),
               args.end());
    // Initialize takes char**, so the text is writable; static keeps the pointer valid for the
    // whole run.
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!interleaving) args.push_back(interleave);
    // The count excludes the terminating null, as with argv.
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    camutl_bench::PairReporter reporter(aggregatesOnly);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Printed after every benchmark has run, since each row needs all its rounds.
    reporter.PrintTable();
    benchmark::Shutdown();
    return 0;
}
