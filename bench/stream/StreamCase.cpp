#include "StreamCase.h"

#include <dirent.h>
#include <grp.h>
#include <pthread.h>
#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <dlfcn.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#ifdef HAVE_ARAVIS
#include <arv.h>
#endif

#include "OrvuCamApi.h"
#include "OrvuU3vCamApi.h"
#include "PlainStreamClient.h"
#include "StreamRegisters.h"
#include "U3vApi.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kQueuedRequests = 16;       // the transport client's requests, recycled at once
constexpr uint32_t kRingSlots = 10;            // simple mode, as an application would ask
constexpr int32_t kExtraBuffers = 10;
// The window starts once every buffer of every client has been filled once: a buffer's first
// filling pays for its pages (very slow on some virtual machines), which is start-up, not the
// steady state measured.
constexpr int kWarmUpFrames = kRingSlots + kExtraBuffers + 5;

}  // namespace

bool Simulator::Load()
{
    reload = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "camsim_reload_config"));
    payloadSize = reinterpret_cast<uint64_t (*)(int)>(dlsym(RTLD_DEFAULT, "camsim_payload_size"));
    framesMissed = reinterpret_cast<uint64_t (*)(int)>(dlsym(RTLD_DEFAULT, "camsim_frames_missed"));
    writeMemory = reinterpret_cast<int (*)(int, uint64_t, const void*, uint32_t)>(
        dlsym(RTLD_DEFAULT, "camsim_write_memory"));
    cameraCount = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "camsim_camera_count"));
    threadIds = reinterpret_cast<int (*)(int, int*, int)>(dlsym(RTLD_DEFAULT, "camsim_thread_ids"));
    return reload && payloadSize && framesMissed && writeMemory && cameraCount && threadIds;
}

std::vector<pid_t> Simulator::CameraThreads() const
{
    std::vector<pid_t> tids;
    for (int camera = 0; camera < cameraCount(); ++camera) {
        int ids[16];
        const int n = threadIds(camera, ids, 16);
        tids.insert(tids.end(), ids, ids + std::min(std::max(n, 0), 16));
    }
    return tids;
}

namespace {

// A private SDK folder (lib/ links the transport and the camera library, which the layers above
// load from there) and HOME, removed
// when the case ends.
class CaseFolder {
public:
    CaseFolder()
    {
        char pattern[] = "/tmp/orvu-bench-stream-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        root_ = pattern;
        mkdir((root_ + "/lib").c_str(), 0755);
        const char* libs = getenv("STREAM_BENCH_LIBS");
        if (libs != nullptr && *libs == '\0')
            libs = nullptr;
        const std::string transport = libs ? std::string(libs) + "/libOrvuU3vApi2_64.so" : STREAM_BENCH_TRANSPORT;
        const std::string cameraLibrary = libs ? std::string(libs) + "/libOrvuU3vCamApi_64.so" : STREAM_BENCH_CAMLIB;
        if (symlink(transport.c_str(), (root_ + "/lib/libOrvuU3vApi2_64.so").c_str()) != 0 ||
            symlink(cameraLibrary.c_str(), (root_ + "/lib/libOrvuU3vCamApi_64.so").c_str()) != 0) {
            root_.clear();
            return;
        }
        setenv("ORVUCAMSDK", root_.c_str(), 1);
        setenv("HOME", root_.c_str(), 1);
    }
    ~CaseFolder()
    {
        if (!root_.empty() && system(("rm -rf '" + root_ + "'").c_str()) != 0) {
        }
    }
    const std::string& Root() const { return root_; }

private:
    std::string root_;
};

std::vector<pid_t> Threads()
{
    std::vector<pid_t> tids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.')
                tids.push_back(static_cast<pid_t>(atoi(entry->d_name)));
        }
        closedir(dir);
    }
    return tids;
}

std::string ThreadName(pid_t tid)
{
    std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The camera's threads carry names that begin "camsim " from the moment it is plugged (the
// window checks that these are exactly the threads the simulator lists).
bool IsSimulatorThread(pid_t tid)
{
    return ThreadName(tid).rfind("camsim ", 0) == 0;
}

int Policy(pid_t tid)
{
    const int policy = sched_getscheduler(tid);
    return policy < 0 ? policy : policy & ~SCHED_RESET_ON_FORK;
}

const char* PolicyName(int policy)
{
    switch (policy) {
    case SCHED_OTHER:
        return "SCHED_OTHER";
    case SCHED_RR:
        return "SCHED_RR";
    case SCHED_FIFO:
        return "SCHED_FIFO";
    case SCHED_BATCH:
        return "SCHED_BATCH";
    case SCHED_IDLE:
        return "SCHED_IDLE";
    }
    return "unknown";
}

// "5", "6-7", "0,2-3": the processors of a set.
std::string CpuList(const cpu_set_t& set)
{
    std::string list;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set))
            continue;
        int last = cpu;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set))
            ++last;
        list += (list.empty() ? "" : ",") + std::to_string(cpu) + (last > cpu ? "-" + std::to_string(last) : "");
        cpu = last;
    }
    return list.empty() ? "none" : list;
}

// The processor clock of any thread of this process (the encoding pthread_getcpuclockid uses).
double ThreadCpuSeconds(pid_t tid)
{
    const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6);
    timespec t{};
    if (clock_gettime(clock, &t) != 0)
        return 0;
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The simulator's threads live as long as the camera; the host's may come and go (the
// process clock keeps what ended threads spent), so the host's share is the rest.
struct ThreadSample {
    double seconds = 0;
    int policy = -1;
    bool camera = false;
};

struct CpuSnapshot {
    double process = 0, simulator = 0;
    std::map<pid_t, ThreadSample> threads;
};

CpuSnapshot TakeCpuSnapshot()
{
    CpuSnapshot s;
    for (pid_t tid : Threads()) {
        const ThreadSample sample{ThreadCpuSeconds(tid), Policy(tid), IsSimulatorThread(tid)};
        s.threads[tid] = sample;
        if (sample.camera)
            s.simulator += sample.seconds;
    }
    s.process = ProcessCpuSeconds();
    return s;
}

double SecondsBetween(const CpuSnapshot& before, pid_t tid, const ThreadSample& after)
{
    const auto earlier = before.threads.find(tid);
    return after.seconds - (earlier == before.threads.end() ? 0 : earlier->second.seconds);
}

// With STREAM_BENCH_THREADS set, where the processor time of the window went, thread by
// thread (on stderr): to find the costly hand-offs.
void PrintThreadShares(const CpuSnapshot& before, const CpuSnapshot& after, uint64_t frames)
{
    if (getenv("STREAM_BENCH_THREADS") == nullptr)
        return;
    for (const auto& [tid, sample] : after.threads) {
        const double spent = SecondsBetween(before, tid, sample);
        if (spent < 1e-4)
            continue;
        const std::string name = ThreadName(tid);
        std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
        std::string line, switches;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches", 0) == 0)
                switches = line.substr(line.find(':') + 1);
        }
        fprintf(stderr, "THREAD %d %-16s policy=%d cpu=%.3f s  us/frame=%.1f  voluntary switches (total)=%s\n", tid,
                name.c_str(), sample.policy, spent, frames ? spent * 1e6 / double(frames) : 0.0,
                switches.c_str());
    }
}

// Context switches (voluntary and not) of one thread so far.
uint64_t ThreadSwitches(pid_t tid)
{
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    uint64_t switches = 0;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches", 0) == 0)
            switches += strtoull(line.c_str() + line.find(':') + 1, nullptr, 10);
    }
    return switches;
}

// The system calls and context switches of the host's threads over the window: the calls
// counted per thread by the kernel's system-call tracepoint (where this process may open such
// counters; else none), the switches from /proc.
class HostKernelCounts {
public:
    HostKernelCounts()
    {
        std::ifstream idFile("/sys/kernel/tracing/events/raw_syscalls/sys_enter/id");
        uint64_t id = 0;
        const bool haveId = bool(idFile >> id);
        for (pid_t tid : Threads()) {
            if (IsSimulatorThread(tid))
                continue;
            tids_.push_back(tid);
            switchesBefore_ += ThreadSwitches(tid);
            if (!haveId)
                continue;
            perf_event_attr attr{};
            attr.size = sizeof attr;
            attr.type = PERF_TYPE_TRACEPOINT;
            attr.config = id;
            const int fd = int(syscall(SYS_perf_event_open, &attr, tid, -1, -1, 0));
            if (fd >= 0)
                fds_.push_back(fd);
            else
                failed_ = true;
        }
    }
    ~HostKernelCounts()
    {
        for (int fd : fds_)
            close(fd);
    }
    HostKernelCounts(const HostKernelCounts&) = delete;
    HostKernelCounts& operator=(const HostKernelCounts&) = delete;

    // -1 when they could not be counted.
    int64_t Syscalls() const
    {
        if (failed_ || fds_.empty())
            return -1;
        int64_t total = 0;
        for (int fd : fds_) {
            uint64_t count = 0;
            if (read(fd, &count, sizeof count) != ssize_t(sizeof count))
                return -1;
            total += int64_t(count);
        }
        return total;
    }
    uint64_t Switches() const
    {
        uint64_t after = 0;
        for (pid_t tid : tids_)
            after += ThreadSwitches(tid);
        return after - switchesBefore_;
    }

private:
    std::vector<pid_t> tids_;
    std::vector<int> fds_;
    uint64_t switchesBefore_ = 0;
    bool failed_ = false;
};

// The host's threads at the end of the window, read back: how many, how many run SCHED_RR and
// what share of the window's processor time those spent, and the processors they may use.
void ReadBackHostThreads(const CpuSnapshot& before, const CpuSnapshot& after, StreamCaseResult& result)
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    double spent = 0, realtime = 0;
    for (const auto& [tid, sample] : after.threads) {
        if (sample.camera)
            continue;
        ++result.hostThreads;
        const double seconds = SecondsBetween(before, tid, sample);
        spent += seconds;
        if (sample.policy == SCHED_RR) {
            ++result.realtimeThreads;
            realtime += seconds;
        }
        cpu_set_t allowed;
        if (sched_getaffinity(tid, sizeof allowed, &allowed) == 0)
            CPU_OR(&cpus, &cpus, &allowed);
    }
    result.realtimeShare = spent > 0 ? realtime / spent : 0;
    result.hostCpus = CpuList(cpus);
}

}  // namespace

// The camera is hardware on a real system: its threads run on their own processor, under
// real-time scheduling, so that the frames it misses are the host's doing and not the other
// load of a shared machine. The simulator starts them when it plugs the camera and lists
// them from then on. Answers what could not be done, or nothing.
std::string PlaceSimulatorThreads(const Simulator& sim)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sim.cpu >= 0)
        CPU_SET(sim.cpu, &set);
    sched_param param{};
    param.sched_priority = 50;
    for (pid_t tid : sim.CameraThreads()) {
        const std::string thread = "camera thread " + std::to_string(tid) + " (" + ThreadName(tid) + ")";
        if (sim.cpu >= 0 && sched_setaffinity(tid, sizeof set, &set) != 0)
            return "could not move " + thread + " to processor " + std::to_string(sim.cpu) + ": " + strerror(errno);
        if (sched_setscheduler(tid, SCHED_RR, &param) != 0)
            return "could not give " + thread + " SCHED_RR: " + strerror(errno) +
                   " (real-time scheduling needs root or RLIMIT_RTPRIO)";
    }
    return {};
}

// Reads back from the kernel where each of the camera's threads may run and at what class:
// every thread the simulator lists is allowed sim.cpu alone (where one is asked) and runs
// SCHED_RR, and every thread named as the camera's is listed. Answers what is wrong, or nothing.
std::string CheckCameraThreads(const Simulator& sim, StreamCaseResult& result)
{
    const std::vector<pid_t> listed = sim.CameraThreads();
    std::string wrong = listed.empty() ? "the simulator lists no camera threads" : "";
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    int placed = 0;
    for (pid_t tid : listed) {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        const int policy = Policy(tid);
        const std::string thread = "camera thread " + std::to_string(tid) + " (" + ThreadName(tid) + ")";
        if (policy < 0 || sched_getaffinity(tid, sizeof allowed, &allowed) != 0) {
            wrong = thread + " is gone";
            continue;
        }
        CPU_OR(&cpus, &cpus, &allowed);
        const bool there = sim.cpu < 0 || (CPU_COUNT(&allowed) == 1 && CPU_ISSET(sim.cpu, &allowed));
        if (there && policy == SCHED_RR)
            ++placed;
        else
            wrong = thread + " may run on " + CpuList(allowed) + " at " + PolicyName(policy);
    }
    for (pid_t tid : Threads()) {
        if (IsSimulatorThread(tid) && std::find(listed.begin(), listed.end(), tid) == listed.end())
            wrong = "thread " + std::to_string(tid) + " (" + ThreadName(tid) + ") is not listed by the simulator";
    }
    result.cameraThreads = int(listed.size());
    result.cameraPlaced = placed;
    result.cameraCpus = CpuList(cpus);
    return wrong;
}

namespace {

// Sets the calling thread's scheduling, which the threads it starts from now on inherit.
// Answers 0 or the error number.
int SetOwnScheduling(int policy, int priority)
{
    sched_param param{};
    param.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), policy, &param);
}

// Makes the rest of this process as unable to take real-time scheduling as an ordinary
// user's: as root, it becomes the unprivileged user nobody (no capabilities), with
// RLIMIT_RTPRIO 0 either way. Threads that run real-time already keep their scheduling.
bool RefuseRealtime(const std::string& folder)
{
    const rlimit none{0, 0};
    if (geteuid() != 0)
        return setrlimit(RLIMIT_RTPRIO, &none) == 0;
    const uid_t nobody = 65534;
    return chown(folder.c_str(), nobody, nobody) == 0 && chown((folder + "/lib").c_str(), nobody, nobody) == 0 &&
           setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0 &&
           setrlimit(RLIMIT_RTPRIO, &none) == 0;
}

// Counters of a client, read at the start and at the end of the window.
struct Progress {
    uint64_t frames = 0, bytes = 0, lost = 0, failed = 0, busy = 0, callbacks = 0;
};

// Runs `step` (which receives or just waits) until the warm-up frames have arrived, then
// for `seconds` of wall time, and fills the result from the differences.
template <class Step, class Read>
void MeasureWindow(StreamCaseResult& result, Simulator& sim, double seconds, Step step, Read read)
{
    const Clock::time_point warmUpLimit = Clock::now() + std::chrono::seconds(10);
    while (read().frames < kWarmUpFrames) {
        if (Clock::now() > warmUpLimit || !step()) {
            result.error = "no frames";
            return;
        }
    }
    if (const std::string wrong = CheckCameraThreads(sim, result); !wrong.empty()) {
        result.error = "the camera is not placed as asked: " + wrong;
        return;
    }
    const Progress before = read();
    const uint64_t missedBefore = sim.framesMissed(0);
    result.startupLost = missedBefore + before.lost;
    const HostKernelCounts kernel;
    const CpuSnapshot cpuBefore = TakeCpuSnapshot();
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end) {
        if (!step()) {
            result.error = "the stream stalled";
            return;
        }
    }
    const CpuSnapshot cpuAfter = TakeCpuSnapshot();
    result.syscalls = kernel.Syscalls();
    result.switches = kernel.Switches();
    const Progress after = read();
    PrintThreadShares(cpuBefore, cpuAfter, after.frames - before.frames);
    result.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    ReadBackHostThreads(cpuBefore, cpuAfter, result);
    if (const std::string wrong = CheckCameraThreads(sim, result); !wrong.empty()) {
        result.error = "the camera's threads changed in the window: " + wrong;
        return;
    }
    result.missed = sim.framesMissed(0) - missedBefore;
    result.simCpuSeconds = cpuAfter.simulator - cpuBefore.simulator;
    result.hostCpuSeconds = (cpuAfter.process - cpuBefore.process) - result.simCpuSeconds;
    result.frames = after.frames - before.frames;
    result.bytes = after.bytes - before.bytes;
    result.lost = after.lost - before.lost;
    result.failed = after.failed - before.failed;
    result.busy = after.busy - before.busy;
    result.callbacks = after.callbacks - before.callbacks;
    result.ok = true;
}

// The plain client's one thread (this one) receives the stream, as the transport's event thread
// does ours: with referenceRealtime it runs SCHED_RR as that one does.
void RunPlain(StreamCaseResult& result, Simulator& sim, uint64_t payload, double seconds, uint32_t transferSize,
              bool referenceRealtime)
{
    if (const int failure = referenceRealtime ? SetOwnScheduling(SCHED_RR, kReferencePriority) : 0) {
        result.error = std::string("could not run the plain client at SCHED_RR: ") + strerror(failure);
        return;
    }
    PlainStreamClient client(kQueuedRequests, transferSize);
    if (!client.Open() || !client.Start(payload)) {
        result.error = "could not start the plain client";
        return;
    }
    uint64_t frames = 0;
    MeasureWindow(
        result, sim, seconds, [&] { return client.WaitFrame() && ++frames; },
        [&] { return Progress{frames, frames * payload, 0, 0, 0, 0}; });
    client.Stop();
}

// The consumer is this (ordinary-priority) thread: it takes each completed request and puts
// it back at once.
void RunTransport(StreamCaseResult& result, Simulator& sim, uint64_t payload, double seconds, uint32_t transferSize)
{
    if (U3vSysInitialize() != U3V_API_STS_SUCCESS) {
        result.error = "transport initialisation failed";
        return;
    }
    U3V_HANDLE hDev = 0, hStrm = 0;
    _U3V_SIG_HANDLE signal;
    U3vSysCreateSignal(&signal);
    _U3V_STRM_BUF_INFO info{1, static_cast<uint32_t>(payload), transferSize, 0, 0};
    std::vector<std::vector<uint8_t>> buffers(kQueuedRequests, std::vector<uint8_t>(payload));
    std::vector<_U3V_STRM_REQ> requests(kQueuedRequests);
    bool ok = U3vDevOpen(1, nullptr, &hDev) == U3V_API_STS_SUCCESS &&
              U3vStrmOpen(hDev, &signal, &info, &hStrm) == U3V_API_STS_SUCCESS;
    for (uint32_t i = 0; ok && i < kQueuedRequests; ++i) {
        requests[i] = _U3V_STRM_REQ{0, nullptr, buffers[i].data(), nullptr, 0};
        ok = U3vStrmPutRequest(hStrm, &requests[i]) == U3V_API_STS_SUCCESS;
    }
    ok = ok && ProgramStream(hDev, payload, info.MaxPacketSize) && WriteWord(hDev, kAcquisitionCommand, 8);
    if (!ok) {
        result.error = "could not start the transport's stream";
    } else {
        Progress progress;
        const auto step = [&] {
            const Clock::time_point limit = Clock::now() + std::chrono::seconds(10);
            _U3V_STRM_REQ* r = nullptr;
            while (U3vStrmGetRequest(hStrm, &r) != U3V_API_STS_SUCCESS) {
                if (Clock::now() > limit)
                    return false;
                U3vSysWaitForSignal(&signal, 100);
            }
            if (r->Status == U3V_REQ_STS_SUCCESS && r->PayloadSize == payload) {
                ++progress.frames;
                progress.bytes += payload;
            } else {
                ++progress.failed;
            }
            return U3vStrmPutRequest(hStrm, r) == U3V_API_STS_SUCCESS;
        };
        const auto read = [&] {
            U3vStrmGetLostCount(hStrm, &progress.lost);
            return progress;
        };
        MeasureWindow(result, sim, seconds, step, read);
        WriteWord(hDev, kAcquisitionCommand, 1);
    }
    if (hStrm != 0)
        U3vStrmClose(hStrm);
    if (hDev != 0)
        U3vDevClose(hDev);
    U3vSysTerminate();
    U3vSysCloseSignal(&signal);
}

// What the simple mode's threads hand the application; the callback is its whole work.
struct Delivered {
    std::atomic<uint64_t> callbacks{0};
    std::atomic<uint64_t> lastImageId{0};  // counts every frame the ring took
    std::atomic<uint64_t> failed{0};
    std::atomic<uint64_t> busyReports{0};
};

void OnAcquired(uint64_t, uint64_t, _UC_IMAGE_INFO* info, uint32_t, void* context)
{
    auto* delivered = static_cast<Delivered*>(context);
    delivered->lastImageId = info->ullImageId;
    ++delivered->callbacks;
}

void OnError(uint64_t, uint64_t, uint32_t, uint32_t, void* context)
{
    ++static_cast<Delivered*>(context)->failed;
}

void OnBusy(uint64_t, uint64_t, uint32_t, void* context)
{
    ++static_cast<Delivered*>(context)->busyReports;
}

// The consumer is the image-acquired callback on the library's notification thread; this
// thread only watches. Frames into the ring (image ids) count as received: several that
// arrive together reach the callback as the newest.
void RunSimple(StreamCaseResult& result, Simulator& sim, uint64_t payload, double seconds, uint32_t transferSize)
{
    if (UC_Sys_Initialize() != 0) {
        result.error = "camera library initialisation failed";
        return;
    }
    uint64_t hCam = 0, hStrm = 0;
    Delivered delivered;
    if (UC_Cam_Open(1, nullptr, &hCam, true, nullptr) != 0 ||
        UC_Strm_OpenSimple(hCam, nullptr, static_cast<int32_t>(payload), transferSize, kRingSlots, kExtraBuffers,
                           &hStrm) != 0 ||
        UC_Strm_SetCallbackImageAcquired(hStrm, &delivered, OnAcquired) != 0 ||
        UC_Strm_SetCallbackImageError(hStrm, &delivered, OnError) != 0 ||
        UC_Strm_SetCallbackLostImage(hStrm, &delivered, OnBusy) != 0 || UC_Strm_StartAcquisition(hStrm, 0) != 0) {
        result.error = "could not start simple mode";
    } else {
        const auto step = [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return true;
        };
        const auto read = [&] {
            Progress p;
            p.frames = delivered.callbacks == 0 ? 0 : delivered.lastImageId + 1;
            p.bytes = p.frames * payload;
            p.callbacks = delivered.callbacks;
            p.failed = delivered.failed;
            p.busy = delivered.busyReports;
            UC_Strm_GetLostCount(hStrm, &p.lost);
            return p;
        };
        MeasureWindow(result, sim, seconds, step, read);
        UC_Strm_StopAcquisition(hStrm);
    }
    if (hStrm != 0)
        UC_Strm_Close(hStrm);
    if (hCam != 0)
        UC_Cam_Close(hCam);
    UC_Sys_Terminate();
}

// The camera API's request model as an application uses it: kQueuedRequests buffers registered
// and queued, this thread taking each completed one and queueing it again at once.
void RunCamApi(StreamCaseResult& result, Simulator& sim, uint64_t payload, double seconds, uint32_t transferSize)
{
    using namespace Orvu;
    uint32_t cameras = 0;
    if (Sys_Initialize(CAM_INIT_U3V) != 0 || Sys_GetNumOfCameras(&cameras) != 0 || cameras == 0) {
        result.error = "camera API initialisation failed";
        return;
    }
    CAM_HANDLE hCam = 0;
    CAM_STRM_HANDLE hStrm = 0;
    CAM_SIGNAL_HANDLE signal = 0;
    uint32_t size = static_cast<uint32_t>(payload);
    std::vector<std::vector<uint8_t>> buffers(kQueuedRequests, std::vector<uint8_t>(payload));
    bool ok = Sys_CreateSignal(&signal) == 0 && Cam_Open(0, &hCam, 0, true, nullptr, 0) == 0 &&
              Strm_Open(hCam, signal, &size, &hStrm, transferSize) == 0;
    for (uint32_t i = 0; ok && i < kQueuedRequests; ++i) {
        CAM_STRM_REQUEST_HANDLE request = 0;
        ok = Strm_CreateRequest(hStrm, buffers[i].data(), size, &request) == 0 &&
             Strm_EnqueueRequest(hStrm, request) == 0;
    }
    ok = ok && Strm_Start(hStrm, 0) == 0;
    if (!ok) {
        result.error = "could not start the camera API's stream";
    } else {
        Progress progress;
        const auto step = [&] {
            const Clock::time_point limit = Clock::now() + std::chrono::seconds(10);
            CAM_STRM_REQUEST_HANDLE request = 0;
            void* data = nullptr;
            uint32_t received = 0;
            CAM_API_STATUS status;
            while ((status = Strm_DequeueRequest(hStrm, &request, &data, &received)) == CAM_API_STS_EMPTY_COMPLETE_QUEUE) {
                if (Clock::now() > limit)
                    return false;
                Sys_WaitForSignal(signal, 100);
            }
            if (status == CAM_API_STS_SUCCESS && received == payload) {
                ++progress.frames;
                progress.bytes += payload;
            } else {
                ++progress.failed;
            }
            return request != 0 && Strm_EnqueueRequest(hStrm, request) == 0;
        };
        const auto read = [&] {
            Strm_GetLostCount(hStrm, &progress.lost);
            return progress;
        };
        MeasureWindow(result, sim, seconds, step, read);
        Strm_Stop(hStrm);
    }
    if (hStrm != 0)
        Strm_Close(hStrm);
    if (hCam != 0)
        Cam_Close(hCam);
    if (signal != 0)
        Sys_CloseSignal(signal);
    Sys_Terminate();
}

#ifdef HAVE_ARAVIS
// libaravis as an application uses it: its stream in the default USB mode with its own transfer
// size, kQueuedRequests buffers, and this thread popping each filled buffer and pushing it back.
// With referenceRealtime aravis's own threads run SCHED_RR, as our library's do: they inherit
// it from this thread, which then goes back to ordinary scheduling as our clients' consumer
// runs.
void RunAravis(StreamCaseResult& result, Simulator& sim, uint64_t payload, double seconds, bool referenceRealtime)
{
    if (const int failure = referenceRealtime ? SetOwnScheduling(SCHED_RR, kReferencePriority) : 0) {
        result.error = std::string("could not run aravis at SCHED_RR: ") + strerror(failure);
        return;
    }
    GError* error = nullptr;
    ArvCamera* camera = arv_camera_new(nullptr, &error);
    ArvStream* stream = camera != nullptr ? arv_camera_create_stream(camera, nullptr, nullptr, &error) : nullptr;
    if (stream == nullptr) {
        result.error = std::string("aravis could not open the stream: ") + (error ? error->message : "?");
    } else {
        for (uint32_t i = 0; i < kQueuedRequests; ++i)
            arv_stream_push_buffer(stream, arv_buffer_new(payload, nullptr));
        arv_camera_set_acquisition_mode(camera, ARV_ACQUISITION_MODE_CONTINUOUS, &error);
        if (error == nullptr)
            arv_camera_start_acquisition(camera, &error);
        if (referenceRealtime)
            SetOwnScheduling(SCHED_OTHER, 0);
        if (error != nullptr) {
            result.error = std::string("aravis could not start: ") + error->message;
        } else {
            Progress progress;
            const auto step = [&] {
                const Clock::time_point limit = Clock::now() + std::chrono::seconds(10);
                ArvBuffer* buffer = nullptr;
                while ((buffer = arv_stream_timeout_pop_buffer(stream, 100000)) == nullptr) {
                    if (Clock::now() > limit)
                        return false;
                }
                size_t size = 0;
                arv_buffer_get_data(buffer, &size);
                if (arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS && size == payload) {
                    ++progress.frames;
                    progress.bytes += payload;
                } else {
                    ++progress.failed;
                }
                arv_stream_push_buffer(stream, buffer);
                return true;
            };
            const auto read = [&] {
                guint64 completed = 0, failures = 0, underruns = 0;
                arv_stream_get_statistics(stream, &completed, &failures, &underruns);
                progress.lost = underruns;
                return progress;
            };
            MeasureWindow(result, sim, seconds, step, read);
            arv_camera_stop_acquisition(camera, nullptr);
        }
    }
    if (error != nullptr)
        g_error_free(error);
    if (stream != nullptr)
        g_object_unref(stream);
    if (camera != nullptr)
        g_object_unref(camera);
}
#endif

}  // namespace

StreamCaseResult RunStreamCase(StreamClient client, uint32_t width, uint32_t height, double seconds,
                               int simulatorCpu, bool refuseRealtime, bool referenceRealtime,
                               uint32_t transferSize)
{
    StreamCaseResult result;
    Simulator sim;
    sim.cpu = simulatorCpu;
    CaseFolder folder;
    if (!sim.Load()) {
        result.error = "the simulated camera is not loaded";
        return result;
    }
    if (folder.Root().empty()) {
        result.error = "no temporary folder";
        return result;
    }
    const double payloadBytes = double(width) * double(height);  // Mono8
    const double frameRate = kLinkShare * kLinkBytesPerSecond / payloadBytes;
    const std::string config = folder.Root() + "/camera.cfg";
    std::ofstream(config) << "[camera]\nwidth = " << width << "\nheight = " << height
                          << "\npixel_formats = Mono8\nlink_rate = " << kLinkBytesPerSecond
                          << "\nmax_frame_rate = " << frameRate << "\n";
    setenv("ORVU_CAMSIM_CONFIG", config.c_str(), 1);
    const uint32_t ownRate = 0;
    if (sim.reload() != 0 || sim.writeMemory(0, kFrameRateMode, &ownRate, 4) != 0) {
        result.error = "the simulated camera did not take its configuration";
        return result;
    }
    if (const std::string failure = PlaceSimulatorThreads(sim); !failure.empty()) {
        result.error = failure;
        return result;
    }
    if (refuseRealtime && !RefuseRealtime(folder.Root())) {
        result.error = "could not refuse real-time scheduling";
        return result;
    }
    const uint64_t payload = sim.payloadSize(0);
    switch (client) {
    case StreamClient::Plain:
        RunPlain(result, sim, payload, seconds, transferSize, referenceRealtime);
        break;
    case StreamClient::Transport:
        RunTransport(result, sim, payload, seconds, transferSize);
        break;
    case StreamClient::Simple:
        RunSimple(result, sim, payload, seconds, transferSize);
        break;
    case StreamClient::CamApi:
        RunCamApi(result, sim, payload, seconds, transferSize);
        break;
    case StreamClient::Aravis:
#ifdef HAVE_ARAVIS
        RunAravis(result, sim, payload, seconds, referenceRealtime);
#else
        result.error = "aravis is not installed";
#endif
        break;
    }
    return result;
}

std::string FormatResult(const StreamCaseResult& r)
{
    std::ostringstream out;
    out << "RESULT ok=" << r.ok << " wall=" << r.wallSeconds << " host_cpu=" << r.hostCpuSeconds
        << " sim_cpu=" << r.simCpuSeconds << " frames=" << r.frames << " bytes=" << r.bytes << " missed=" << r.missed
        << " lost=" << r.lost << " failed=" << r.failed << " busy=" << r.busy << " callbacks=" << r.callbacks
        << " camera_threads=" << r.cameraThreads << " camera_placed=" << r.cameraPlaced
        << " camera_cpus=" << r.cameraCpus << " host_threads=" << r.hostThreads << " rr=" << r.realtimeThreads
        << " rr_cpu=" << r.realtimeShare << " host_cpus=" << r.hostCpus << " startup_lost=" << r.startupLost
        << " syscalls=" << r.syscalls << " switches=" << r.switches;
    if (!r.ok)
        out << " error=" << (r.error.empty() ? "unknown" : r.error);
    return out.str();
}

bool ParseResult(const std::string& line, StreamCaseResult* r)
{
    if (line.rfind("RESULT ", 0) != 0)
        return false;
    std::istringstream in(line.substr(7));
    std::string item;
    while (in >> item) {
        const size_t eq = item.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
        if (key == "error") {
            r->error = line.substr(line.find("error=") + 6);
            break;
        }
        if (key == "camera_cpus") {
            r->cameraCpus = value;
            continue;
        }
        if (key == "host_cpus") {
            r->hostCpus = value;
            continue;
        }
        const double v = atof(value.c_str());
        if (key == "ok") r->ok = v != 0;
        else if (key == "wall") r->wallSeconds = v;
        else if (key == "host_cpu") r->hostCpuSeconds = v;
        else if (key == "sim_cpu") r->simCpuSeconds = v;
        else if (key == "frames") r->frames = uint64_t(v);
        else if (key == "bytes") r->bytes = uint64_t(v);
        else if (key == "missed") r->missed = uint64_t(v);
        else if (key == "lost") r->lost = uint64_t(v);
        else if (key == "failed") r->failed = uint64_t(v);
        else if (key == "busy") r->busy = uint64_t(v);
        else if (key == "callbacks") r->callbacks = uint64_t(v);
        else if (key == "camera_threads") r->cameraThreads = int(v);
        else if (key == "camera_placed") r->cameraPlaced = int(v);
        else if (key == "host_threads") r->hostThreads = int(v);
        else if (key == "rr") r->realtimeThreads = int(v);
        else if (key == "rr_cpu") r->realtimeShare = v;
        else if (key == "startup_lost") r->startupLost = uint64_t(v);
        else if (key == "syscalls") r->syscalls = int64_t(v);
        else if (key == "switches") r->switches = uint64_t(v);
    }
    return true;
}
