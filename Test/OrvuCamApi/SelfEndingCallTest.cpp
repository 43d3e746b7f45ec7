// Calls that would end what runs the image callback they are made from (the library, the
// camera, the stream itself) are refused there with BUSY, and everything stays usable; calls
// that end only the callback's own work (a stop, its own removal) succeed there.
#include <atomic>
#include <ostream>
#include <string>

#include "StreamCamera.h"

using namespace Orvu;

namespace {

struct SelfEndingCall {
    const char* name;
    CAM_API_STATUS (*call)(CAM_HANDLE hCam, CAM_STRM_HANDLE hStrm);
};

void PrintTo(const SelfEndingCall& call, std::ostream* os)
{
    *os << call.name;
}

struct CallInCallback {
    const SelfEndingCall* call = nullptr;
    std::atomic<int> calls{0};
    std::atomic<uint32_t> status{0};
    std::atomic<bool> returned{false};
};

// Makes the call from the first image callback only.
void CallFromCallback(CAM_HANDLE hCam, CAM_STRM_HANDLE hStrm, _CAM_IMAGE_INFO*, uint32_t, void* context)
{
    auto* state = static_cast<CallInCallback*>(context);
    if (state->calls++ == 0) {
        state->status = state->call->call(hCam, hStrm);
        state->returned = true;
    }
}

}  // namespace

class SelfEndingCallTest : public StreamCamera, public ::testing::WithParamInterface<SelfEndingCall> {};

TEST_P(SelfEndingCallTest, IsRefusedFromItsOwnCallbackAndChangesNothing)
{
    CAM_NODE_HANDLE width = 0;
    ASSERT_EQ(Nd_GetNode(hCam, "Width", &width), 0u);
    CAM_STRM_HANDLE hStrm = 0;
    uint32_t payload = 0;
    ASSERT_EQ(Strm_OpenSimple(hCam, &hStrm, &payload, 0, 4, 0), 0u);
    CallInCallback state;
    state.call = &GetParam();
    ASSERT_EQ(Strm_SetCallbackImageAcquired(hStrm, &state, CallFromCallback), 0u);
    ASSERT_EQ(Strm_Start(hStrm, 0), 0u);
    // A second callback: the call returned, and the stream goes on.
    ASSERT_TRUE(WaitFor([&] { return state.calls > 1; }));
    EXPECT_EQ(state.status, CAM_API_STS_BUSY);

    // The library, the camera with its nodes and the stream still answer.
    EXPECT_TRUE(GetInitFlg());
    int64_t value = 0;
    EXPECT_EQ(Nd_GetIntValue(hCam, width, &value, false, false), 0u);
    EXPECT_EQ(value, 320);
    uint32_t index = 0;
    EXPECT_EQ(Strm_GetCurrentBufferIndex(hStrm, &index), 0u);
    EXPECT_EQ(Strm_Stop(hStrm), 0u);
    EXPECT_EQ(Strm_Close(hStrm), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    StrmCallback, SelfEndingCallTest,
    ::testing::Values(
        SelfEndingCall{"Sys_Terminate", [](CAM_HANDLE, CAM_STRM_HANDLE) { return Sys_Terminate(); }},
        SelfEndingCall{"Cam_Close", [](CAM_HANDLE hCam, CAM_STRM_HANDLE) { return Cam_Close(hCam); }},
        SelfEndingCall{"Strm_Close", [](CAM_HANDLE, CAM_STRM_HANDLE hStrm) { return Strm_Close(hStrm); }}),
    [](const ::testing::TestParamInfo<SelfEndingCall>& info) { return std::string(info.param.name); });

// A call that the image callback makes on its own stream and that must work there, and what
// shows afterwards that it took effect.
struct CallbackOwnCall {
    const char* id;  // test name
    SelfEndingCall call;
    // Runs once the call has returned in the callback; the stream was opened with `announced`.
    void (*check)(CAM_HANDLE hCam, CAM_STRM_HANDLE hStrm, CAM_SIGNAL_HANDLE announced, CallInCallback& state);
};

void PrintTo(const CallbackOwnCall& call, std::ostream* os)
{
    *os << call.call.name;
}

class CallbackOwnCallTest : public StreamCamera, public ::testing::WithParamInterface<CallbackOwnCall> {};

TEST_P(CallbackOwnCallTest, WorksFromItsOwnCallback)
{
    CAM_SIGNAL_HANDLE announced = 0;
    ASSERT_EQ(Sys_CreateSignal(&announced), 0u);
    CAM_STRM_HANDLE hStrm = 0;
    uint32_t payload = 0;
    ASSERT_EQ(Strm_OpenSimple(hCam, &hStrm, &payload, announced, 4, 0), 0u);
    CallInCallback state;
    state.call = &GetParam().call;
    ASSERT_EQ(Strm_SetCallbackImageAcquired(hStrm, &state, CallFromCallback), 0u);
    ASSERT_EQ(Strm_Start(hStrm, 0), 0u);
    ASSERT_TRUE(WaitFor([&] { return state.returned.load(); }));
    EXPECT_EQ(state.status, 0u);
    GetParam().check(hCam, hStrm, announced, state);

    EXPECT_EQ(Strm_Stop(hStrm), 0u);
    EXPECT_EQ(Strm_Close(hStrm), 0u);
    EXPECT_EQ(Sys_CloseSignal(announced), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    StrmCallback, CallbackOwnCallTest,
    ::testing::Values(
        // The camera stops; a start from outside brings the images, and the callback, back.
        CallbackOwnCall{"Stop", {"Strm_Stop", [](CAM_HANDLE, CAM_STRM_HANDLE hStrm) { return Strm_Stop(hStrm); }},
                        [](CAM_HANDLE hCam, CAM_STRM_HANDLE hStrm, CAM_SIGNAL_HANDLE, CallInCallback& state) {
                            bool streaming = true;
                            EXPECT_EQ(GetCamStreamEnable(hCam, &streaming), 0u);
                            EXPECT_FALSE(streaming);
                            ASSERT_EQ(Strm_Start(hStrm, 0), 0u);
                            EXPECT_TRUE(WaitFor([&] { return state.calls > 1; }));
                        }},
        // The notification thread sets the signal and then runs the callback for each
        // announcement, so after three more sets the callback would have run again had it stayed.
        CallbackOwnCall{"RemoveItself", {"Strm_SetCallbackImageAcquired(NULL)",
                         [](CAM_HANDLE, CAM_STRM_HANDLE hStrm) {
                             return Strm_SetCallbackImageAcquired(hStrm, nullptr, nullptr);
                         }},
                        [](CAM_HANDLE, CAM_STRM_HANDLE, CAM_SIGNAL_HANDLE announced, CallInCallback& state) {
                            for (int i = 0; i < 3; ++i)
                                ASSERT_EQ(Sys_WaitForSignal(announced, 20000), 0u) << "announcement " << i;
                            EXPECT_EQ(state.calls, 1);
                        }}),
    [](const ::testing::TestParamInfo<CallbackOwnCall>& info) { return std::string(info.param.id); });
