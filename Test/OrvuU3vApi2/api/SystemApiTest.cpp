// Initialise and terminate, the answers before initialisation, the library information,
// signal wrappers, unreadable caller pointers and the export list.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "TransportFixture.h"

namespace {

using SystemApi = TransportTest;

// Each entry point in the table is called before any initialise, with arguments that would
// otherwise pass the parameter checks, and must answer NOT_INITIALIZED; the calls after the loop
// are the ones that answer something else when uninitialised.
TEST_F(SystemApi, BeforeInitialiseEveryOperationAnswersNotInitialised) {
    uint64_t size = 0;
    uint32_t num = 0;
    U3V_HANDLE h = 0;
    U3V_TIMEOUT_INFO timeouts{};
    U3V_PARENT_ADP_INFO adp{};
    U3V_DEVICE_INFO info{};
    _U3V_SIG_HANDLE sig;
    _U3V_STRM_BUF_INFO sbi{1, 1024, 0, 0, 0};
    uint8_t payload[16];
    // The payload points at a real buffer, so a pointer check cannot be what produces the answer.
    _U3V_STRM_REQ sreq{0, nullptr, payload, nullptr, 0};
    _U3V_STRM_REQ* psreq = nullptr;
    _U3V_EVT_REQ ereq{};
    _U3V_EVT_REQ* pereq = nullptr;
    uint32_t word = 0;
    uint64_t lost = 0;
    // The std::function members let each lambda capture the locals above by reference, so a single
    // table holds calls with different signatures.
    const struct {
        const char* name;
        std::function<U3V_API_STATUS()> call;
    } calls[] = {
        {"U3vSysGetInformation", [&] { return U3vSysGetInformation(2, &size, nullptr); }},
        {"U3vSysGetNumOfDevices", [&] { return U3vSysGetNumOfDevices(&num); }},
        {"U3vDevOpen", [&] { return U3vDevOpen(1, nullptr, &h); }},
        {"U3vDevClose", [&] { return U3vDevClose(1); }},
        {"U3vDevGetTimeout", [&] { return U3vDevGetTimeout(1, &timeouts); }},
        {"U3vDevSetTimeout", [&] { return U3vDevSetTimeout(1, &timeouts); }},
        {"U3vDevAbortPipe", [&] { return U3vDevAbortPipe(1, 0); }},
        {"U3vDevResetPipe", [&] { return U3vDevResetPipe(1, 0); }},
        {"U3vDevReadMem", [&] { return U3vDevReadMem(1, 0, 1, true, nullptr, &word); }},
        {"U3vDevWriteMem", [&] { return U3vDevWriteMem(1, 0, 1, &word, true, nullptr, nullptr); }},
        {"DciRequestCore", [&] { return DciRequestCore(1, 0x0800, 0, 1, &word, true, nullptr, nullptr); }},
        {"U3vDevReset", [&] { return U3vDevReset(1); }},
        {"U3vDevGetParentAdpInfo", [&] { return U3vDevGetParentAdpInfo(0, 1, &adp); }},
        {"U3vDevGetInformation", [&] { return U3vDevGetInformation(0, 1, 1, &size, nullptr); }},
        {"U3vDevGetDeviceInfo", [&] { return U3vDevGetDeviceInfo(1, &info); }},
        {"U3vStrmOpen", [&] { return U3vStrmOpen(1, &sig, &sbi, &h); }},
        {"U3vStrmClose", [&] { return U3vStrmClose(1); }},
        {"U3vStrmPutRequest", [&] { return U3vStrmPutRequest(1, &sreq); }},
        {"U3vStrmGetRequest", [&] { return U3vStrmGetRequest(1, &psreq); }},
        {"U3vStrmFlushRequest", [&] { return U3vStrmFlushRequest(1); }},
        {"U3vStrmGetLostCount", [&] { return U3vStrmGetLostCount(1, &lost); }},
        {"U3vEvtOpen", [&] { return U3vEvtOpen(1, &sig, 64, &h); }},
        {"U3vEvtClose", [&] { return U3vEvtClose(1); }},
        {"U3vEvtPutRequest", [&] { return U3vEvtPutRequest(1, &ereq); }},
        {"U3vEvtGetRequest", [&] { return U3vEvtGetRequest(1, &pereq); }},
        {"U3vEvtFlushRequest", [&] { return U3vEvtFlushRequest(1); }},
    };
    // Streaming the name into the expectation makes a failure report which entry point gave the
    // wrong answer.
    for (const auto& c : calls) EXPECT_EQ(c.call(), U3V_API_STS_NOT_INITIALIZED) << c.name;

    // Uninitialised, this call answers with an index error rather than NOT_INITIALIZED.
    EXPECT_EQ(U3vGetDeviceInfo(1, &info), U3V_API_STS_INVALID_DEVICE_INDEX);
    // A count of 0 is rejected as a parameter error even though the library is not initialised, so
    // this check comes before the initialisation check.
    EXPECT_EQ(U3vDevReadMem(1, 0, 0, true, nullptr, &word), U3V_API_STS_INVALID_PARAMETER);
    // Terminate without a prior initialise still succeeds.
    EXPECT_EQ(U3vSysTerminate(), U3V_API_STS_SUCCESS);
    // The signal wrappers work without initialise; waiting 0 on a signal that was never set times
    // out at once.
    EXPECT_EQ(U3vSysCreateSignal(&sig), U3V_API_STS_SUCCESS);
    EXPECT_EQ(U3vSysWaitForSignal(&sig, 0), U3V_API_STS_TIMEOUT);
    EXPECT_EQ(U3vSysCloseSignal(&sig), U3V_API_STS_SUCCESS);
}

TEST_F(SystemApi, InitialiseTwiceAnswersAlreadyInitialisedAndTerminateAlwaysSucceeds) {
    // LibraryVariable reaches the library's exported variables; the assertion below stops the test
    // if any of them is not found.
    uint8_t* const initialised = LibraryVariable<uint8_t>("g_bInitFlg");
    void** const discoveryObject = LibraryVariable<void*>("g_pDiscovery");
    void** const timerPool = LibraryVariable<void*>("g_pTimerCtrl");
    ASSERT_TRUE(initialised && discoveryObject && timerPool);
    ASSERT_EQ(U3vSysInitialize(), U3V_API_STS_SUCCESS);
    EXPECT_EQ(*initialised, 1);
    EXPECT_NE(*discoveryObject, nullptr);
    EXPECT_NE(*timerPool, nullptr);
    // The pointer is kept so the test can prove that the second initialise leaves the discovery
    // object in place instead of replacing it.
    void* const discovery = *discoveryObject;
    EXPECT_EQ(U3vSysInitialize(), U3V_API_STS_ALREADY_INITIALIZED);
    EXPECT_EQ(*discoveryObject, discovery);
    EXPECT_EQ(U3vSysTerminate(), U3V_API_STS_SUCCESS);
    EXPECT_EQ(*initialised, 0);
    EXPECT_EQ(*discoveryObject, nullptr);
    EXPECT_EQ(*timerPool, nullptr);
    // A second terminate, with nothing left to tear down, also succeeds.
    EXPECT_EQ(U3vSysTerminate(), U3V_API_STS_SUCCESS);
    // And once more round, as an application restarting its camera code would.
    EXPECT_EQ(U3vSysInitialize(), U3V_API_STS_SUCCESS);
}

// On a loaded computer a thread that was just created may wait seconds before it runs. The
// library's own threads ask for their real-time priority first thing, so holding that call
// holds their start: the one that asks for `priority` first is held `ms`.
std::atomic<int> g_heldPriority{-1};
// The hold in milliseconds; g_heldPriority of -1 means no call is being held.
std::atomic<int> g_holdMs{0};

}  // namespace

// Defined with default visibility in the test executable, this definition comes before the thread
// library's in symbol lookup, so the transport library's calls reach it first.
extern "C" __attribute__((visibility("default"))) int pthread_setschedparam(pthread_t thread, int policy,
                                                                     const sched_param* param) {
    using Real = int (*)(pthread_t, int, const sched_param*);
    // RTLD_NEXT finds the next definition after this one, the real function. The static local
    // means the lookup runs only once.
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "pthread_setschedparam"));
    // expected holds the priority being asked for; a null param gives -2, which differs from every
    // value the tests store.
    int expected = param != nullptr ? param->sched_priority : -2;
    // The exchange succeeds only while g_heldPriority equals the asked priority and sets it to -1
    // in the same step, so only the first matching call sleeps and later ones pass straight
    // through.
    if (g_heldPriority.compare_exchange_strong(expected, -1))
        std::this_thread::sleep_for(std::chrono::milliseconds(g_holdMs.load()));
    // Every call, held or not, is forwarded unchanged to the real function.
    return real(thread, policy, param);
}

namespace {

// Each case delays one library thread's start by 3.5 s; initialise must still succeed and leave a
// usable library.
TEST_F(SystemApi, InitialiseWaitsForItsOwnThreadsHoweverLateTheyStart) {
    const struct {
        const char* thread;
        int priority;
    } cases[] = {{"timer", 1}, {"event pump", 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.thread);
        g_holdMs = 3500;  // beyond any limit the library once had
        g_heldPriority = c.priority;
        EXPECT_EQ(U3vSysInitialize(), U3V_API_STS_SUCCESS);
        // A value of -1 after initialise shows that the hook consumed the held priority, so the
        // thread at that priority really was delayed.
        EXPECT_EQ(g_heldPriority.load(), -1);  // it was held
        uint32_t count = 0;
        // Device counting works after the late start, so initialise did not return with its thread
        // unready.
        EXPECT_EQ(U3vSysGetNumOfDevices(&count), U3V_API_STS_SUCCESS);
        EXPECT_EQ(U3vSysTerminate(), U3V_API_STS_SUCCESS);
        // Reset so that no later call, in this or another test, is held.
        g_heldPriority = -1;
    }
}

TEST_F(SystemApi, LibraryInformationTexts) {
    ASSERT_EQ(U3vSysInitialize(), U3V_API_STS_SUCCESS);
    char buf[32];
    // "1.0.1" needs 6 bytes with its terminator, so 5 is one byte short.
    uint64_t size = 5;
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(U3vSysGetInformation(2, &size, buf), U3V_API_STS_BUFFER_TOO_SMALL);
    // A refused call writes nothing into the buffer.
    EXPECT_EQ(buf[0], 'x');
    size = 6;
    EXPECT_EQ(U3vSysGetInformation(2, &size, buf), U3V_API_STS_SUCCESS);
    EXPECT_STREQ(buf, "1.0.1");
    // On success size is set to the bytes written, terminator included.
    EXPECT_EQ(size, 6u);
    size = 0;
    // A null buffer with size 0 is a length query that reports the same 6 bytes.
    EXPECT_EQ(U3vSysGetInformation(2, &size, nullptr), U3V_API_STS_SUCCESS);
    EXPECT_EQ(size, 6u);

    size = 0;
    ASSERT_EQ(U3vSysGetInformation(1, &size, nullptr), U3V_API_STS_SUCCESS);
    ASSERT_GT(size, 6u);
    const uint64_t versionLength = size;
    // One byte short of the reported length must be refused.
    size = versionLength - 1;
    EXPECT_EQ(U3vSysGetInformation(1, &size, buf), U3V_API_STS_BUFFER_TOO_SMALL);
    memset(buf, 0, sizeof buf);
    size = sizeof buf;
    EXPECT_EQ(U3vSysGetInformation(1, &size, buf), U3V_API_STS_SUCCESS);
    // size comes back as the text's length, not the 32-byte capacity that was passed in.
    EXPECT_EQ(size, versionLength);
    int parts[4];
    // Information 1 must parse as four dot-separated integers.
    EXPECT_EQ(sscanf(buf, "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]), 4) << buf;

    EXPECT_EQ(U3vSysGetInformation(3, &size, buf), U3V_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(U3vSysGetInformation(2, nullptr, buf), U3V_API_STS_INVALID_PARAMETER);
}

TEST_F(SystemApi, SignalWrappersRejectNullAndKeepSetsPending) {
    EXPECT_EQ(U3vSysCreateSignal(nullptr), U3V_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(U3vSysCloseSignal(nullptr), U3V_API_STS_INVALID_PARAMETER);
    _U3V_SIG_HANDLE sig;
    ASSERT_EQ(U3vSysCreateSignal(&sig), U3V_API_STS_SUCCESS);
    // Two sets are followed by one successful wait and then a timeout, so sets do not accumulate:
    // the signal is a flag, not a counter.
    orvu::SignalSet(&sig);
    orvu::SignalSet(&sig);
    EXPECT_EQ(U3vSysWaitForSignal(&sig, 0), U3V_API_STS_SUCCESS);
    EXPECT_EQ(U3vSysWaitForSignal(&sig, 0), U3V_API_STS_TIMEOUT);
    orvu::SignalSet(&sig);
    // The signal is already set, so this wait returns at once with success.
    EXPECT_EQ(U3vSysWaitForSignalInternal(&sig, -1), U3V_API_STS_SUCCESS);
    EXPECT_EQ(U3vSysCloseSignal(&sig), U3V_API_STS_SUCCESS);
}

TEST_F(SystemApi, UnreadableOutPointerAnswersNoAccessAndTheProcessSurvives) {
    SKIP_UNDER_SANITIZER();
    REQUIRE_SIMULATOR();
    const U3V_HANDLE hDev = InitAndOpen();
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // A PROT_NONE page faults on any read or write; each call below is given it where it expects a
    // caller pointer.
    void* bad = mmap(nullptr, page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(bad, MAP_FAILED);
    EXPECT_EQ(U3vDevGetTimeout(hDev, static_cast<U3V_TIMEOUT_INFO*>(bad)), U3V_API_STS_MEMORY_NO_ACCESS);
    EXPECT_EQ(U3vSysGetInformation(2, static_cast<uint64_t*>(bad), nullptr), U3V_API_STS_MEMORY_NO_ACCESS);
    U3V_HANDLE h = 0;
    EXPECT_EQ(U3vDevOpen(1, static_cast<_U3V_SIG_HANDLE*>(bad), &h), U3V_API_STS_MEMORY_NO_ACCESS);
    uint8_t leader[52];
    // Only the payload pointer is unreadable; the leader is a valid buffer.
    _U3V_STRM_REQ req{0, leader, bad, nullptr, 0};
    _U3V_SIG_HANDLE sig;
    U3vSysCreateSignal(&sig);
    _U3V_STRM_BUF_INFO sbi{1, 4096, 0, 0, 0};
    U3V_HANDLE hStrm = 0;
    ASSERT_EQ(U3vStrmOpen(hDev, &sig, &sbi, &hStrm), U3V_API_STS_SUCCESS);
    EXPECT_EQ(U3vStrmPutRequest(hStrm, &req), U3V_API_STS_MEMORY_NO_ACCESS);
    // A null payload answers INVALID_PARAMETER, which tells it apart from an unreadable one.
    req.pPayload = nullptr;
    EXPECT_EQ(U3vStrmPutRequest(hStrm, &req), U3V_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(U3vStrmClose(hStrm), U3V_API_STS_SUCCESS);
    // The library still works.
    U3V_TIMEOUT_INFO timeouts{};
    EXPECT_EQ(U3vDevGetTimeout(hDev, &timeouts), U3V_API_STS_SUCCESS);
    // The device's timeouts still read 100, 1000 and 0, so the refused calls wrote nothing through
    // to the device.
    EXPECT_EQ(timeouts.ControlTimeout, 100u);
    EXPECT_EQ(timeouts.StreamTimeout, 1000u);
    EXPECT_EQ(timeouts.EventTimeout, 0u);
    munmap(bad, page);
    U3vSysCloseSignal(&sig);
}

TEST_F(SystemApi, HandleZeroAndUnknownHandlesNeverValidate) {
    ASSERT_EQ(U3vSysInitialize(), U3V_API_STS_SUCCESS);
    U3V_TIMEOUT_INFO timeouts{};
    EXPECT_EQ(U3vDevGetTimeout(0, &timeouts), U3V_API_STS_INVALID_DEVICE_HANDLE);
    // Closing handle 0 is treated as a parameter error, whereas the other calls with handle 0
    // answer as an invalid handle; 0x1234 is a value no open returns.
    EXPECT_EQ(U3vDevClose(0), U3V_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(U3vDevClose(0x1234), U3V_API_STS_INVALID_DEVICE_HANDLE);
    EXPECT_EQ(U3vStrmClose(0), U3V_API_STS_INVALID_STREAM_HANDLE);
    EXPECT_EQ(U3vStrmFlushRequest(0x1234), U3V_API_STS_INVALID_STREAM_HANDLE);
    EXPECT_EQ(U3vEvtClose(0x1234), U3V_API_STS_INVALID_EVENT_HANDLE);
    _U3V_EVT_REQ* pereq = nullptr;
    EXPECT_EQ(U3vEvtGetRequest(0, &pereq), U3V_API_STS_INVALID_EVENT_HANDLE);
    uint32_t word = 0;
    EXPECT_EQ(U3vDevReadMem(0, 0, 1, true, nullptr, &word), U3V_API_STS_INVALID_DEVICE_HANDLE);
    EXPECT_EQ(U3vDevReadMem(0x1234, 0, 1, true, nullptr, &word), U3V_API_STS_INVALID_DEVICE_HANDLE);
}

// The library exports exactly its entry points and its five variables.
TEST(ExportList, ExactlyTheEntryPointsAndVariables) {
    // Every name the library must export, both functions and variables. Any extra or missing
    // symbol fails the comparison.
    const std::set<std::string> expected = {
        "U3vSysInitialize", "U3vSysTerminate", "U3vSysGetInformation", "U3vSysGetNumOfDevices",
        "U3vSysCreateSignal", "U3vSysCloseSignal", "U3vSysWaitForSignal", "U3vSysWaitForSignalInternal",
        "U3vDevOpen", "U3vDevClose", "U3vDevGetTimeout", "U3vDevSetTimeout", "U3vDevAbortPipe",
        "U3vDevResetPipe", "U3vDevReadMem", "U3vDevWriteMem", "DciRequestCore", "U3vDevReset",
        "U3vDevGetParentAdpInfo", "U3vDevGetInformation", "U3vGetDeviceInfo", "U3vDevGetDeviceInfo",
        "U3vStrmOpen", "U3vStrmClose", "U3vStrmPutRequest", "U3vStrmGetRequest", "U3vStrmFlushRequest",
        "U3vStrmGetLostCount", "U3vEvtOpen", "U3vEvtClose", "U3vEvtPutRequest", "U3vEvtGetRequest",
        "U3vEvtFlushRequest", "U3vLogInitializeMem", "U3vLogInitializeFile", "U3vLogTerminate", "U3vLogWrite",
        "U3vLogMemFlush", "U3vLogOutMemToFile",
        "g_bInitFlg", "g_pTimerCtrl", "g_pDiscovery", "g_JumpBuffer", "g_bU3vLogInit",
    };
    // nm -D --defined-only lists the dynamic symbols the library defines, leaving out the ones it
    // imports; the path is quoted so spaces survive the shell.
    const std::string command = std::string("nm -D --defined-only '") + ORVU_TRANSPORT_LIBRARY + "'";
    FILE* nm = popen(command.c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (fgets(line, sizeof line, nm) != nullptr) {
        char address[64], type[8], name[400];
        // Defined symbols appear as address, type and name; a line with fewer fields is skipped.
        if (sscanf(line, "%63s %7s %399s", address, type, name) == 3) exported.insert(name);
    }
    // A nonzero status means nm failed, so the set built above would mean nothing.
    ASSERT_EQ(pclose(nm), 0) << command;
    EXPECT_EQ(exported, expected);
}

}  // namespace
