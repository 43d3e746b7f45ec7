// Node-map build time for each corpus file, a full read of all features over an in-memory
// port, and aravis's arv_gc_new on the same text as the reference; prints our build time
// over aravis's for each file. Build and teardown are timed apart (the teardown is large for
// aravis): the benchmark time is the build only, the counter teardown_ms the teardown.
// On the two largest files, writes through a few common features over a port that keeps
// what is written (counter writes_per_s): each write tells the registers over its bytes.
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <string>
#include <vector>

#include "GenApi/GenApi.h"

#ifdef HAVE_ARAVIS
#include <arv.h>
#endif

using namespace GenApi;

namespace {

class ZeroPort : public CPortImpl {
public:
    void Read(void* pBuffer, int64_t, int64_t Length) override { std::fill_n(static_cast<uint8_t*>(pBuffer), Length, 0); }
    void Write(const void*, int64_t, int64_t) override {}
};

// A register space in memory, in pages of 4 KiB that read zeros until written.
class MemoryPort : public CPortImpl {
public:
    void Read(void* pBuffer, int64_t Address, int64_t Length) override
    {
        auto* out = static_cast<uint8_t*>(pBuffer);
        ForPages(Address, Length, [&](uint8_t* bytes, size_t done, size_t n) { std::memcpy(out + done, bytes, n); });
    }
    void Write(const void* pBuffer, int64_t Address, int64_t Length) override
    {
        auto* in = static_cast<const uint8_t*>(pBuffer);
        ForPages(Address, Length, [&](uint8_t* bytes, size_t done, size_t n) { std::memcpy(bytes, in + done, n); });
    }

private:
    static constexpr uint64_t kPage = 4096;
    // Calls visit(the range's bytes in a page, bytes visited before, their count) page by page.
    template <typename Visit>
    void ForPages(int64_t address, int64_t length, Visit visit)
    {
        uint64_t a = static_cast<uint64_t>(address);
        for (size_t done = 0, n; done < static_cast<size_t>(length); done += n, a += n) {
            n = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(length) - done, kPage - a % kPage));
            std::vector<uint8_t>& page = m_pages[a / kPage];
            if (page.empty()) page.resize(kPage);
            visit(page.data() + a % kPage, done, n);
        }
    }
    std::unordered_map<uint64_t, std::vector<uint8_t>> m_pages;
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Runs build() and then teardown() on its result each iteration: the build is the
// iteration's time, the mean teardown goes to the teardown_ms counter.
template <typename Build, typename Teardown>
void buildAndTeardown(benchmark::State& state, Build build, Teardown teardown)
{
    double teardownSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto built = build();
        state.SetIterationTime(secondsSince(start));
        start = Clock::now();
        teardown(built);
        teardownSeconds += secondsSince(start);
    }
    state.counters["teardown_ms"] =
        benchmark::Counter(teardownSeconds * 1e3 / double(std::max<int64_t>(1, state.iterations())));
}

void buildMap(benchmark::State& state, const std::string& text)
{
    buildAndTeardown(
        state,
        [&] {
            CNodeMapFactory f(ContentType_Xml, text.data(), text.size());
            auto map = std::make_unique<CNodeMapRef>(f.CreateNodeMap("Device"));
            benchmark::DoNotOptimize(map->_Ptr());
            return map;
        },
        [](std::unique_ptr<CNodeMapRef>& map) { map.reset(); });
}

void readAll(benchmark::State& state, const std::string& text)
{
    CNodeMapFactory f(ContentType_Xml, text.data(), text.size());
    CNodeMapRef map(f.CreateNodeMap("Device"));
    ZeroPort port;
    map._Connect(&port, "Device");
    NodeList_t nodes;
    map._GetNodes(nodes);
    for (auto _ : state) {
        map._InvalidateNodes();
        for (INode* n : nodes) {
            try {
                if (!IsReadable(n->GetAccessMode())) continue;
                if (IInteger* i = dynamic_cast<IInteger*>(n)) benchmark::DoNotOptimize(i->GetValue());
                else if (IFloat* fl = dynamic_cast<IFloat*>(n)) benchmark::DoNotOptimize(fl->GetValue());
                else if (IEnumeration* e = dynamic_cast<IEnumeration*>(n)) benchmark::DoNotOptimize(e->GetIntValue());
                else if (IBoolean* b = dynamic_cast<IBoolean*>(n)) benchmark::DoNotOptimize(b->GetValue());
                else if (IString* s = dynamic_cast<IString*>(n)) benchmark::DoNotOptimize(s->GetValue());
            } catch (const GenICam::GenericException&) {
            }
        }
    }
}

// Writes one feature over and over with a value it takes (its current value where that lies in
// its range, else its minimum; an enumeration's first available entry; a register's bytes).
void writeFeature(benchmark::State& state, const std::string& text, const std::string& name)
{
    CNodeMapFactory f(ContentType_Xml, text.data(), text.size());
    CNodeMapRef map(f.CreateNodeMap("Device"));
    MemoryPort port;
    map._Connect(&port, "Device");
    INode* node = map._GetNode(name.c_str());
    if (!node || !IsWritable(node->GetAccessMode())) {
        state.SkipWithError((name + " is absent, or not writable over a blank register space").c_str());
        return;
    }
    std::function<void()> write;
    try {
        if (IInteger* i = dynamic_cast<IInteger*>(node)) {
            int64_t v = i->GetValue();
            if (v < i->GetMin() || v > i->GetMax()) v = i->GetMin();
            write = [i, v] { i->SetValue(v); };
        } else if (IFloat* fl = dynamic_cast<IFloat*>(node)) {
            double v = fl->GetValue();
            if (v < fl->GetMin() || v > fl->GetMax()) v = fl->GetMin();
            write = [fl, v] { fl->SetValue(v); };
        } else if (IEnumeration* e = dynamic_cast<IEnumeration*>(node)) {
            NodeList_t entries;
            e->GetEntries(entries);
            auto it = std::find_if(entries.begin(), entries.end(), [](INode* n) { return IsAvailable(n); });
            if (it == entries.end()) throw std::runtime_error("no available entry");
            int64_t v = dynamic_cast<IEnumEntry*>(*it)->GetValue();
            write = [e, v] { e->SetIntValue(v); };
        } else if (IRegister* r = dynamic_cast<IRegister*>(node)) {
            auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(r->GetLength()), 0x5A);
            write = [r, bytes] { r->Set(bytes->data(), static_cast<int64_t>(bytes->size())); };
        } else {
            throw std::runtime_error("not a value feature");
        }
        write();
    } catch (const std::exception& e) {
        state.SkipWithError((name + ": " + e.what()).c_str());
        return;
    }
    for (auto _ : state) write();
    state.counters["writes_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

#ifdef HAVE_ARAVIS
void aravisBuild(benchmark::State& state, const std::string& text)
{
    buildAndTeardown(
        state,
        [&] {
            ArvGc* gc = arv_gc_new(nullptr, text.data(), text.size());
            benchmark::DoNotOptimize(gc);
            return gc;
        },
        [](ArvGc* gc) {
            if (gc) g_object_unref(gc);
        });
}
#endif

// Keeps the mean real time of every benchmark for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    std::string dir = std::string(ORVU_GENICAM_DIR) + "/corpus";
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.substr(n.size() - 4) == ".xml") files.push_back(n);
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) std::fprintf(stderr, "corpus folder %s is absent: nothing to measure\n", dir.c_str());

    static std::vector<std::string> texts;
    texts.reserve(files.size());
    for (const std::string& f : files) {
        texts.push_back(readFile(dir + "/" + f));
        const std::string& t = texts.back();
        benchmark::RegisterBenchmark(("build/" + f).c_str(), buildMap, t)->UseManualTime()->Unit(benchmark::kMillisecond);
#ifdef HAVE_ARAVIS
        benchmark::RegisterBenchmark(("aravis_gc_new/" + f).c_str(), aravisBuild, t)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif
        benchmark::RegisterBenchmark(("read_all/" + f).c_str(), readAll, t)->Unit(benchmark::kMillisecond);
    }
    // The writes on the two largest files: the more registers a port has, the more a write could
    // cost in finding those over its bytes.
    std::vector<size_t> bySize(texts.size());
    for (size_t i = 0; i < bySize.size(); ++i) bySize[i] = i;
    std::sort(bySize.begin(), bySize.end(), [](size_t a, size_t b) { return texts[a].size() > texts[b].size(); });
    if (bySize.size() > 2) bySize.resize(2);
    for (size_t i : bySize)
        for (const char* name : {"Gain", "Gamma", "ExposureAuto", "BlackLevel", "FileAccessBuffer", "ExposureTime", "Width"})
            benchmark::RegisterBenchmark(("write/" + files[i] + "/" + name).c_str(), writeFeature, texts[i], std::string(name))
                ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
#ifdef HAVE_ARAVIS
    std::printf("\nbuild time (teardown excluded) over aravis arv_gc_new time (aim: at most 0.5)\n");
    for (const std::string& f : files) {
        auto ours = reporter.times.find("build/" + f);
        auto theirs = reporter.times.find("aravis_gc_new/" + f);
        if (ours == reporter.times.end() || theirs == reporter.times.end() || theirs->second <= 0) continue;
        std::printf("%-34s %8.3f ms / %8.3f ms = %.3f\n", f.c_str(), ours->second, theirs->second,
                    ours->second / theirs->second);
    }
#endif
    benchmark::Shutdown();
    return 0;
}
