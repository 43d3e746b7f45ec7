// Handles the stream and event functions refuse, the close of a camera with its stream and
// event channel open, and the trace lines of a representative call of each group.
#include <vector>

#include "StreamCamera.h"

using namespace Orvu;

namespace {

// Every function of the two families after the open, with the handle of the test.
std::vector<CAM_API_STATUS> StreamCalls(CAM_STRM_HANDLE h)
{
    uint64_t u64 = 0;
    uint32_t u32 = 4;
    void* p = nullptr;
    uint8_t buffer[16] = {};
    _CAM_IMAGE_INFO image = {};
    CAM_STRM_REQUEST_INFO request = {};
    // The arguments are placeholders of the right types; only the status of each call is compared.
    // The order is what ExpectAll reports as "call i": call 0 is Strm_Close and call 16 is the
    // busy callback.
    return {Strm_Close(h),
            Strm_Start(h, 0),
            Strm_Stop(h),
            Strm_GetLostCount(h, &u64),
            Strm_CreateRequest(h, buffer, sizeof buffer, &u64),
            Strm_ReleaseRequest(h, 1),
            Strm_EnqueueRequest(h, 1),
            Strm_DequeueRequest(h, &u64, &p, &u32),
            Strm_FlushWaitQueue(h),
            Strm_GetStrmReqInfo(h, 1, &request),
            Strm_ReadCurrentImage(h, buffer, &u32, &image),
            Strm_GetCurrentBufferIndex(h, &u32),
            Strm_LockBuffer(h, 0, &image),
            Strm_UnlockBuffer(h, 0),
            Strm_SetCallbackImageAcquired(h, nullptr, CountAcquired),
            Strm_SetCallbackImageError(h, nullptr, CountError),
            Strm_SetCallbackBufferBusy(h, nullptr, CountBusy)};
}

std::vector<CAM_API_STATUS> EventCalls(CAM_EVENT_HANDLE h)
{
    uint64_t u64 = 0;
    uint8_t buffer[16] = {};
    CAM_EVENT_INFO info = {};
    // Listed in the order ExpectAll reports them: call 0 is Evt_Activate and call 7 is Evt_Close.
    return {Evt_Activate(h, "ExposureEnd", 0),
            Evt_Deactivate(h, "ExposureEnd"),
            Evt_CreateRequest(h, buffer, sizeof buffer, &u64),
            Evt_ReleaseRequest(h, 1),
            Evt_EnqueueRequest(h, 1),
            Evt_DequeueRequest(h, &u64, &info),
            Evt_FlushWaitQueue(h),
            Evt_Close(h)};
}

std::vector<CAM_API_STATUS> OpenCalls(CAM_HANDLE hCam)
{
    uint64_t handle = 0;
    uint32_t size = 0;
    // The four opens take a camera handle, not a stream or event one, so they are checked apart
    // from the other two lists against a camera status. Each writes into the same handle and size,
    // and those values are never read.
    return {Strm_Open(hCam, 0, &size, &handle, 0), Strm_OpenSimple(hCam, &handle, &size, 0, 0, 0),
            Evt_Open(hCam, &handle, &size, 0), Evt_OpenSimple(hCam, &handle, 0)};
}

void ExpectAll(const std::vector<CAM_API_STATUS>& statuses, CAM_API_STATUS expected, const char* what)
{
    // Each mismatch names its list and index; for example, "stream, call 5" points at
    // Strm_ReleaseRequest.
    for (size_t i = 0; i < statuses.size(); ++i)
        EXPECT_EQ(statuses[i], expected) << what << ", call " << i;
}

}  // namespace

class NotInitialisedTest : public CamApiTest {};

TEST_F(NotInitialisedTest, EveryFunctionAnswersNotInitialised)
{
    // With no camera started, even the unknown handle 0x1000 gets the not-initialised status
    // rather than an invalid-handle one, so the initialisation check precedes the handle checks.
    ExpectAll(StreamCalls(0x1000), CAM_API_STS_NOT_INITIALIZED, "stream");
    ExpectAll(EventCalls(0x1000), CAM_API_STS_NOT_INITIALIZED, "event");
    ExpectAll(OpenCalls(0x1000), CAM_API_STS_NOT_INITIALIZED, "open");
}

class StrmEvtHandleTest : public StreamCamera {};

TEST_F(StrmEvtHandleTest, UnknownHandlesAreRefusedWithTheirFamilysStatus)
{
    // A live camera handle used as a stream or event handle is refused just like 0 and an
    // arbitrary value, so the handle families are kept apart.
    for (uint64_t h : {uint64_t(0), uint64_t(0x1000), uint64_t(hCam)}) {
        ExpectAll(StreamCalls(h), CAM_API_STS_INVALID_STREAM_HANDLE, "stream");
        ExpectAll(EventCalls(h), CAM_API_STS_INVALID_EVENT_HANDLE, "event");
    }
    // Only the opens take a camera handle; hCam is left out here because with it the opens would
    // create real channels.
    ExpectAll(OpenCalls(0), CAM_API_STS_INVALID_CAMERA_HANDLE, "open");
    ExpectAll(OpenCalls(0x1000), CAM_API_STS_INVALID_CAMERA_HANDLE, "open");
}

TEST_F(StrmEvtHandleTest, EachModelRefusesTheOthersFunctions)
{
    uint32_t payload = 0;
    CAM_STRM_HANDLE hStrm = 0;
    ASSERT_EQ(Strm_Open(hCam, 0, &payload, &hStrm, 0), 0u);
    uint32_t index = 0;
    _CAM_IMAGE_INFO image = {};
    // The buffer holds a full payload, so any refusal below comes from the model and not from the
    // size.
    std::vector<uint8_t> buffer(payload);
    uint32_t size = payload;
    // The request model refuses the simple-mode functions: the current index, the lock, the image
    // copy and the acquired callback.
    EXPECT_EQ(Strm_GetCurrentBufferIndex(hStrm, &index), CAM_API_STS_INVALID_STREAM_HANDLE);
    EXPECT_EQ(Strm_LockBuffer(hStrm, 0, &image), CAM_API_STS_INVALID_STREAM_HANDLE);
    EXPECT_EQ(Strm_ReadCurrentImage(hStrm, buffer.data(), &size, nullptr), CAM_API_STS_INVALID_STREAM_HANDLE);
    EXPECT_EQ(Strm_SetCallbackImageAcquired(hStrm, nullptr, CountAcquired), CAM_API_STS_INVALID_STREAM_HANDLE);
    // Closed before the simple open, because a second stream on the same camera is refused as
    // already opened.
    ASSERT_EQ(Strm_Close(hStrm), 0u);

    // The simple model, with 3 slots, refuses the request functions in turn.
    ASSERT_EQ(Strm_OpenSimple(hCam, &hStrm, &payload, 0, 3, 0), 0u);
    CAM_STRM_REQUEST_HANDLE hReq = 0;
    void* data = nullptr;
    EXPECT_EQ(Strm_CreateRequest(hStrm, buffer.data(), payload, &hReq), CAM_API_STS_INVALID_STREAM_HANDLE);
    EXPECT_EQ(Strm_DequeueRequest(hStrm, &hReq, &data, &size), CAM_API_STS_INVALID_STREAM_HANDLE);
    EXPECT_EQ(Strm_FlushWaitQueue(hStrm), CAM_API_STS_INVALID_STREAM_HANDLE);
    // Start, stop and the lost count serve both models.
    uint64_t lost = 0;
    EXPECT_EQ(Strm_GetLostCount(hStrm, &lost), 0u);
    EXPECT_EQ(Strm_Close(hStrm), 0u);
}

TEST_F(StrmEvtHandleTest, ClosingTheCameraEndsItsStreamAndEventHandles)
{
    CallbackCounts counts;
    CAM_STRM_HANDLE hStrm = 0;
    uint32_t payload = 0;
    ASSERT_EQ(Strm_OpenSimple(hCam, &hStrm, &payload, 0, 4, 0), 0u);
    ASSERT_EQ(Strm_SetCallbackImageAcquired(hStrm, &counts, CountAcquired), 0u);
    ASSERT_EQ(Strm_Start(hStrm, 0), 0u);
    CAM_EVENT_HANDLE hEvt = 0;
    ASSERT_EQ(Evt_OpenSimple(hCam, &hEvt, 0), 0u);
    ASSERT_EQ(Evt_Activate(hEvt, "ExposureEnd", 0), 0u);
    // Three frames through the callback show the stream is running before the camera is closed
    // under it.
    ASSERT_TRUE(WaitFor([&] { return counts.acquired >= 3; }));

    // Closing the camera also ends its stream and event channel. Every call on their handles is
    // refused afterwards, including the second close of each.
    ASSERT_EQ(Cam_Close(hCam), 0u);
    uint32_t index = 0;
    EXPECT_EQ(Strm_GetCurrentBufferIndex(hStrm, &index), CAM_API_STS_INVALID_STREAM_HANDLE);
    EXPECT_EQ(Strm_Close(hStrm), CAM_API_STS_INVALID_STREAM_HANDLE);
    EXPECT_EQ(Evt_Deactivate(hEvt, "ExposureEnd"), CAM_API_STS_INVALID_EVENT_HANDLE);
    EXPECT_EQ(Evt_Close(hEvt), CAM_API_STS_INVALID_EVENT_HANDLE);
    // Taken at the close, so that any callback of the closed stream that ran later would make the
    // last check fail.
    const int atClose = counts.acquired;

    // The camera opens again; its new channels work, whatever addresses they reuse.
    hCam = Open();
    CAM_STRM_HANDLE again = 0;
    ASSERT_EQ(Strm_OpenSimple(hCam, &again, &payload, 0, 4, 0), 0u);
    ASSERT_EQ(Evt_OpenSimple(hCam, &hEvt, 0), 0u);
    EXPECT_EQ(Strm_GetCurrentBufferIndex(again, &index), 0u);
    EXPECT_EQ(Strm_Close(again), 0u);
    EXPECT_EQ(Evt_Close(hEvt), 0u);
    // The new stream registers no callback, so any growth here could only come from the closed
    // one.
    EXPECT_EQ(counts.acquired, atClose);
}

// The camera library closes a reset camera with its channels itself, so the close that
// follows the reset finds nothing; the records go all the same.
TEST_F(StrmEvtHandleTest, ResettingThePortEndsTheCameraAndItsHandles)
{
    CAM_STRM_HANDLE hStrm = 0;
    uint32_t payload = 0;
    ASSERT_EQ(Strm_OpenSimple(hCam, &hStrm, &payload, 0, 4, 0), 0u);
    CAM_EVENT_HANDLE hEvt = 0;
    ASSERT_EQ(Evt_OpenSimple(hCam, &hEvt, 0), 0u);
    ASSERT_EQ(Cam_ResetPort(hCam), 0u);
    // Starts at U3V so that the check below shows the refused call still writes CAM_TYPE_NONE.
    CAM_TYPE type = CAM_TYPE_U3V;
    EXPECT_EQ(GetCamTypeFromCamHandle(hCam, &type), CAM_API_STS_INVALID_CAMERA_HANDLE);
    EXPECT_EQ(type, CAM_TYPE_NONE);
    ExpectAll(StreamCalls(hStrm), CAM_API_STS_INVALID_STREAM_HANDLE, "stream");
    ExpectAll(EventCalls(hEvt), CAM_API_STS_INVALID_EVENT_HANDLE, "event");
    EXPECT_EQ(Cam_Close(hCam), CAM_API_STS_INVALID_CAMERA_HANDLE);

    // The camera comes back after the reset.
    uint32_t count = 0;
    // The camera needs time to reappear after the reset; Open runs only once the system counts
    // exactly one camera again.
    ASSERT_TRUE(WaitFor([&] { return Sys_GetNumOfCameras(&count) == 0 && count == 1; }));
    hCam = Open();
    ASSERT_EQ(Strm_OpenSimple(hCam, &hStrm, &payload, 0, 4, 0), 0u);
    EXPECT_EQ(Strm_Close(hStrm), 0u);
}

TEST_F(StrmEvtHandleTest, TraceLinesOfEachGroup)
{
    // Every check below reads the API's log, so the test is skipped when the log cannot be
    // started.
    if (!StartApiLog())
        GTEST_SKIP() << "disk too full for the log";
    // The trace prints handles as upper-case hex with a 0x prefix, for example 0x1A2B, so each
    // handle is formatted the same way before it is matched.
    char handle[64];

    // Request model: the sizes chosen at the open, a refused second close.
    CAM_STRM_HANDLE hStrm = 0;
    uint32_t payload = 0;
    ASSERT_EQ(Strm_Open(hCam, 0, &payload, &hStrm, 0), 0u);
    snprintf(handle, sizeof handle, "0x%llX", static_cast<unsigned long long>(hCam));
    // The entry line shows the size as passed, where 0 asks for the camera's size. The exit line
    // shows the size chosen and the default packet size of 65536.
    EXPECT_TRUE(LogHasLine("INFO ,", std::string("ENTER: Strm_Open, hCam=") + handle + ", *puiMaxPayloadSize=0"));
    snprintf(handle, sizeof handle, "0x%llX", static_cast<unsigned long long>(hStrm));
    EXPECT_TRUE(LogHasLine("INFO ,", "EXIT: Strm_Open, *puiMaxPayloadSize=" + std::to_string(payload) +
                                         ", *phStrm=" + handle + ", uiMaxPacketSize=65536"));
    CAM_STRM_REQUEST_HANDLE hReq = 0;
    void* data = nullptr;
    uint32_t size = 0;
    // An empty complete queue is traced as a warning, while a refused handle below is traced as an
    // error.
    EXPECT_EQ(Strm_DequeueRequest(hStrm, &hReq, &data, &size), CAM_API_STS_EMPTY_COMPLETE_QUEUE);
    EXPECT_TRUE(LogHasLine("WARN ,", "EXIT: Strm_DequeueRequest(CAM_API_STS_EMPTY_COMPLETE_QUEUE)"));
    ASSERT_EQ(Strm_Close(hStrm), 0u);
    // The first close removed the handle, so the second is refused.
    EXPECT_EQ(Strm_Close(hStrm), CAM_API_STS_INVALID_STREAM_HANDLE);
    EXPECT_TRUE(LogHasLine("ERROR,", "EXIT: Strm_Close(CAM_API_STS_INVALID_STREAM_HANDLE)"));

    // Simple mode: the open as asked and as made, no image yet shown as -1.
    ASSERT_EQ(Strm_OpenSimple(hCam, &hStrm, &payload, 0, 0, 0), 0u);
    snprintf(handle, sizeof handle, "0x%llX", static_cast<unsigned long long>(hCam));
    EXPECT_TRUE(LogHasLine("INFO ,", std::string("ENTER: Strm_OpenSimple, hCam=") + handle +
                                         ", uiApiBufferCount=0, uiMaxPacketSize=0"));
    snprintf(handle, sizeof handle, "0x%llX", static_cast<unsigned long long>(hStrm));
    EXPECT_TRUE(LogHasLine("INFO ,", std::string("EXIT: Strm_OpenSimple, *phStrm=") + handle +
                                         ", *puiMaxPayloadSize=" + std::to_string(payload)));
    uint32_t index = 0;
    ASSERT_EQ(Strm_GetCurrentBufferIndex(hStrm, &index), 0u);
    // No image has arrived yet, so the index is 0xFFFFFFFF, which the trace prints as a signed
    // value, -1.
    EXPECT_TRUE(LogHasLine("INFO ,", "EXIT: Strm_GetCurrentBufferIndex, *puiBufferIndex=-1"));
    // A count of 4 is refused as out of range; the trace shows the entry with the value asked for
    // and the exit as an error.
    EXPECT_EQ(SetApiInternalStrmRingBufferCountEx(4), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_TRUE(LogHasLine("INFO ,", "ENTER: SetApiInternalStrmRingBufferCountEx, uiCount=4"));
    EXPECT_TRUE(LogHasLine("ERROR,", "EXIT: SetApiInternalStrmRingBufferCountEx(CAM_API_STS_INVALID_PARAMETER)"));
    ASSERT_EQ(Strm_Close(hStrm), 0u);

    // Events: the size pointer missing, then the camera's size.
    CAM_EVENT_HANDLE hEvt = 0;
    // A null size pointer is traced as NULL on entry, and the open fails as an invalid parameter.
    EXPECT_EQ(Evt_Open(hCam, &hEvt, nullptr, 0), CAM_API_STS_INVALID_PARAMETER);
    snprintf(handle, sizeof handle, "0x%llX", static_cast<unsigned long long>(hCam));
    EXPECT_TRUE(LogHasLine("INFO ,", std::string("ENTER: Evt_Open, hCam=") + handle + ", *puiMaxPayloadSize=NULL"));
    EXPECT_TRUE(LogHasLine("ERROR,", "EXIT: Evt_Open(CAM_API_STS_INVALID_PARAMETER)"));
    ASSERT_EQ(Evt_Open(hCam, &hEvt, &size, 0), 0u);
    snprintf(handle, sizeof handle, "0x%llX", static_cast<unsigned long long>(hEvt));
    // The event channel's payload size comes from the camera and is 1024 here, whatever value size
    // held before the call.
    EXPECT_TRUE(LogHasLine("INFO ,", std::string("EXIT: Evt_Open, *phEvt=") + handle + ", *puiMaxPayloadSize=1024"));
    CAM_EVENT_INFO info = {};
    EXPECT_EQ(Evt_DequeueRequest(hEvt, &hReq, &info), CAM_API_STS_EMPTY_COMPLETE_QUEUE);
    // handle still holds the event handle, as formatted just above.
    EXPECT_TRUE(LogHasLine("INFO ,", std::string("ENTER: Evt_DequeueRequest, hEvt=") + handle));
    EXPECT_TRUE(LogHasLine("WARN ,", "EXIT: Evt_DequeueRequest(CAM_API_STS_EMPTY_COMPLETE_QUEUE)"));
    ASSERT_EQ(Evt_Close(hEvt), 0u);
    // A successful close is traced as a bare exit line with no status.
    EXPECT_TRUE(LogHasLine("INFO ,", "EXIT: Evt_Close"));
}
