// The stream benchmark trusts its figures only when the camera's threads ran where it put them:
// PlaceSimulatorThreads moves each thread the simulator lists to the camera's processor at
// SCHED_RR, and CheckCameraThreads reads that back from the kernel and names any thread that is
// elsewhere or at another class, or that carries the camera's name without being listed.
// The check is driven with threads of the test's own, named as the camera's and listed through
// the simulator's listing entry points, and then with the simulator's own threads.
#include "StreamCase.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Threads that wait until the test ends, each under a name given from outside.
class ParkedThreads {
public:
    ParkedThreads() = default;
    ParkedThreads(const ParkedThreads&) = delete;
    ParkedThreads& operator=(const ParkedThreads&) = delete;
    ~ParkedThreads()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    // Answers the kernel's id of the new thread, which runs under `name` from then on.
    pid_t Start(const char* name)
    {
        std::promise<pid_t> started;
        std::future<pid_t> id = started.get_future();
        threads_.emplace_back([this, started = std::move(started)]() mutable {
            started.set_value(static_cast<pid_t>(syscall(SYS_gettid)));
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_; });
        });
        pthread_setname_np(threads_.back().native_handle(), name);
        return id.get();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// One camera whose threads are these, as the simulator's listing would answer.
std::vector<pid_t> g_listed;

int OneCamera()
{
    return 1;
}

int ListedThreads(int camera, int* ids, int capacity)
{
    if (camera != 0)
        return -1;
    for (size_t i = 0; i < g_listed.size() && i < size_t(capacity); ++i)
        ids[i] = g_listed[i];
    return int(g_listed.size());
}

Simulator ListingSimulator(int cpu)
{
    Simulator sim;
    sim.cameraCount = OneCamera;
    sim.threadIds = ListedThreads;
    sim.cpu = cpu;
    return sim;
}

std::vector<int> SetCpus(const cpu_set_t& set)
{
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    }
    return cpus;
}

// The processors this process may use (fewer than the machine's under taskset).
std::vector<int> ProcessCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return {};
    return SetCpus(set);
}

std::vector<int> ThreadCpus(pid_t tid)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(tid, sizeof set, &set) != 0)
        return {};
    return SetCpus(set);
}

int ThreadPolicy(pid_t tid)
{
    const int policy = sched_getscheduler(tid);
    return policy < 0 ? policy : policy & ~SCHED_RESET_ON_FORK;
}

// The real-time priority PlaceSimulatorThreads gives the camera's threads.
constexpr int kCameraPriority = 50;

// Puts a thread on `cpus` at `policy`. Answers 0 or the error number.
int Put(pid_t tid, const std::vector<int>& cpus, int policy)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus)
        CPU_SET(cpu, &set);
    sched_param param{};
    param.sched_priority = policy == SCHED_RR || policy == SCHED_FIFO ? kCameraPriority : 0;
    if (sched_setaffinity(tid, sizeof set, &set) != 0 || sched_setscheduler(tid, policy, &param) != 0)
        return errno;
    return 0;
}

// Answers why this process may not give a thread SCHED_RR, or nothing.
std::string RealtimeRefused()
{
    ParkedThreads probe;
    sched_param param{};
    param.sched_priority = kCameraPriority;
    if (sched_setscheduler(probe.Start("rr probe"), SCHED_RR, &param) == 0)
        return {};
    return "SCHED_RR at priority " + std::to_string(kCameraPriority) +
           " cannot be set here (it needs root or RLIMIT_RTPRIO): " + strerror(errno);
}

// The check's answer names `text` (a thread, a class).
testing::AssertionResult Names(const std::string& complaint, const std::string& text)
{
    if (complaint.find(text) != std::string::npos)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the complaint \"" << complaint << "\" does not name \"" << text << "\"";
}

// ---- CheckCameraThreads -------------------------------------------------------------------

// Where the odd one of three listed camera threads sits; the other two sit where the check
// expects them (the camera's processor, or the process's when none is asked, at SCHED_RR).
enum class Cpus { Camera, Another, CameraAndAnother, Process };

struct CheckRow {
    const char* name;
    bool cpuAsked;         // the camera has a processor of its own (sim.cpu >= 0)
    Cpus oddCpus;
    int oddPolicy;
    bool unlisted;         // a fourth thread named as the camera's that the simulator does not list
    bool complaint;        // the check must name a thread
    const char* policyName;  // the odd thread's class, which the complaint must give, or nullptr
};

void PrintTo(const CheckRow& row, std::ostream* out)
{
    *out << row.name;
}

class CameraThreadCheck : public testing::TestWithParam<CheckRow> {};

TEST_P(CameraThreadCheck, NamesTheThreadThatIsNotPlaced)
{
    const CheckRow& row = GetParam();
    const std::vector<int> process = ProcessCpus();
    ASSERT_FALSE(process.empty());
    const bool needsTwo = row.oddCpus == Cpus::Another || row.oddCpus == Cpus::CameraAndAnother;
    if (needsTwo && process.size() < 2)
        GTEST_SKIP() << "this process may use one processor only; the row needs two";
    const int camera = process.back();
    const int another = process.front();
    const std::vector<int> placed = row.cpuAsked ? std::vector<int>{camera} : process;
    std::vector<int> oddCpus;
    switch (row.oddCpus) {
    case Cpus::Camera: oddCpus = {camera}; break;
    case Cpus::Another: oddCpus = {another}; break;
    case Cpus::CameraAndAnother: oddCpus = {another, camera}; break;
    case Cpus::Process: oddCpus = process; break;
    }

    if (const std::string why = RealtimeRefused(); !why.empty())
        GTEST_SKIP() << why;
    ParkedThreads threads;
    const pid_t first = threads.Start("camsim a");
    const pid_t odd = threads.Start("camsim b");
    const pid_t last = threads.Start("camsim c");
    ASSERT_EQ(Put(first, placed, SCHED_RR), 0);
    ASSERT_EQ(Put(last, placed, SCHED_RR), 0);
    ASSERT_EQ(Put(odd, oddCpus, row.oddPolicy), 0);
    g_listed = {first, odd, last};
    const pid_t unlisted = row.unlisted ? threads.Start("camsim extra") : 0;

    StreamCaseResult result;
    const std::string complaint = CheckCameraThreads(ListingSimulator(row.cpuAsked ? camera : -1), result);

    EXPECT_EQ(result.cameraThreads, 3);
    if (!row.complaint) {
        EXPECT_EQ(complaint, "");
        EXPECT_EQ(result.cameraPlaced, 3);
        if (row.cpuAsked) {
            EXPECT_EQ(result.cameraCpus, std::to_string(camera));
        }
        return;
    }
    ASSERT_NE(complaint, "") << "the check took a misplaced thread for placed";
    if (row.unlisted) {
        EXPECT_TRUE(Names(complaint, "thread " + std::to_string(unlisted) + " (camsim extra)"));
        EXPECT_EQ(result.cameraPlaced, 3);
        return;
    }
    EXPECT_TRUE(Names(complaint, "camera thread " + std::to_string(odd) + " (camsim b)"));
    if (row.policyName != nullptr) {
        EXPECT_TRUE(Names(complaint, row.policyName));
    }
    EXPECT_EQ(result.cameraPlaced, 2);
}

const CheckRow kCheckRows[] = {
    {"AllPlaced", true, Cpus::Camera, SCHED_RR, false, false, nullptr},
    {"OneAtSchedOther", true, Cpus::Camera, SCHED_OTHER, false, true, "SCHED_OTHER"},
    {"OneAtSchedFifo", true, Cpus::Camera, SCHED_FIFO, false, true, "SCHED_FIFO"},
    {"OneOnAnotherProcessor", true, Cpus::Another, SCHED_RR, false, true, nullptr},
    {"OneOnTwoProcessors", true, Cpus::CameraAndAnother, SCHED_RR, false, true, nullptr},
    {"SimulatorThreadNotListed", true, Cpus::Camera, SCHED_RR, true, true, nullptr},
    // No processor asked: any processors will do, the class still counts.
    {"NoProcessorAskedAllPlaced", false, Cpus::Process, SCHED_RR, false, false, nullptr},
    {"NoProcessorAskedOneAtSchedOther", false, Cpus::Process, SCHED_OTHER, false, true, "SCHED_OTHER"},
};

INSTANTIATE_TEST_SUITE_P(Rows, CameraThreadCheck, testing::ValuesIn(kCheckRows),
                         [](const testing::TestParamInfo<CheckRow>& info) { return std::string(info.param.name); });

// ---- PlaceSimulatorThreads ----------------------------------------------------------------

// Threads that start at the process's processors and SCHED_OTHER end on the camera's processor
// alone (or where they were, when none is asked) at SCHED_RR, which the check then accepts.
TEST(PlaceSimulatorThreads, MovesEveryListedThreadAndTheCheckAcceptsIt)
{
    if (const std::string why = RealtimeRefused(); !why.empty())
        GTEST_SKIP() << why;
    const std::vector<int> process = ProcessCpus();
    ASSERT_FALSE(process.empty());
    for (const bool cpuAsked : {true, false}) {
        SCOPED_TRACE(cpuAsked ? "camera processor asked" : "no camera processor asked");
        ParkedThreads threads;
        g_listed = {threads.Start("camsim a"), threads.Start("camsim b"), threads.Start("camsim c")};
        for (pid_t tid : g_listed)
            ASSERT_EQ(Put(tid, process, SCHED_OTHER), 0);
        const Simulator sim = ListingSimulator(cpuAsked ? process.back() : -1);

        ASSERT_EQ(PlaceSimulatorThreads(sim), "");
        for (pid_t tid : g_listed) {
            EXPECT_EQ(ThreadCpus(tid), cpuAsked ? std::vector<int>{process.back()} : process) << "thread " << tid;
            EXPECT_EQ(ThreadPolicy(tid), SCHED_RR) << "thread " << tid;
        }
        StreamCaseResult result;
        EXPECT_EQ(CheckCameraThreads(sim, result), "");
        EXPECT_EQ(result.cameraPlaced, 3);
    }
}

// ---- The simulator's own threads ----------------------------------------------------------

// The bench's path as it runs: the simulator's listed threads placed, accepted by the check,
// and named by it once one of them drops to SCHED_OTHER.
TEST(SimulatorPlacement, PlacedCameraThreadsPassAndOneAtSchedOtherIsNamed)
{
    if (const std::string why = RealtimeRefused(); !why.empty())
        GTEST_SKIP() << why;
    Simulator sim;
    ASSERT_TRUE(sim.Load()) << "the simulated camera is not loaded: its folder must come first in LD_LIBRARY_PATH";
    const std::vector<int> process = ProcessCpus();
    ASSERT_FALSE(process.empty());
    sim.cpu = process.back();
    const std::vector<pid_t> listed = sim.CameraThreads();
    ASSERT_FALSE(listed.empty());

    ASSERT_EQ(PlaceSimulatorThreads(sim), "");
    StreamCaseResult result;
    EXPECT_EQ(CheckCameraThreads(sim, result), "");
    EXPECT_EQ(result.cameraThreads, int(listed.size()));
    EXPECT_EQ(result.cameraPlaced, int(listed.size()));
    EXPECT_EQ(result.cameraCpus, std::to_string(sim.cpu));

    ASSERT_EQ(Put(listed.back(), {sim.cpu}, SCHED_OTHER), 0);
    const std::string complaint = CheckCameraThreads(sim, result);
    EXPECT_TRUE(Names(complaint, "camera thread " + std::to_string(listed.back())));
    EXPECT_TRUE(Names(complaint, "SCHED_OTHER"));
    EXPECT_EQ(result.cameraPlaced, int(listed.size()) - 1);

    // The camera's threads end with it (unplugging joins them), so that tests run after this
    // one in the same process find no camera threads but their own.
    auto unplug = reinterpret_cast<int (*)(int)>(dlsym(RTLD_DEFAULT, "camsim_unplug"));
    ASSERT_NE(unplug, nullptr);
    for (int camera = 0; camera < sim.cameraCount(); ++camera)
        unplug(camera);
}

}  // namespace
