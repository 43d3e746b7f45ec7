// Runs every registered pair and prints our time over OpenCV's per job and frame size.
#include <opencv2/core.hpp>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BenchPairs.h"

namespace camutl_bench {
namespace {

const std::pair<uint32_t, uint32_t> kFrames[] = {{1920, 1080}, {4096, 3000}};

std::vector<std::string>& JobOrder()
{
    static std::vector<std::string> jobs;
    return jobs;
}

// Collects each run's time next to what the console shows.
class PairReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Single runs, or the median when repetitions are asked for.
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            std::string name = run.run_name.function_name;
            if (median || !medianSeen_.count(name)) times_[name] = run.GetAdjustedRealTime();
            if (median) medianSeen_.insert(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        std::printf("\n%-32s %-11s %12s %12s %7s\n", "job", "frame", "Orvu", "OpenCV", "ratio");
        for (const std::string& job : JobOrder()) {
            for (const auto& frame : kFrames) {
                std::string size = std::to_string(frame.first) + "x" + std::to_string(frame.second);
                auto ours = times_.find(job + "/Orvu/" + size);
                auto ref = times_.find(job + "/OpenCV/" + size);
                if (ours == times_.end() || ref == times_.end() || ref->second <= 0) continue;
                std::printf("%-32s %-11s %12.1f %12.1f %7.2f\n", job.c_str(), size.c_str(), ours->second,
                            ref->second, ours->second / ref->second);
            }
        }
    }

private:
    std::map<std::string, double> times_;
    std::set<std::string> medianSeen_;
};

}  // namespace

int RegisterPair(const char* job, PairBody ours, PairBody opencv)
{
    JobOrder().push_back(job);
    for (const auto& frame : kFrames) {
        const uint32_t w = frame.first;
        const uint32_t h = frame.second;
        std::string size = std::to_string(w) + "x" + std::to_string(h);
        benchmark::RegisterBenchmark((std::string(job) + "/Orvu/" + size).c_str(),
                                     [ours, w, h](benchmark::State& state) { ours(state, w, h); })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string(job) + "/OpenCV/" + size).c_str(),
                                     [opencv, w, h](benchmark::State& state) { opencv(state, w, h); })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }
    return 0;
}

}  // namespace camutl_bench

int main(int argc, char** argv)
{
    cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    camutl_bench::PairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
