#include "U3vProbe.h"

#include <pthread.h>
#include <sched.h>
#include <ucontext.h>

#include <atomic>
#include <csignal>
#include <mutex>

// The jump target of the probe, one per thread. Exported under its historical name; a
// dlsym of it answers the calling thread's copy. (In a -fPIC library thread-local storage
// uses the dynamic model, so the library still loads with dlopen.)
extern "C" U3V_EXPORT thread_local sigjmp_buf g_JumpBuffer;
thread_local sigjmp_buf g_JumpBuffer;

namespace {

// Threads reading caller memory right now, by pthread_self (0 = free place). The fault
// handler looks here rather than at thread-local data: the first touch of a dlopened
// library's thread-local data may allocate, which a handler running on an arbitrary
// faulting thread must not do. pthread_self needs no system call, unlike the kernel id.
constexpr size_t kMaxProbingThreads = 64;
std::atomic<pthread_t> g_probingThreads[kMaxProbingThreads];

// The library's action is installed while g_activeProbes > 0; g_previousAction is the
// action found when the first of them installed it.
std::mutex g_actionLock;
int g_activeProbes = 0;
struct sigaction g_previousAction;
// Set from just before our action goes in until g_previousAction holds the action it
// replaced: a fault of another thread in between waits for it rather than take a stale one.
// The installing thread is named so that a fault of its own never waits for itself.
std::atomic<bool> g_installing{false};
std::atomic<pthread_t> g_installer{0};

// Runs the action that was in place before ours, as the kernel would have.
void PassToPreviousAction(int sig, siginfo_t* info, void* context) {
    while (g_installing.load() && !pthread_equal(g_installer.load(), pthread_self())) sched_yield();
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
    const pthread_t self = pthread_self();
    for (std::atomic<pthread_t>& place : g_probingThreads) {
        if (pthread_equal(place.load(), self)) {
            place.store(0);
            // The jump target does not save the signal mask (that costs a system call per
            // probe); the mask the fault interrupted is put back here instead, which also
            // unblocks SIGSEGV again.
            if (context != nullptr) {
                pthread_sigmask(SIG_SETMASK, &static_cast<ucontext_t*>(context)->uc_sigmask, nullptr);
            } else {
                sigset_t segv;
                sigemptyset(&segv);
                sigaddset(&segv, SIGSEGV);
                pthread_sigmask(SIG_UNBLOCK, &segv, nullptr);
            }
            siglongjmp(g_JumpBuffer, 1);
        }
    }
    PassToPreviousAction(sig, info, context);
}

bool IsOurs(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == ProbeFaultHandler;
}

// One system call: ours goes in and the action it replaces comes out.
bool InstallAction() {
    std::lock_guard<std::mutex> lock(g_actionLock);
    if (g_activeProbes == 0) {
        struct sigaction action {};
        action.sa_sigaction = ProbeFaultHandler;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        g_installer.store(pthread_self());
        g_installing.store(true);
        struct sigaction found {};
        const bool installed = sigaction(SIGSEGV, &action, &found) == 0;
        // Ours can still be in place when another guard that saved it put it back after our
        // last restore; the action to pass faults on to is then still the one we kept.
        if (installed && !IsOurs(found)) g_previousAction = found;
        g_installing.store(false);
        if (!installed) return false;
    }
    ++g_activeProbes;
    return true;
}

// One system call as a rule: the previous action goes back in and the one it replaces comes
// out. Only when that was not ours (the application installed its own meanwhile, its newer
// choice) is the application's put back with a second.
bool RestoreAction() {
    std::lock_guard<std::mutex> lock(g_actionLock);
    if (--g_activeProbes > 0) return true;
    struct sigaction replaced {};
    if (sigaction(SIGSEGV, &g_previousAction, &replaced) != 0) return false;
    if (IsOurs(replaced)) return true;
    return sigaction(SIGSEGV, &replaced, nullptr) == 0;
}

// Marks the calling thread as probing; waits for a free place in the (rare) case that
// more threads than places probe at once.
std::atomic<pthread_t>* EnterProbing(pthread_t self) {
    for (;;) {
        for (std::atomic<pthread_t>& place : g_probingThreads) {
            pthread_t free = 0;
            if (place.compare_exchange_strong(free, self)) return &place;
        }
        sched_yield();
    }
}

void TouchRanges(const void* context) {
    for (const U3vProbeRange& r : *static_cast<const std::initializer_list<U3vProbeRange>*>(context))
        U3vProbeTouch(r.address, r.length);
}

}  // namespace

void U3vProbeTouch(const volatile void* address, size_t length) {
    if (address == nullptr) return;
    // Every byte through a volatile pointer, so that the compiler keeps the loads.
    const volatile unsigned char* p = static_cast<const volatile unsigned char*>(address);
    unsigned char sink = 0;
    for (size_t i = 0; i < length; ++i) sink ^= p[i];
    (void)sink;
}

U3V_API_STATUS U3vProbeRun(U3vProbeReader reader, const void* context) {
    if (!InstallAction()) return U3V_API_STS_INTERNAL_ERROR;
    const pthread_t self = pthread_self();
    volatile bool faulted = false;
    if (sigsetjmp(g_JumpBuffer, 0) == 0) {
        std::atomic<pthread_t>* place = EnterProbing(self);
        // The handler must see the mark before the first read can fault.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        reader(context);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        place->store(0);
    } else {
        faulted = true;  // the handler has freed the place and put the signal mask back
    }
    if (!RestoreAction()) return U3V_API_STS_INTERNAL_ERROR;
    return faulted ? U3V_API_STS_MEMORY_NO_ACCESS : U3V_API_STS_SUCCESS;
}

U3V_API_STATUS U3vProbeRead(std::initializer_list<U3vProbeRange> ranges) { return U3vProbeRun(TouchRanges, &ranges); }
