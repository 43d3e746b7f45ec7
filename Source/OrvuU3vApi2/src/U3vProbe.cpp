#include "U3vProbe.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <mutex>

// The jump target of the probe. Probes run one at a time (the signal action is process-wide),
// so one target serves every thread; it belongs to whichever thread holds the probe lock.
extern "C" U3V_EXPORT sigjmp_buf g_JumpBuffer;
sigjmp_buf g_JumpBuffer;

namespace {

std::mutex g_probeLock;
struct sigaction g_previousAction;
// Kernel id of the thread reading caller memory right now, 0 when none.
std::atomic<long> g_probingThread{0};

void ProbeFaultHandler(int, siginfo_t*, void*) {
    if (g_probingThread.load() == syscall(SYS_gettid)) {
        g_probingThread.store(0);
        siglongjmp(g_JumpBuffer, 1);
    }
    // A fault of another thread while our action is installed is not ours: put the
    // application's action back; the faulting instruction runs again and meets it.
    sigaction(SIGSEGV, &g_previousAction, nullptr);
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
    std::lock_guard<std::mutex> lock(g_probeLock);
    struct sigaction action {};
    action.sa_sigaction = ProbeFaultHandler;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGSEGV, &action, &g_previousAction) != 0) return U3V_API_STS_INTERNAL_ERROR;

    volatile bool faulted = false;
    if (sigsetjmp(g_JumpBuffer, 1) == 0) {
        g_probingThread.store(syscall(SYS_gettid));
        TouchRanges(ranges);
        g_probingThread.store(0);
    } else {
        faulted = true;
    }
    if (sigaction(SIGSEGV, &g_previousAction, nullptr) != 0) return U3V_API_STS_INTERNAL_ERROR;
    return faulted ? U3V_API_STS_MEMORY_NO_ACCESS : U3V_API_STS_SUCCESS;
}
