#include "U3vProbe.h"

#include <sched.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <mutex>

// The jump target of the probe, one per thread. Exported under its historical name; a
// dlsym of it answers the calling thread's copy. (In a -fPIC library thread-local storage
// uses the dynamic model, so the library still loads with dlopen.)
extern "C" U3V_EXPORT thread_local sigjmp_buf g_JumpBuffer;
thread_local sigjmp_buf g_JumpBuffer;

namespace {

// Threads reading caller memory right now, by kernel thread id (0 = free place). The fault
// handler looks here rather than at thread-local data: the first touch of a dlopened
// library's thread-local data may allocate, which a handler running on an arbitrary
// faulting thread must not do.
constexpr size_t kMaxProbingThreads = 64;
std::atomic<pid_t> g_probingThreads[kMaxProbingThreads];

// The library's action is installed while g_activeProbes > 0; g_previousAction is the
// action found when the first of them installed it.
std::mutex g_actionLock;
int g_activeProbes = 0;
struct sigaction g_previousAction;

pid_t OwnThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Runs the action that was in place before ours, as the kernel would have.
void PassToPreviousAction(int sig, siginfo_t* info, void* context) {
    const struct sigaction previous = g_previousAction;
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        if (previous.sa_sigaction != nullptr) previous.sa_sigaction(sig, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(sig);
        return;
    }
    // An ignored SIGSEGV that was sent (not a fault) stays ignored. A real fault cannot be
    // ignored: the process ends of it as it would have without us.
    if (previous.sa_handler == SIG_IGN && info != nullptr && info->si_code <= 0) return;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
    raise(sig);  // pending until this handler returns, then fatal
}

void ProbeFaultHandler(int sig, siginfo_t* info, void* context) {
    const pid_t self = OwnThreadId();
    for (std::atomic<pid_t>& place : g_probingThreads) {
        if (place.load() == self) {
            place.store(0);
            siglongjmp(g_JumpBuffer, 1);
        }
    }
    PassToPreviousAction(sig, info, context);
}

bool IsOurs(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == ProbeFaultHandler;
}

bool InstallAction() {
    std::lock_guard<std::mutex> lock(g_actionLock);
    if (g_activeProbes == 0) {
        struct sigaction action {};
        action.sa_sigaction = ProbeFaultHandler;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        // The action to pass other threads' faults on to is known before ours goes in: a fault
        // right after the install must never find it still unset.
        struct sigaction found {};
        if (sigaction(SIGSEGV, nullptr, &found) != 0) return false;
        if (!IsOurs(found)) g_previousAction = found;
        if (sigaction(SIGSEGV, &action, &found) != 0) return false;
        // Ours can still be in place when another guard that saved it put it back after our
        // last restore; the action to pass faults on to is then still the one we kept.
        if (!IsOurs(found)) g_previousAction = found;
    }
    ++g_activeProbes;
    return true;
}

bool RestoreAction() {
    std::lock_guard<std::mutex> lock(g_actionLock);
    if (--g_activeProbes > 0) return true;
    struct sigaction current {};
    if (sigaction(SIGSEGV, nullptr, &current) != 0) return false;
    // An action the application installed meanwhile is its own newer choice: keep it.
    if (!IsOurs(current)) return true;
    return sigaction(SIGSEGV, &g_previousAction, nullptr) == 0;
}

// Marks the calling thread as probing; waits for a free place in the (rare) case that
// more threads than places probe at once.
std::atomic<pid_t>* EnterProbing(pid_t self) {
    for (;;) {
        for (std::atomic<pid_t>& place : g_probingThreads) {
            pid_t free = 0;
            if (place.compare_exchange_strong(free, self)) return &place;
        }
        sched_yield();
    }
}

// Reads every byte through a volatile pointer so that the compiler keeps the loads.
void TouchRanges(std::initializer_list<U3vProbeRange> ranges) {
    for (const U3vProbeRange& r : ranges) {
        if (r.address == nullptr) continue;
        const volatile unsigned char* p = static_cast<const volatile unsigned char*>(r.address);
        unsigned char sink = 0;
        for (size_t i = 0; i < r.length; ++i) sink ^= p[i];
        (void)sink;
    }
}

}  // namespace

U3V_API_STATUS U3vProbeRead(std::initializer_list<U3vProbeRange> ranges) {
    if (!InstallAction()) return U3V_API_STS_INTERNAL_ERROR;
    const pid_t self = OwnThreadId();
    volatile bool faulted = false;
    if (sigsetjmp(g_JumpBuffer, 1) == 0) {
        std::atomic<pid_t>* place = EnterProbing(self);
        // The handler must see the mark before the first read can fault.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        TouchRanges(ranges);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        place->store(0);
    } else {
        faulted = true;  // the handler has freed the place
    }
    if (!RestoreAction()) return U3V_API_STS_INTERNAL_ERROR;
    return faulted ? U3V_API_STS_MEMORY_NO_ACCESS : U3V_API_STS_SUCCESS;
}
