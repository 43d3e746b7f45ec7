// Streaming at a real camera's rate: the simulated camera sends Mono8 frames through a link
// of 400 MB/s at the frame rate that fills 95% of it, and each client must keep up. For the
// transport's stream channel, the camera library's simple mode, the camera API's request model,
// the plain libusb client and aravis, on one and on two processors (the process is pinned
// there; the simulator's threads, the camera, run SCHED_RR on a processor of their own where
// the machine has one), with and without a competing busy process on the same processors, with
// the library's real-time scheduling granted and refused, it reports lost frames, busy frames,
// the host's processor time per delivered gigabyte and its system calls and context switches
// per frame, as medians with their ranges over the repetitions, and where each side's threads
// ran and at what scheduling class, as read back from the kernel. The rounds of repetitions go
// through every case in turn, so that all cases see the same machine.
//
//   bench_stream_rate [--benchmark_repetitions=N] [--seconds=S] [--filter=TEXT] [--transfers=K,K,...]
//                     [--host-cpus=A,B] [--camera-cpu=C] [--ref-sched=rr|other] [--before=DIR]
//   bench_stream_rate --case plain|transport|simple|camapi|aravis WIDTH HEIGHT SECONDS SIMULATOR_CPU REFUSE TRANSFER [rr|other]
//
// --filter keeps the cases whose label contains the text (or one of several texts separated by
// "|"), and their plain and aravis references.
// --transfers lists the bulk transfer sizes in bytes that our clients and the plain client run at
// (65536, the library's default, unless given); aravis runs once per condition at its own size.
// A single case run with STREAM_BENCH_THREADS set prints each thread's processor time in the window.
// --host-cpus names the host's processors in the order the cases take them (the first alone for
// one core) and --camera-cpu the camera's; by default the host takes the first allowed ones and
// the camera the last.
// --ref-sched is the scheduling class of the reference clients (plain and aravis), rr by default:
// like with like, the plain client's one thread and aravis's own threads run SCHED_RR as our
// library's threads do (their consumer, like ours, at ordinary priority); other runs them all
// as ordinary threads.
// --before=DIR runs our clients a second time with the libraries of DIR (an earlier build's lib
// folder) in the same rounds, labelled "before": before-and-after figures from one run.
//
// Real-time scheduling is refused the way an ordinary user is refused: a case started as root
// drops to the unprivileged user nobody (uid and gid 65534, no capabilities, RLIMIT_RTPRIO 0)
// once the simulated camera runs and before the client starts; one started by an ordinary user
// only sets RLIMIT_RTPRIO to 0. The camera's threads need real-time scheduling all the same (the
// bench runs as root, or with RLIMIT_RTPRIO of 50): a case whose camera threads are not all on
// their processor at SCHED_RR when its window starts, or no longer at its end, fails with a
// message. The "host RR" columns show how many of the host's threads ran under SCHED_RR at the
// end of the window and their share of the host's processor time in it; "camera" the camera's
// threads placed as asked over those the simulator runs, with the processors they were allowed.
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "StreamCase.h"

namespace {

struct Size {
    uint32_t width, height;
};

struct Case {
    StreamClient client;
    Size size;
    int cores;        // 1 or 2
    bool busyLoad;    // a competing busy process on each of those processors
    bool realtime;    // our clients: the library may take SCHED_RR; plain and aravis: --ref-sched=rr
    uint32_t transfer;  // bulk transfer size in bytes (aravis: its own, 0 here)
    bool before;        // our libraries from the --before folder
};

const char* ClientName(StreamClient c)
{
    switch (c) {
    case StreamClient::Plain:
        return "plain";
    case StreamClient::Transport:
        return "transport";
    case StreamClient::Simple:
        return "simple";
    case StreamClient::CamApi:
        return "camapi";
    case StreamClient::Aravis:
        return "aravis";
    }
    return "?";
}

bool HasRealtimeChoice(StreamClient c)
{
    return c == StreamClient::Transport || c == StreamClient::Simple || c == StreamClient::CamApi;
}

std::string Label(const Case& c)
{
    char text[160], transfer[16];
    if (c.transfer == 0)
        snprintf(transfer, sizeof transfer, "own");
    else
        snprintf(transfer, sizeof transfer, "%uK", c.transfer / 1024);
    const char* realtime = HasRealtimeChoice(c.client) ? (c.realtime ? "granted" : "refused") : (c.realtime ? "rr" : "other");
    snprintf(text, sizeof text, "%ux%u cores=%d load=%s rt=%s xfer=%s %s%s", c.size.width, c.size.height, c.cores,
             c.busyLoad ? "busy" : "none", realtime, transfer, ClientName(c.client), c.before ? " before" : "");
    return text;
}

// The conditions a case is compared under: the plain client's at the same transfer size, and
// aravis's (at its own).
std::string ConditionKey(const Case& c)
{
    char text[96];
    snprintf(text, sizeof text, "%ux%u/%d/%d", c.size.width, c.size.height, c.cores, c.busyLoad ? 1 : 0);
    return text;
}

std::string ReferenceKey(const Case& c)
{
    return ConditionKey(c) + "/" + std::to_string(c.transfer);
}

cpu_set_t CpuSet(const std::vector<int>& cpus)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus)
        CPU_SET(cpu, &set);
    return set;
}

// The processors this process may use, in order.
std::vector<int> AllowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    }
    return cpus;
}

// One busy loop per processor, at ordinary priority, until killed.
std::vector<pid_t> StartBusyProcesses(const std::vector<int>& cpus)
{
    std::vector<pid_t> pids;
    for (int cpu : cpus) {
        const pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the benchmark
            const cpu_set_t set = CpuSet({cpu});
            sched_setaffinity(0, sizeof set, &set);
            volatile uint64_t spin = 0;
            for (;;)
                spin = spin + 1;
        }
        if (pid > 0)
            pids.push_back(pid);
    }
    return pids;
}

void StopProcesses(const std::vector<pid_t>& pids)
{
    for (pid_t pid : pids)
        kill(pid, SIGKILL);
    for (pid_t pid : pids)
        waitpid(pid, nullptr, 0);
}

// Runs one case in a child process pinned to `cpus`; its last line is the result.
StreamCaseResult RunInChild(const Case& c, const std::vector<int>& cpus, int simulatorCpu, double seconds,
                            const std::string& beforeDir)
{
    StreamCaseResult result;
    int out[2];
    if (pipe(out) != 0) {
        result.error = "pipe";
        return result;
    }
    const std::string width = std::to_string(c.size.width), height = std::to_string(c.size.height),
                      window = std::to_string(seconds), simCpu = std::to_string(simulatorCpu),
                      refuse = HasRealtimeChoice(c.client) && !c.realtime ? "1" : "0",
                      transfer = std::to_string(c.transfer),
                      reference = !HasRealtimeChoice(c.client) && !c.realtime ? "other" : "rr";
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(out[0]);
        dup2(out[1], STDOUT_FILENO);
        close(out[1]);
        const cpu_set_t set = CpuSet(cpus);
        if (sched_setaffinity(0, sizeof set, &set) != 0) {
            printf("RESULT ok=0 error=could not set up the case\n");
            _exit(1);
        }
        if (c.before) {
            const char* path = getenv("LD_LIBRARY_PATH");
            setenv("LD_LIBRARY_PATH", (beforeDir + ":" + (path ? path : "")).c_str(), 1);
            setenv("STREAM_BENCH_LIBS", beforeDir.c_str(), 1);
        }
        execl("/proc/self/exe", "bench_stream_rate", "--case", ClientName(c.client), width.c_str(), height.c_str(),
              window.c_str(), simCpu.c_str(), refuse.c_str(), transfer.c_str(), reference.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        result.error = "fork";
        return result;
    }
    // A case that hangs (it bounds its own waits, but not a hang inside a library) is ended.
    std::string text;
    char buffer[4096];
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        pollfd readable{out[0], POLLIN, 0};
        if (poll(&readable, 1, 1000) < 0 && errno != EINTR)
            break;
        if (std::chrono::steady_clock::now() > limit) {
            kill(pid, SIGKILL);
            result.error = "the case hung";
            break;
        }
        if ((readable.revents & (POLLIN | POLLHUP)) == 0)
            continue;
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
    }
    close(out[0]);
    waitpid(pid, nullptr, 0);
    size_t start = 0;
    bool found = false;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        found = ParseResult(text.substr(start, end - start), &result) || found;
        start = end + 1;
    }
    if (!found && result.error.empty())
        result.error = "the case printed no result";
    return result;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

// "median (min-max)"
std::string Spread(const std::vector<double>& v, const char* format)
{
    if (v.empty())
        return "-";
    char a[32], b[32], c[32], text[112];
    snprintf(a, sizeof a, format, Median(v));
    snprintf(b, sizeof b, format, *std::min_element(v.begin(), v.end()));
    snprintf(c, sizeof c, format, *std::max_element(v.begin(), v.end()));
    snprintf(text, sizeof text, "%s (%s-%s)", a, b, c);
    return text;
}

// The values that occur, in order of first occurrence, separated by "|".
std::string Distinct(const std::vector<std::string>& values)
{
    std::vector<std::string> seen;
    for (const std::string& v : values) {
        if (std::find(seen.begin(), seen.end(), v) == seen.end())
            seen.push_back(v);
    }
    std::string text;
    for (const std::string& v : seen)
        text += (text.empty() ? "" : "|") + v;
    return text.empty() ? "-" : text;
}

double CpuPerGigabyte(const StreamCaseResult& r)
{
    return r.bytes > 0 ? r.hostCpuSeconds / (double(r.bytes) / 1e9) : 0;
}

std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string a, b, c;
    file >> a >> b >> c;
    return a + " " + b + " " + c;
}

int CaseMain(int argc, char** argv)
{
    if (argc < 8)
        return 2;
    const std::string name = argv[2];
    const StreamClient client = name == "plain"       ? StreamClient::Plain
                                : name == "transport" ? StreamClient::Transport
                                : name == "aravis"    ? StreamClient::Aravis
                                : name == "camapi"    ? StreamClient::CamApi
                                                      : StreamClient::Simple;
    const uint32_t transfer = argc > 8 ? uint32_t(strtoul(argv[8], nullptr, 10)) : 65536;
    const bool referenceRealtime = argc <= 9 || strcmp(argv[9], "other") != 0;
    const StreamCaseResult r = RunStreamCase(client, uint32_t(atoi(argv[3])), uint32_t(atoi(argv[4])),
                                             atof(argv[5]), atoi(argv[6]), atoi(argv[7]) != 0, referenceRealtime,
                                             transfer);
    printf("%s\n", FormatResult(r).c_str());
    return r.ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && strcmp(argv[1], "--case") == 0)
        return CaseMain(argc, argv);

    int repetitions = 5;
    double seconds = 2.0;
    std::string filter, beforeDir;
    std::vector<uint32_t> transfers;
    std::vector<int> hostCpus;
    int cameraCpu = -1;
    bool referenceRealtime = true;
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "--benchmark_repetitions=", 24) == 0)
            repetitions = std::max(1, atoi(argv[i] + 24));
        else if (strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::max(0.2, atof(argv[i] + 10));
        else if (strncmp(argv[i], "--filter=", 9) == 0)
            filter = argv[i] + 9;
        else if (strncmp(argv[i], "--before=", 9) == 0)
            beforeDir = argv[i] + 9;
        else if (strncmp(argv[i], "--camera-cpu=", 13) == 0)
            cameraCpu = atoi(argv[i] + 13);
        else if (strncmp(argv[i], "--ref-sched=", 12) == 0) {
            const std::string value = argv[i] + 12;
            if (value != "rr" && value != "other") {
                fprintf(stderr, "--ref-sched takes rr or other\n");
                return 2;
            }
            referenceRealtime = value == "rr";
        }
        else if (strncmp(argv[i], "--host-cpus=", 12) == 0) {
            for (const char* p = argv[i] + 12; *p != '\0';) {
                char* end = nullptr;
                hostCpus.push_back(int(strtol(p, &end, 10)));
                if (end == p)
                    break;
                p = *end == ',' ? end + 1 : end;
            }
        }
        else if (strncmp(argv[i], "--transfers=", 12) == 0) {
            for (const char* p = argv[i] + 12; *p != '\0';) {
                char* end = nullptr;
                const unsigned long k = strtoul(p, &end, 10);
                if (k > 0)
                    transfers.push_back(uint32_t(k));
                p = *end == ',' ? end + 1 : end;
                if (end == p && *p != '\0')
                    break;
            }
        }
    }
    // The simulator's library must be the one loaded by the cases.
    if (const char* path = getenv("LD_LIBRARY_PATH"); path == nullptr || !strstr(path, STREAM_BENCH_SIMULATOR_DIR)) {
        std::string value = STREAM_BENCH_SIMULATOR_DIR;
        if (path != nullptr && *path)
            value += std::string(":") + path;
        setenv("LD_LIBRARY_PATH", value.c_str(), 1);
        execv("/proc/self/exe", argv);
        perror("execv");
        return 1;
    }

    std::vector<int> allowed = AllowedCpus();
    if (allowed.empty())
        return 1;
    // The host's processors come first; the camera's is the last one, unless that leaves
    // it none of its own.
    int simulatorCpu = allowed.size() >= 3 ? allowed.back() : -1;
    if (!hostCpus.empty())
        allowed = hostCpus;
    if (cameraCpu >= 0)
        simulatorCpu = cameraCpu;
    if (transfers.empty())
        transfers.push_back(65536);
    std::vector<Case> cases;
    for (Size size : {Size{1920, 1200}, Size{4096, 3000}}) {
        for (int cores : {1, 2}) {
            if (size_t(cores) > allowed.size())
                continue;
            for (bool busy : {false, true}) {
#ifdef HAVE_ARAVIS
                cases.push_back({StreamClient::Aravis, size, cores, busy, referenceRealtime, 0, false});
#endif
                for (uint32_t transfer : transfers) {
                    cases.push_back({StreamClient::Plain, size, cores, busy, referenceRealtime, transfer, false});
                    for (StreamClient client : {StreamClient::Transport, StreamClient::Simple, StreamClient::CamApi}) {
                        for (bool realtime : {true, false}) {
                            for (bool before : {false, true}) {
                                if (!before || !beforeDir.empty())
                                    cases.push_back({client, size, cores, busy, realtime, transfer, before});
                            }
                        }
                    }
                }
            }
        }
    }
    const auto matches = [&](const Case& c) {
        if (filter.empty())
            return true;
        const std::string label = Label(c);
        for (size_t start = 0;;) {
            const size_t bar = filter.find('|', start);
            const std::string text = filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
            if (!text.empty() && label.find(text) != std::string::npos)
                return true;
            if (bar == std::string::npos)
                return false;
            start = bar + 1;
        }
    };
    // A filter keeps the matching cases and the plain and aravis references of their conditions.
    std::map<std::string, bool> referenced, conditions;
    for (const Case& c : cases) {
        if (matches(c)) {
            referenced[ReferenceKey(c)] = true;
            conditions[ConditionKey(c)] = true;
        }
    }
    cases.erase(std::remove_if(cases.begin(), cases.end(),
                               [&](const Case& c) {
                                   return !matches(c) && !(c.client == StreamClient::Plain && referenced[ReferenceKey(c)]) &&
                                          !(c.client == StreamClient::Aravis && conditions[ConditionKey(c)]);
                               }),
                cases.end());

    printf("link %.0f MB/s, camera at %.0f%% of it; %d repetitions of %.1f s; host cpus %d%s, camera cpu %s "
           "(SCHED_RR 50); reference clients (plain, aravis) at %s; running as uid %d%s%s\n",
           kLinkBytesPerSecond / 1e6, kLinkShare * 100, repetitions, seconds, allowed[0],
           allowed.size() > 1 ? (", " + std::to_string(allowed[1])).c_str() : "",
           simulatorCpu < 0 ? "none (the host's)" : std::to_string(simulatorCpu).c_str(),
           referenceRealtime ? ("SCHED_RR " + std::to_string(kReferencePriority)).c_str() : "SCHED_OTHER",
           int(getuid()), beforeDir.empty() ? "" : "; before: ", beforeDir.c_str());
    printf("load average at start: %s\n", LoadAverage().c_str());
    fflush(stdout);

    std::vector<std::vector<StreamCaseResult>> results(cases.size());
    for (int round = 0; round < repetitions; ++round) {
        // Each round starts one case later, so that no case always follows the same one.
        for (size_t j = 0; j < cases.size(); ++j) {
            const size_t i = (j + size_t(round)) % cases.size();
            const Case& c = cases[i];
            const std::vector<int> cpus(allowed.begin(), allowed.begin() + c.cores);
            const std::vector<pid_t> busy = c.busyLoad ? StartBusyProcesses(cpus) : std::vector<pid_t>();
            results[i].push_back(RunInChild(c, cpus, simulatorCpu, seconds, beforeDir));
            StopProcesses(busy);
            if (!results[i].back().ok)
                fprintf(stderr, "%s: %s\n", Label(c).c_str(), results[i].back().error.c_str());
        }
    }
    printf("load average at end: %s\n\n", LoadAverage().c_str());

    // The plain and aravis rows of each case's conditions.
    std::map<std::string, size_t> reference, aravis;
    for (size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].client == StreamClient::Plain)
            reference[ReferenceKey(cases[i])] = i;
        if (cases[i].client == StreamClient::Aravis)
            aravis[ConditionKey(cases[i])] = i;
    }
    // Every case's processor time per gigabyte, one figure per round that went well.
    std::vector<std::vector<double>> cpu(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        for (const StreamCaseResult& r : results[i]) {
            if (r.ok)
                cpu[i].push_back(CpuPerGigabyte(r));
        }
    }
    // Against a reference: the ratio of the two medians printed ("over"), and the median
    // (min-max) of the ratios within each round where both ran ("per round").
    const auto over = [&](const std::map<std::string, size_t>& refs, const std::string& key, size_t i,
                          std::string* ofMedians, std::string* perRound) {
        const auto ref = refs.find(key);
        *ofMedians = *perRound = "-";
        if (ref == refs.end() || ref->second == i || cpu[i].empty() || cpu[ref->second].empty())
            return;
        char text[32];
        snprintf(text, sizeof text, "%.2f", Median(cpu[i]) / Median(cpu[ref->second]));
        *ofMedians = text;
        std::vector<double> ratios;
        for (size_t k = 0; k < results[i].size() && k < results[ref->second].size(); ++k) {
            const StreamCaseResult &a = results[i][k], &b = results[ref->second][k];
            if (a.ok && b.ok && CpuPerGigabyte(b) > 0)
                ratios.push_back(CpuPerGigabyte(a) / CpuPerGigabyte(b));
        }
        *perRound = Spread(ratios, "%.2f");
    };
    printf("%-65s %-6s %-16s %-25s %-6s %-18s %-6s %-18s %-20s %-16s %-12s %-12s %-8s %-8s %-14s %s\n", "case",
           "rounds", "MB/s", "host cpu s/GB", "over", "per round", "over", "per round", "syscalls/frame",
           "switches/frame", "lost", "no request", "failed", "busy", "callbk/s", "start-up lost");
    printf("%-65s %-6s %-16s %-25s %-6s %-18s %-6s %-18s\n", "", "ok", "", "", "plain", "over plain", "aravis",
           "over aravis");
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<double> rate, lost, noRequest, failed, busy, callbacks, startup, syscalls, switches;
        for (const StreamCaseResult& r : results[i]) {
            if (!r.ok)
                continue;
            rate.push_back(double(r.bytes) / r.wallSeconds / 1e6);
            lost.push_back(double(r.missed + r.lost));
            noRequest.push_back(double(r.lost));
            failed.push_back(double(r.failed));
            busy.push_back(double(r.busy));
            callbacks.push_back(double(r.callbacks) / r.wallSeconds);
            startup.push_back(double(r.startupLost));
            if (r.frames > 0) {
                if (r.syscalls >= 0)
                    syscalls.push_back(double(r.syscalls) / double(r.frames));
                switches.push_back(double(r.switches) / double(r.frames));
            }
        }
        std::string overPlain, perRoundPlain, overAravis, perRoundAravis;
        over(reference, ReferenceKey(cases[i]), i, &overPlain, &perRoundPlain);
        over(aravis, ConditionKey(cases[i]), i, &overAravis, &perRoundAravis);
        const std::string rounds = std::to_string(cpu[i].size()) + "/" + std::to_string(results[i].size());
        printf("%-65s %-6s %-16s %-25s %-6s %-18s %-6s %-18s %-20s %-16s %-12s %-12s %-8s %-8s %-14s %s\n",
               Label(cases[i]).c_str(), rounds.c_str(), Spread(rate, "%.0f").c_str(), Spread(cpu[i], "%.4f").c_str(),
               overPlain.c_str(), perRoundPlain.c_str(), overAravis.c_str(), perRoundAravis.c_str(),
               Spread(syscalls, "%.1f").c_str(), Spread(switches, "%.1f").c_str(), Spread(lost, "%.0f").c_str(),
               Spread(noRequest, "%.0f").c_str(), Spread(failed, "%.0f").c_str(),
               cases[i].client == StreamClient::Simple ? Spread(busy, "%.0f").c_str() : "-",
               cases[i].client == StreamClient::Simple ? Spread(callbacks, "%.0f").c_str() : "-",
               Spread(startup, "%.0f").c_str());
    }

    // Where each case's threads ran, read back from the kernel in each round.
    printf("\n%-65s %-10s %-16s %-14s %-16s %s\n", "case", "host cpus", "host RR threads", "RR cpu share",
           "camera placed", "camera cpus");
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<std::string> hostCpus, hostRr, cameraPlaced, cameraCpus;
        std::vector<double> share;
        for (const StreamCaseResult& r : results[i]) {
            if (!r.ok)
                continue;
            hostCpus.push_back(r.hostCpus);
            hostRr.push_back(std::to_string(r.realtimeThreads) + "/" + std::to_string(r.hostThreads));
            share.push_back(r.realtimeShare * 100);
            cameraPlaced.push_back(std::to_string(r.cameraPlaced) + "/" + std::to_string(r.cameraThreads) + " RR");
            cameraCpus.push_back(r.cameraCpus);
        }
        printf("%-65s %-10s %-16s %-14s %-16s %s\n", Label(cases[i]).c_str(), Distinct(hostCpus).c_str(),
               Distinct(hostRr).c_str(), (Spread(share, "%.0f") + "%").c_str(), Distinct(cameraPlaced).c_str(),
               Distinct(cameraCpus).c_str());
    }
    printf("\nhost cpu s/GB: processor time of the host's threads (the simulator's, the camera, left out) per\n"
           "gigabyte received, median (min-max) over the rounds that went well (\"rounds ok\"; a failed round's\n"
           "reason is printed as it happens); over plain, over aravis: the case's median over the reference's\n"
           "median as printed in the same column (so 0.0860 against 0.0900 is 0.96); per round: median (min-max)\n"
           "of the ratios taken within each round, where both ran;\n"
           "syscalls and switches per frame: system calls and context switches of the host's threads in the\n"
           "window, per frame received;\n"
           "lost: in the window, frames the camera could not take (the host drained too slowly) plus those the\n"
           "transport dropped for want of a queued request (\"no request\"); failed: frames completed with an error;\n"
           "busy: lost-image reports of simple mode; start-up lost: lost from the start of acquisition until every\n"
           "buffer had been filled once (the simulated camera itself misses some there: compare with plain);\n"
           "host cpus: the processors the host's threads were allowed; host RR threads: those running SCHED_RR\n"
           "at the end of the window over all the host's threads, and RR cpu share their part of the host's\n"
           "processor time in the window (median (min-max)); camera placed: the camera's threads allowed its\n"
           "processor alone at SCHED_RR over those the simulator runs, at the start and the end of the window\n"
           "(a round where any is not fails); camera cpus: the processors they were allowed. Values that\n"
           "differ between rounds are separated by \"|\".\n");
    return 0;
}
