// A signal that an open handed down to a lower library, closed by the caller before its
// holder: the caller sees it closed at once, while the lower library, which sets it later,
// still meets a live record until the holder is closed, and the record goes with the holder.
// Each case makes the lower library set the signal after the caller's close, so the address
// sanitizer's run fails on a record freed too early; its allocator also tells whether the
// record is still there.
#include <ostream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocator: whether p is the start of a live allocation.
extern "C" int __sanitizer_get_ownership(const volatile void* p);
#endif

#include "StreamCamera.h"

using namespace Orvu;

namespace {

// Event ids of the simulated camera's description.
constexpr uint16_t kExposureStartId = 0x9003;
constexpr uint16_t kExposureEndId = 0x9004;

// Whether the signal's record is still allocated, where the allocator can tell (address
// sanitizer builds); elsewhere the sanitizer run's own checks stand in.
void ExpectAllocated(CAM_SIGNAL_HANDLE signal, bool allocated)
{
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__sanitizer_get_ownership(reinterpret_cast<const void*>(signal)) != 0, allocated);
#else
    (void)signal;
    (void)allocated;
#endif
}

}  // namespace

class SignalHolderTest;

// One kind of holder: hand the signal down, make the lower library set it (returning once it
// has), close the holder.
struct SignalHolder {
    const char* name;
    void (SignalHolderTest::*handDown)(CAM_SIGNAL_HANDLE signal);
    void (SignalHolderTest::*makeItSet)();
    void (SignalHolderTest::*closeHolder)();
};

void PrintTo(const SignalHolder& holder, std::ostream* os)
{
    *os << holder.name;
}

class SignalHolderTest : public StreamCamera, public ::testing::WithParamInterface<SignalHolder> {
public:
    void OpenCameraWith(CAM_SIGNAL_HANDLE signal)
    {
        ASSERT_EQ(Cam_Close(hCam), 0u);
        hCam = 0;
        ASSERT_EQ(Cam_Open(0, &hCam, signal, true, nullptr, 0), 0u);
    }
    // The transport sets the removal signal before it completes the queued stream requests
    // with the removal status.
    void Unplug()
    {
        OpenRequestStreamWith(0);
        ASSERT_EQ(Sim<int (*)(int)>("camsim_unplug")(0), 0);
        CAM_API_STATUS status = CAM_API_STS_EMPTY_COMPLETE_QUEUE;
        ASSERT_TRUE(WaitFor([&] { return (status = Dequeue()) != CAM_API_STS_EMPTY_COMPLETE_QUEUE; }));
        EXPECT_EQ(status, CAM_API_STS_FLUSHED_BY_CAMERA_REMOVE);
    }
    void CloseCamera() { EXPECT_EQ(Cam_Close(hCam), 0u); }

    // Two requests queued.
    void OpenRequestStreamWith(CAM_SIGNAL_HANDLE signal)
    {
        uint32_t payload = 0;
        ASSERT_EQ(Strm_Open(hCam, signal, &payload, &hStrm, 0), 0u);
        buffers.assign(2, std::vector<uint8_t>(payload));
        for (auto& buffer : buffers) {
            CAM_STRM_REQUEST_HANDLE hReq = 0;
            ASSERT_EQ(Strm_CreateRequest(hStrm, buffer.data(), payload, &hReq), 0u);
            ASSERT_EQ(Strm_EnqueueRequest(hStrm, hReq), 0u);
        }
    }
    // Each completed request sets the stream's signal.
    void CompleteARequest()
    {
        ASSERT_EQ(Strm_Start(hStrm, 0), 0u);
        ASSERT_TRUE(WaitFor([&] { return Dequeue() == CAM_API_STS_SUCCESS; }));
    }
    void OpenSimpleStreamWith(CAM_SIGNAL_HANDLE signal)
    {
        uint32_t payload = 0;
        ASSERT_EQ(Strm_OpenSimple(hCam, &hStrm, &payload, signal, 0, 0), 0u);
    }
    // Each new image sets the stream's signal before its callback runs.
    void AcquireAnImage()
    {
        ASSERT_EQ(Strm_SetCallbackImageAcquired(hStrm, &counts, CountAcquired), 0u);
        ASSERT_EQ(Strm_Start(hStrm, 0), 0u);
        ASSERT_TRUE(WaitFor([&] { return counts.acquired > 0; }));
    }
    void CloseStream()
    {
        EXPECT_EQ(Strm_Stop(hStrm), 0u);
        EXPECT_EQ(Strm_Close(hStrm), 0u);
    }

    // One request queued.
    void OpenEventChannelWith(CAM_SIGNAL_HANDLE signal)
    {
        uint32_t size = 0;
        ASSERT_EQ(Evt_Open(hCam, &hEvt, &size, signal), 0u);
        buffers.assign(1, std::vector<uint8_t>(size));
        CAM_EVENT_REQUEST_HANDLE hReq = 0;
        ASSERT_EQ(Evt_CreateRequest(hEvt, buffers[0].data(), size, &hReq), 0u);
        ASSERT_EQ(Evt_EnqueueRequest(hEvt, hReq), 0u);
    }
    // Each completed event request sets the channel's signal.
    void ReceiveAnEvent()
    {
        InjectEvent(0x1234);
        CAM_EVENT_REQUEST_HANDLE hReq = 0;
        CAM_EVENT_INFO info = {};
        ASSERT_TRUE(WaitFor([&] { return Evt_DequeueRequest(hEvt, &hReq, &info) == CAM_API_STS_SUCCESS; }));
    }
    void CloseEventChannel() { EXPECT_EQ(Evt_Close(hEvt), 0u); }

    void ActivateExposureEndWith(CAM_SIGNAL_HANDLE signal)
    {
        ASSERT_EQ(Evt_OpenSimple(hCam, &hEvt, 0), 0u);
        ASSERT_EQ(Evt_Activate(hEvt, "ExposureEnd", signal), 0u);
    }
    // Events are delivered in their order: once ExposureStart has set its own signal,
    // ExposureEnd, sent first, has set the held one.
    void DeliverExposureEnd()
    {
        CAM_SIGNAL_HANDLE witness = 0;
        ASSERT_EQ(Sys_CreateSignal(&witness), 0u);
        ASSERT_EQ(Evt_Activate(hEvt, "ExposureStart", witness), 0u);
        InjectEvent(kExposureEndId);
        InjectEvent(kExposureStartId);
        EXPECT_EQ(Sys_WaitForSignal(witness, 20000), 0u);
        EXPECT_EQ(Evt_Deactivate(hEvt, "ExposureStart"), 0u);
        EXPECT_EQ(Sys_CloseSignal(witness), 0u);
    }
    // The activation is the holder: its channel stays open (until the camera closes).
    void DeactivateExposureEnd() { EXPECT_EQ(Evt_Deactivate(hEvt, "ExposureEnd"), 0u); }
    // A second event on the same channel, with a signal of its own.
    void ActivateExposureEndBesideExposureStartWith(CAM_SIGNAL_HANDLE signal)
    {
        ActivateExposureEndWith(signal);
        ASSERT_EQ(Sys_CreateSignal(&other), 0u);
        ASSERT_EQ(Evt_Activate(hEvt, "ExposureStart", other), 0u);
    }
    // Deactivating the other event ends its own hold only.
    void DeactivateExposureStartThenDeliverExposureEnd()
    {
        ASSERT_EQ(Evt_Deactivate(hEvt, "ExposureStart"), 0u);
        ASSERT_EQ(Sys_CloseSignal(other), 0u);
        DeliverExposureEnd();
    }

private:
    CAM_API_STATUS Dequeue()
    {
        CAM_STRM_REQUEST_HANDLE hReq = 0;
        void* data = nullptr;
        uint32_t size = 0;
        return Strm_DequeueRequest(hStrm, &hReq, &data, &size);
    }

    CAM_STRM_HANDLE hStrm = 0;
    CAM_EVENT_HANDLE hEvt = 0;
    CAM_SIGNAL_HANDLE other = 0;
    std::vector<std::vector<uint8_t>> buffers;
    CallbackCounts counts;
};

TEST_P(SignalHolderTest, ClosedBeforeItsHolderItIsClosedForTheCallerOnly)
{
    const SignalHolder& holder = GetParam();
    CAM_SIGNAL_HANDLE signal = 0;
    ASSERT_EQ(Sys_CreateSignal(&signal), 0u);
    (this->*holder.handDown)(signal);
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_EQ(Sys_CloseSignal(signal), 0u);
    ExpectAllocated(signal, true);
    EXPECT_EQ(Sys_WaitForSignal(signal, 0), CAM_API_STS_UNSUCCESSFUL);
    EXPECT_EQ(Sys_SetSignal(signal), CAM_API_STS_UNSUCCESSFUL);
    EXPECT_EQ(Sys_ResetSignal(signal), CAM_API_STS_UNSUCCESSFUL);
    EXPECT_EQ(Sys_CloseSignal(signal), CAM_API_STS_UNSUCCESSFUL);
    CAM_STRM_HANDLE hOther = 0;
    uint32_t payload = 0;
    EXPECT_EQ(Strm_Open(hCam, signal, &payload, &hOther, 0), CAM_API_STS_INVALID_PARAMETER);

    (this->*holder.makeItSet)();
    ExpectAllocated(signal, true);
    (this->*holder.closeHolder)();
    // With its last holder the record goes.
    ExpectAllocated(signal, false);
    EXPECT_EQ(Sys_WaitForSignal(signal, 0), CAM_API_STS_UNSUCCESSFUL);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, SignalHolderTest,
    ::testing::Values(
        SignalHolder{"CameraRemoval", &SignalHolderTest::OpenCameraWith, &SignalHolderTest::Unplug,
                     &SignalHolderTest::CloseCamera},
        SignalHolder{"RequestStream", &SignalHolderTest::OpenRequestStreamWith, &SignalHolderTest::CompleteARequest,
                     &SignalHolderTest::CloseStream},
        SignalHolder{"SimpleStream", &SignalHolderTest::OpenSimpleStreamWith, &SignalHolderTest::AcquireAnImage,
                     &SignalHolderTest::CloseStream},
        SignalHolder{"EventChannel", &SignalHolderTest::OpenEventChannelWith, &SignalHolderTest::ReceiveAnEvent,
                     &SignalHolderTest::CloseEventChannel},
        SignalHolder{"ActivatedEvent", &SignalHolderTest::ActivateExposureEndWith,
                     &SignalHolderTest::DeliverExposureEnd, &SignalHolderTest::DeactivateExposureEnd},
        SignalHolder{"ActivatedBesideAnother", &SignalHolderTest::ActivateExposureEndBesideExposureStartWith,
                     &SignalHolderTest::DeactivateExposureStartThenDeliverExposureEnd,
                     &SignalHolderTest::DeactivateExposureEnd}),
    [](const ::testing::TestParamInfo<SignalHolder>& info) { return std::string(info.param.name); });
