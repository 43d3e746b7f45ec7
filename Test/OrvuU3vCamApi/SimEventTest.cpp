// Camera events from the simulated camera: GenICam mode with named registrations that set
// a signal or call a function, and caller-buffer mode.
#include <atomic>
#include <cstring>
#include <vector>

#include "SimCamera.h"
#include "U3vApi.h"

namespace {

// Event id of ExposureEnd in the simulated camera's description (its EventID, hexadecimal).
constexpr uint16_t kExposureEndId = 0x9004;
// Injected below to produce the events that a FrameTrigger registration receives.
constexpr uint16_t kFrameTriggerId = 0x9002;

using InjectFn = int (*)(int, uint16_t, const void*, uint32_t);

// Each test opens the simulated camera with its default configuration; a null injector lookup ends
// the test in SetUp.
class SimEvents : public SimCamera {
protected:
    void SetUp() override
    {
        Start();
        ASSERT_EQ(OpenCamera(&hCam), 0u);
        inject = Sim<InjectFn>("camsim_inject_event");
        ASSERT_NE(inject, nullptr);
    }

    // Sends one ExposureEnd message with 16 zero bytes; each call gives one callback run, as the
    // counts in the tests show.
    void InjectExposureEnd()
    {
        uint8_t data[16] = {};
        ASSERT_EQ(inject(0, kExposureEndId, data, sizeof(data)), 0);
    }

    // Points EventSelector at the event and reads its EventNotification, leaving the selector on
    // that event; the answer must fit in 15 characters.
    std::string NotificationOf(const char* name)
    {
        EXPECT_EQ(UC_Nd_SetEnumStrValue(Node(hCam, "EventSelector"), name, true), 0u);
        char value[16] = {};
        uint32_t size = sizeof(value);
        EXPECT_EQ(UC_Nd_GetEnumStrValue(Node(hCam, "EventNotification"), value, &size, false, true), 0u);
        return value;
    }

    uint64_t hCam = 0;
    uint64_t hEvt = 0;
    InjectFn inject = nullptr;
};

std::atomic<int> s_calls{0};

// The context is the counter given at registration, so each registration counts into its own,
// which must outlive it.
void CountEvent(uint64_t, uint64_t, void* context)
{
    ++*static_cast<std::atomic<int>*>(context);
}

}  // namespace

TEST_F(SimEvents, RegisteredFunctionRunsOncePerEvent)
{
    // Here the third argument is refused as 2 and 31 with 13 and taken as 3 and 5.
    EXPECT_EQ(UC_Evt_OpenUsingGenICam(hCam, 256, 2, &hEvt), 13u);
    EXPECT_EQ(UC_Evt_OpenUsingGenICam(hCam, 256, 31, &hEvt), 13u);
    // A size of 0 would give no event any data.
    EXPECT_EQ(UC_Evt_OpenUsingGenICam(hCam, 0, 5, &hEvt), 13u);
    ASSERT_EQ(UC_Evt_OpenUsingGenICam(hCam, 256, 5, &hEvt), 0u);
    std::atomic<int> calls{0};
    ASSERT_EQ(UC_Evt_RegisterCB(hEvt, "ExposureEnd", "EventExposureEnd", &calls, CountEvent), 0u);
    EXPECT_EQ(NotificationOf("ExposureEnd"), "On");

    // Each message is delivered to the node map twice; the function runs once.
    InjectExposureEnd();
    ASSERT_TRUE(WaitFor([&] { return calls == 1; }));
    for (int i = 0; i < 3; ++i)
        InjectExposureEnd();
    ASSERT_TRUE(WaitFor([&] { return calls == 4; }));
    // Were the twice-delivered message to run the function twice, the count would pass 4 during
    // this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(calls, 4);

    // A notification has one registration: a second one is refused and leaves it running.
    std::atomic<int> second{0};
    // A second registration of the same notification answers 5, and the next event reaches only
    // the first counter.
    EXPECT_EQ(UC_Evt_RegisterCB(hEvt, "ExposureEnd", "EventExposureEnd", &second, CountEvent), 5u);
    InjectExposureEnd();
    ASSERT_TRUE(WaitFor([&] { return calls == 5; }));
    EXPECT_EQ(second, 0);

    // Removing a notification never registered, or one already removed, answers 13; a successful
    // removal switches the notification off.
    EXPECT_EQ(UC_Evt_Deregister(hEvt, "FrameTrigger"), 13u);
    ASSERT_EQ(UC_Evt_Deregister(hEvt, "ExposureEnd"), 0u);
    EXPECT_EQ(NotificationOf("ExposureEnd"), "Off");
    EXPECT_EQ(UC_Evt_Deregister(hEvt, "ExposureEnd"), 13u);
    EXPECT_EQ(UC_Evt_Close(hEvt), 0u);
}

TEST_F(SimEvents, RegisteredSignalIsSetAndCloseSwitchesNotificationsOff)
{
    ASSERT_EQ(UC_Evt_OpenUsingGenICam(hCam, 256, 3, &hEvt), 0u);
    _U3V_SIG_HANDLE* signal = nullptr;
    ASSERT_EQ(UC_SysCreateSignal(&signal), 0u);
    ASSERT_EQ(UC_Evt_Register(hEvt, "ExposureEnd", "EventExposureEnd", signal), 0u);
    std::atomic<int> calls{0};
    // Never triggered here; it gives Close a second notification to switch off.
    ASSERT_EQ(UC_Evt_RegisterCB(hEvt, "FrameTrigger", "EventFrameTrigger", &calls, CountEvent), 0u);
    InjectExposureEnd();
    EXPECT_EQ(UC_SysWaitForSignal(signal, 20000), 0u);

    // Without such an event in the camera's description nothing is switched on.
    EXPECT_EQ(UC_Evt_Register(hEvt, "NoSuchEvent", "EventNoSuchEvent", signal), 13u);
    EXPECT_EQ(UC_Evt_Register(hEvt, nullptr, "EventExposureEnd", signal), 13u);
    uint64_t hBuf = 0;
    std::vector<uint8_t> buffer(256);
    // A channel opened through GenICam takes no caller buffers: status 11.
    EXPECT_EQ(UC_Evt_RegisterBuffer(hEvt, buffer.data(), 256, &hBuf), 11u);

    ASSERT_EQ(UC_Evt_Close(hEvt), 0u);
    EXPECT_EQ(NotificationOf("ExposureEnd"), "Off");
    EXPECT_EQ(NotificationOf("FrameTrigger"), "Off");
    EXPECT_EQ(UC_Evt_Close(hEvt), 11u);
    UC_SysCloseSignal(signal);
}

TEST_F(SimEvents, CallerBuffersReceiveTheEventPackets)
{
    _U3V_SIG_HANDLE* signal = nullptr;
    ASSERT_EQ(UC_SysCreateSignal(&signal), 0u);
    // In buffer mode a size of 0 is refused with 13, and named registrations are refused with 11.
    EXPECT_EQ(UC_Evt_Open(hCam, signal, 0, &hEvt), 13u);
    ASSERT_EQ(UC_Evt_Open(hCam, signal, 256, &hEvt), 0u);
    EXPECT_EQ(UC_Evt_Register(hEvt, "ExposureEnd", "EventExposureEnd", signal), 11u);
    std::vector<std::vector<uint8_t>> buffers(3, std::vector<uint8_t>(256));
    uint64_t hBuf = 0;
    // One byte short of the channel's 256 answers 14, as does -1; a null buffer answers 13
    // instead.
    EXPECT_EQ(UC_Evt_RegisterBuffer(hEvt, buffers[0].data(), 255, &hBuf), 14u);
    EXPECT_EQ(UC_Evt_RegisterBuffer(hEvt, buffers[0].data(), -1, &hBuf), 14u);
    EXPECT_EQ(UC_Evt_RegisterBuffer(hEvt, nullptr, -1, &hBuf), 13u);
    for (auto& buffer : buffers) {
        ASSERT_EQ(UC_Evt_RegisterBuffer(hEvt, buffer.data(), 256, &hBuf), 0u);
        ASSERT_EQ(UC_Evt_QueueBuffer(hEvt, hBuf), 0u);
    }
    _U3V_EVT_REQ* request = nullptr;
    // With no event sent yet, GetBuffer answers 20 instead of waiting.
    EXPECT_EQ(UC_Evt_GetBuffer(hEvt, &hBuf, &request), 20u);

    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The id 0x1234 has no name in the description, yet in buffer mode its packet arrives whole,
    // id and all 8 data bytes.
    ASSERT_EQ(inject(0, 0x1234, data, sizeof(data)), 0);
    ASSERT_EQ(UC_SysWaitForSignal(signal, 20000), 0u);
    ASSERT_EQ(UC_Evt_GetBuffer(hEvt, &hBuf, &request), 0u);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->event_id, 0x1234);
    EXPECT_EQ(memcmp(request->pData, data, sizeof(data)), 0);
    EXPECT_EQ(UC_Evt_QueueBuffer(hEvt, hBuf), 0u);
    EXPECT_EQ(UC_Evt_DeregisterBuffer(hEvt, hBuf + 1), 10u);
    // The transport writes into a queued request: its record stays until it is taken back.
    const uint64_t requeued = hBuf;
    EXPECT_EQ(UC_Evt_DeregisterBuffer(hEvt, requeued), 0x805u);
    EXPECT_EQ(UC_Evt_FlushQueue(hEvt), 0u);
    // After the flush, GetBuffer answers 4107 with a handle other than the requeued one, which was
    // queued last; that buffer can be deregistered while the requeued one still cannot.
    EXPECT_EQ(UC_Evt_GetBuffer(hEvt, &hBuf, &request), 4107u);
    EXPECT_NE(hBuf, requeued);
    EXPECT_EQ(UC_Evt_DeregisterBuffer(hEvt, hBuf), 0u);
    EXPECT_EQ(UC_Evt_DeregisterBuffer(hEvt, requeued), 0x805u) << "flushed, not yet taken";
    EXPECT_EQ(UC_Evt_Close(hEvt), 0u);
    UC_SysCloseSignal(signal);
}

namespace {

// Shared between the test and the callback thread, hence the atomics; registerStatus starts at
// 0xFFFF so a callback that never registered is not read as success.
struct EventCloser {
    uint64_t hEvt = 0;
    std::atomic<uint32_t> closeStatus{0};
    std::atomic<uint32_t> deregisterStatus{0};
    std::atomic<uint32_t> registerStatus{0xFFFF};
    std::atomic<int> acquisitionEnds{0};
    std::atomic<bool> done{false};
};

void CloseFromEventCallback(uint64_t, uint64_t, void* context)
{
    auto* closer = static_cast<EventCloser*>(context);
    // done makes the body run once, whatever deliveries reach the callback before its
    // deregistration takes effect.
    if (closer->done)
        return;
    // Closing the channel from inside its own callback is expected to answer 0x805.
    closer->closeStatus = UC_Evt_Close(closer->hEvt);
    closer->registerStatus = UC_Evt_RegisterCB(closer->hEvt, "AcquisitionEnd", "EventAcquisitionEnd",
                                               &closer->acquisitionEnds, CountEvent);
    // Adding a registration and removing its own from inside the callback are allowed.
    closer->deregisterStatus = UC_Evt_Deregister(closer->hEvt, "ExposureEnd");
    closer->done = true;
}

}  // namespace

TEST_F(SimEvents, CallbackStopsWithDeregisterAndMayNotCloseItsChannel)
{
    ASSERT_EQ(UC_Evt_OpenUsingGenICam(hCam, 256, 5, &hEvt), 0u);
    std::atomic<int> calls{0};
    ASSERT_EQ(UC_Evt_RegisterCB(hEvt, "FrameTrigger", "EventFrameTrigger", &calls, CountEvent), 0u);
    EventCloser closer;
    closer.hEvt = hEvt;
    ASSERT_EQ(UC_Evt_RegisterCB(hEvt, "ExposureEnd", "EventExposureEnd", &closer, CloseFromEventCallback), 0u);
    InjectExposureEnd();
    ASSERT_TRUE(WaitFor([&] { return closer.done.load(); }));
    EXPECT_EQ(closer.closeStatus, 0x805u);
    EXPECT_EQ(closer.deregisterStatus, 0u);
    EXPECT_EQ(closer.registerStatus, 0u);
    // The registration is gone with the callback's return: its notification is free again.
    EXPECT_EQ(UC_Evt_Deregister(hEvt, "ExposureEnd"), 13u);

    // FrameTrigger events keep coming while the registration is removed.
    std::atomic<bool> stop{false};
    // Injects a FrameTrigger event about once a millisecond until stop is set, so events keep
    // arriving while Deregister runs.
    std::thread events([&] {
        const uint8_t data[16] = {};
        while (!stop) {
            inject(0, kFrameTriggerId, data, sizeof(data));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(WaitFor([&] { return calls >= 3; }));
    ASSERT_EQ(UC_Evt_Deregister(hEvt, "FrameTrigger"), 0u);
    // Once Deregister has returned, no callback may run: this count must still hold after 200 ms
    // more of events.
    int atReturn = calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
    events.join();
    EXPECT_EQ(calls, atReturn);
    EXPECT_EQ(UC_Evt_Close(hEvt), 0u);
}
