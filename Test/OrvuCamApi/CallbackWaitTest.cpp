// A call that takes a callback off (a setter, a deactivation, a close) while a slow call of it
// runs on the library's thread, with its triggers coming faster than the callback returns:
// it waits for that one call to end, and no call of the callback begins once it was called.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>

#include "CamLibLoader.h"
#include "StreamCamera.h"

using namespace Orvu;

class CallbackWaitTest;

namespace {

// Event id of ExposureEnd in the simulated camera's description.
constexpr uint16_t kExposureEndId = 0x9004;
// Trailer block id of another block: every frame completes with packets missing.
constexpr int kBlockIdMismatch = 2;

// The callback under test. Its first call waits until the call that takes it off has been
// made and then goes on long enough for that call to be waiting; the next few calls are slow
// too, so that a taker that lets them begin waits through them. Later calls return at once,
// which keeps a faulty taker from waiting for minutes.
struct SlowCallback {
    std::atomic<int> begun{0};
    std::atomic<int> ended{0};
    std::atomic<bool> takerCalled{false};
    int slowCalls = 8;
    std::chrono::milliseconds length{250};
    std::chrono::milliseconds afterTaker{300};

    void Run()
    {
        const int call = begun++;
        if (call == 0) {
            WaitFor([&] { return takerCalled.load(); }, 60);
            std::this_thread::sleep_for(afterTaker);
        } else if (call < slowCalls) {
            std::this_thread::sleep_for(length);
        }
        ++ended;
    }
};

void SlowAcquired(CAM_HANDLE, CAM_STRM_HANDLE, _CAM_IMAGE_INFO*, uint32_t, void* context)
{
    static_cast<SlowCallback*>(context)->Run();
}

void SlowError(CAM_HANDLE, CAM_STRM_HANDLE, uint32_t, uint32_t, void* context)
{
    static_cast<SlowCallback*>(context)->Run();
}

void SlowBusy(CAM_HANDLE, CAM_STRM_HANDLE, uint32_t, void* context)
{
    static_cast<SlowCallback*>(context)->Run();
}

void SlowEvent(uint64_t, uint64_t, void* context)
{
    static_cast<SlowCallback*>(context)->Run();
}

void Ignore(CAM_HANDLE, CAM_STRM_HANDLE, _CAM_IMAGE_INFO*, uint32_t, void*) {}

struct Scene {
    CallbackWaitTest* test = nullptr;
    CAM_HANDLE hCam = 0;
    CAM_STRM_HANDLE hStrm = 0;
    CAM_EVENT_HANDLE hEvt = 0;
    SlowCallback slow;
};

struct TakeOff {
    const char* id;
    // Registers the slow callback and starts its triggers.
    void (*arrange)(Scene&);
    // The call under test.
    CAM_API_STATUS (*take)(Scene&);
    // Makes more triggers after the call, when the callback's channel stays open.
    void (*more)(Scene&);
};

void PrintTo(const TakeOff& row, std::ostream* os)
{
    *os << row.id;
}

}  // namespace

class CallbackWaitTest : public StreamCamera, public ::testing::WithParamInterface<TakeOff> {
public:
    void OpenStream(uint32_t slots)
    {
        uint32_t payload = 0;
        ASSERT_EQ(Strm_OpenSimple(scene.hCam, &scene.hStrm, &payload, 0, slots, 0), 0u);
    }
    void InjectEvents(int count)
    {
        for (int i = 0; i < count; ++i)
            InjectEvent(kExposureEndId);
    }
    // Frames keep coming: the notification thread has had time to go round again.
    void MoreFrames()
    {
        const uint64_t sent = FramesSent();
        ASSERT_TRUE(WaitFor([&] { return FramesSent() >= sent + 40; }));
    }
    void MoreEvents()
    {
        auto eventsSent = Sim<uint64_t (*)(int)>("camsim_events_sent");
        const uint64_t sent = eventsSent(0);
        InjectEvents(4);
        ASSERT_TRUE(WaitFor([&] { return eventsSent(0) >= sent + 4; }));
    }
    void FailEveryFrame()
    {
        ASSERT_EQ(Sim<int (*)(int, int, uint32_t, uint64_t)>("camsim_set_stream_fault")(0, kBlockIdMismatch, 1000000, 0),
                  0);
    }

protected:
    void SetUp() override
    {
        StreamCamera::SetUp();
        scene.test = this;
        scene.hCam = hCam;
    }

    Scene scene;
};

TEST_P(CallbackWaitTest, WaitsForTheRunningCallOnlyAndNoCallBeginsAfter)
{
    const TakeOff& row = GetParam();
    row.arrange(scene);
    if (HasFatalFailure())
        return;
    SlowCallback& slow = scene.slow;
    ASSERT_TRUE(WaitFor([&] { return slow.begun >= 1; }, 60));

    // The first call waits for this flag: it runs while the call under test is made.
    const auto called = std::chrono::steady_clock::now();
    slow.takerCalled = true;
    const CAM_API_STATUS status = row.take(scene);
    const auto returned = std::chrono::steady_clock::now();
    const int begunAfter = slow.begun - 1;
    const int endedAtReturn = slow.ended;
    const long long waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(returned - called).count();
    printf("%s: returned after %lld ms, %d calls begun after it was called\n", row.id, waited, begunAfter);
    RecordProperty("waited_ms", std::to_string(waited));
    RecordProperty("calls_begun_after", begunAfter);

    EXPECT_EQ(status, 0u);
    EXPECT_EQ(begunAfter, 0) << "calls of the callback taken off that began while the call waited";
    EXPECT_GE(endedAtReturn, 1) << "returned before the call that ran had ended";
    if (row.more != nullptr) {
        const int begunAtReturn = slow.begun;
        row.more(scene);
        EXPECT_EQ(slow.begun, begunAtReturn) << "calls that began after the call returned";
    }
    // What is left open, the fixture's Sys_Terminate closes.
}

namespace {

// The slow callback under test and its triggers.
void SlowImages(Scene& s)
{
    s.test->OpenStream(8);
    ASSERT_EQ(Strm_SetCallbackImageAcquired(s.hStrm, &s.slow, SlowAcquired), 0u);
    ASSERT_EQ(Strm_Start(s.hStrm, 0), 0u);
}

void SlowErrors(Scene& s)
{
    s.test->OpenStream(8);
    ASSERT_EQ(Strm_SetCallbackImageError(s.hStrm, &s.slow, SlowError), 0u);
    s.test->FailEveryFrame();
    ASSERT_EQ(Strm_Start(s.hStrm, 0), 0u);
}

// A slot held by the application: every frame after it finds the ring busy.
void SlowBusyReports(Scene& s)
{
    s.test->OpenStream(3);
    ASSERT_EQ(Strm_SetCallbackBufferBusy(s.hStrm, &s.slow, SlowBusy), 0u);
    _CAM_IMAGE_INFO info = {};
    ASSERT_EQ(Strm_LockBuffer(s.hStrm, 0, &info), 0u);
    ASSERT_EQ(Strm_Start(s.hStrm, 0), 0u);
}

// A function registered for an event (Evt_Activate registers a signal the same way).
void SlowEvents(Scene& s)
{
    ASSERT_EQ(Evt_OpenSimple(s.hCam, &s.hEvt, 0), 0u);
    ASSERT_EQ(_Uc_Evt_RegisterCB(s.hEvt, "ExposureEnd", "EventExposureEnd", &s.slow, SlowEvent), 0u);
    s.test->InjectEvents(30);
}

void MoreFrames(Scene& s)
{
    s.test->MoreFrames();
}

void MoreEvents(Scene& s)
{
    s.test->MoreEvents();
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    StrmAndEvt, CallbackWaitTest,
    ::testing::Values(
        TakeOff{"ImageAcquiredSetToNull", SlowImages,
                [](Scene& s) { return Strm_SetCallbackImageAcquired(s.hStrm, nullptr, nullptr); }, MoreFrames},
        TakeOff{"ImageAcquiredReplaced", SlowImages,
                [](Scene& s) { return Strm_SetCallbackImageAcquired(s.hStrm, nullptr, Ignore); }, MoreFrames},
        TakeOff{"ImageErrorSetToNull", SlowErrors,
                [](Scene& s) { return Strm_SetCallbackImageError(s.hStrm, nullptr, nullptr); }, MoreFrames},
        TakeOff{"BufferBusySetToNull", SlowBusyReports,
                [](Scene& s) { return Strm_SetCallbackBufferBusy(s.hStrm, nullptr, nullptr); }, MoreFrames},
        TakeOff{"EventDeactivated", SlowEvents, [](Scene& s) { return Evt_Deactivate(s.hEvt, "ExposureEnd"); },
                MoreEvents},
        TakeOff{"EvtClose", SlowEvents, [](Scene& s) { return Evt_Close(s.hEvt); }, nullptr},
        TakeOff{"CamCloseWithEventCallback", SlowEvents, [](Scene& s) { return Cam_Close(s.hCam); }, nullptr}),
    [](const ::testing::TestParamInfo<TakeOff>& info) { return std::string(info.param.id); });
