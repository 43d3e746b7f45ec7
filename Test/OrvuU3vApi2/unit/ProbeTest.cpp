// The guarded read of caller memory: unreadable memory gives 11, the process survives, and
// the application's own SIGSEGV action is in place again afterwards.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include "Emulator.h"
#include "U3vProbe.h"

namespace {

#ifdef ORVU_UNDER_SANITIZER
#define SKIP_UNDER_SANITIZER() GTEST_SKIP() << "feeds unreadable pointers on purpose"
#else
#define SKIP_UNDER_SANITIZER() (void)0
#endif

// A page that cannot be read.
struct NoAccessPage {
    NoAccessPage() {
        size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        page = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    ~NoAccessPage() { munmap(page, size); }
    void* page;
    size_t size;
};

// The application's own SIGSEGV action while it lives: it makes the faulting page readable
// (the faulting read then succeeds when it runs again) and counts the faults.
class PageFixingAction {
public:
    PageFixingAction() {
        faults = 0;
        struct sigaction action {};
        action.sa_sigaction = Handle;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        EXPECT_EQ(sigaction(SIGSEGV, &action, &saved_), 0);
    }
    ~PageFixingAction() { sigaction(SIGSEGV, &saved_, nullptr); }
    static void Handle(int, siginfo_t* info, void*) {
        const uintptr_t pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        void* page = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(info->si_addr) & ~(pageSize - 1));
        mprotect(page, pageSize, PROT_READ);
        ++faults;
    }
    static inline std::atomic<int> faults{0};

private:
    struct sigaction saved_ {};
};

TEST(Probe, ReadableMemoryPassesAndUnreadableGives11) {
    SKIP_UNDER_SANITIZER();
    NoAccessPage bad;
    uint64_t good = 0;
    EXPECT_EQ(U3vProbeRead({{&good, sizeof good}}), U3V_API_STS_SUCCESS);
    EXPECT_EQ(U3vProbeRead({{bad.page, 8}}), U3V_API_STS_MEMORY_NO_ACCESS);
    EXPECT_EQ(U3vProbeRead({{&good, sizeof good}, {bad.page, 1}}), U3V_API_STS_MEMORY_NO_ACCESS);
    // NULL ranges are skipped.
    std::vector<uint8_t> buffer(16);
    EXPECT_EQ(U3vProbeRead({{nullptr, 96}, {buffer.data(), buffer.size()}}), U3V_API_STS_SUCCESS);
    // A range running from readable into unreadable memory fails too.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    uint8_t* pair = static_cast<uint8_t*>(mmap(nullptr, 2 * page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pair, MAP_FAILED);
    ASSERT_EQ(mprotect(pair + page, page, PROT_NONE), 0);
    EXPECT_EQ(U3vProbeRead({{pair + page - 8, 8}}), U3V_API_STS_SUCCESS);
    EXPECT_EQ(U3vProbeRead({{pair + page - 8, 16}}), U3V_API_STS_MEMORY_NO_ACCESS);
    munmap(pair, 2 * page);
}

// A fault jumps out of the handler, where SIGSEGV is blocked: the thread's signal mask must be
// the one it had before the probe, or its next fault would end the process and the signals it
// blocks itself would be let through.
TEST(Probe, SignalMaskIsAsBeforeAfterAFault) {
    SKIP_UNDER_SANITIZER();
    NoAccessPage bad;
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr1, &before), 0);
    EXPECT_EQ(U3vProbeRead({{bad.page, 4}}), U3V_API_STS_MEMORY_NO_ACCESS);
    sigset_t now;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &now), 0);
    EXPECT_EQ(sigismember(&now, SIGSEGV), 0);
    EXPECT_EQ(sigismember(&now, SIGUSR1), 1);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TEST(Probe, ApplicationActionIsRestored) {
    SKIP_UNDER_SANITIZER();
    PageFixingAction application;
    NoAccessPage bad;
    EXPECT_EQ(U3vProbeRead({{bad.page, 4}}), U3V_API_STS_MEMORY_NO_ACCESS);
    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGSEGV, nullptr, &now), 0);
    EXPECT_EQ(now.sa_sigaction, &PageFixingAction::Handle);
    EXPECT_EQ(application.faults.load(), 0);
}

TEST(Probe, ThreadsProbingAtOnceGetTheirOwnAnswers) {
    SKIP_UNDER_SANITIZER();
    NoAccessPage bad;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            uint32_t good = 0;
            for (int i = 0; i < 2000; ++i) {
                const bool readBad = ((i + t) % 2) == 0;
                const U3V_API_STATUS s = readBad ? U3vProbeRead({{bad.page, 4}}) : U3vProbeRead({{&good, 4}});
                if (s != (readBad ? U3V_API_STS_MEMORY_NO_ACCESS : U3V_API_STS_SUCCESS)) ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

// While one thread probes unreadable memory, another thread's own faults keep reaching the
// application's action, and the probing thread keeps getting 11 (the application's handler
// here makes a faulting page readable, so a probe fault handed to it would come back as 0).
TEST(Probe, FaultOfAThreadThatIsNotProbingGoesToTheApplication) {
    SKIP_UNDER_SANITIZER();
    SKIP_IF_HANDLER_RETURN_IS_EMULATED();
    PageFixingAction application;

    NoAccessPage probed;
    NoAccessPage touched;
    std::atomic<bool> stop{false};
    std::atomic<int> wrongProbes{0};
    std::thread prober([&] {
        while (!stop)
            if (U3vProbeRead({{probed.page, 4}}) != U3V_API_STS_MEMORY_NO_ACCESS) ++wrongProbes;
    });
    constexpr int kFaults = 2000;
    for (int i = 0; i < kFaults; ++i) {
        ASSERT_EQ(mprotect(touched.page, touched.size, PROT_NONE), 0);
        (void)*static_cast<volatile const uint8_t*>(touched.page);
    }
    stop = true;
    prober.join();
    EXPECT_EQ(application.faults.load(), kFaults);
    EXPECT_EQ(wrongProbes.load(), 0);
    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGSEGV, nullptr, &now), 0);
    EXPECT_EQ(now.sa_sigaction, &PageFixingAction::Handle);
}

// Without an application action, a real fault of a thread that is not probing still ends the
// process with SIGSEGV while other threads probe (it must neither hang nor be swallowed).
TEST(ProbeDeathTest, FaultWithoutApplicationActionStillKillsTheProcess) {
    SKIP_UNDER_SANITIZER();
    USE_FRESH_PROCESS_DEATH_TESTS();
    EXPECT_EXIT(
        {
            signal(SIGSEGV, SIG_DFL);
            std::vector<std::thread> probers;
            for (int t = 0; t < 4; ++t) {
                probers.emplace_back([] {
                    uint32_t good = 0;
                    for (;;) U3vProbeRead({{&good, 4}});
                });
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            NoAccessPage touched;
            (void)*static_cast<volatile const uint8_t*>(touched.page);
            _exit(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
}

// Another guard of the process saved our action while a probe ran and put it back after the
// probe had ended, so ours stays in place with no probe running. The next probe must not take
// it for the application's, or a later fault of a thread that is not probing would go round
// in our own handler.
TEST(Probe, OwnActionPutBackByAnotherGuardStillPassesFaultsToTheApplication) {
    SKIP_UNDER_SANITIZER();
    PageFixingAction application;

    // Catch the library's action while another thread probes.
    std::atomic<bool> stop{false};
    std::thread prober([&] {
        uint32_t good = 0;
        while (!stop) U3vProbeRead({{&good, 4}});
    });
    struct sigaction ours {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(sigaction(SIGSEGV, nullptr, &ours), 0);
        if (ours.sa_sigaction != &PageFixingAction::Handle) break;
    }
    stop = true;
    prober.join();
    ASSERT_NE(ours.sa_sigaction, &PageFixingAction::Handle) << "never saw the library's action";
    ASSERT_EQ(sigaction(SIGSEGV, &ours, nullptr), 0);  // the other guard puts it back

    NoAccessPage probed;
    EXPECT_EQ(U3vProbeRead({{probed.page, 4}}), U3V_API_STS_MEMORY_NO_ACCESS);
    NoAccessPage touched;
    (void)*static_cast<volatile const uint8_t*>(touched.page);
    EXPECT_EQ(application.faults.load(), 1);
}

}  // namespace
