// Streams of caller buffers on the simulated camera: frames with leader and trailer, the
// flush, the request information and the open's own rules.
#include <algorithm>
#include <cstring>
#include <vector>

#include "StreamCamera.h"

using namespace Orvu;

class StrmRequestTest : public StreamCamera {
protected:
    // Registers and queues `count` buffers of `size` bytes.
    void CreateRequests(size_t count, uint32_t size)
    {
        buffers.assign(count, std::vector<uint8_t>(size));
        requests.assign(count, 0);
        for (size_t i = 0; i < count; ++i) {
            ASSERT_EQ(Strm_CreateRequest(hStrm, buffers[i].data(), size, &requests[i]), 0u);
            ASSERT_EQ(Strm_EnqueueRequest(hStrm, requests[i]), 0u);
        }
    }

    CAM_STRM_HANDLE hStrm = 0;
    std::vector<std::vector<uint8_t>> buffers;
    std::vector<CAM_STRM_REQUEST_HANDLE> requests;
};

TEST_F(StrmRequestTest, FramesArriveInCallerBuffersAndAFlushHandsEveryRequestBack)
{
    CAM_SIGNAL_HANDLE signal = 0;
    ASSERT_EQ(Sys_CreateSignal(&signal), 0u);
    uint32_t payload = 0;  // asks for the camera's size
    ASSERT_EQ(Strm_Open(hCam, signal, &payload, &hStrm, 0), 0u);
    ASSERT_EQ(payload, CameraPayloadSize());
    std::vector<uint8_t> small(payload);
    CAM_STRM_REQUEST_HANDLE hSmall = 0;
    EXPECT_EQ(Strm_CreateRequest(hStrm, small.data(), payload - 1, &hSmall), CAM_API_STS_BUFFER_TOO_SMALL);
    CreateRequests(4, payload);

    CAM_STRM_REQUEST_HANDLE hReq = 77;
    void* data = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(Strm_DequeueRequest(hStrm, &hReq, &data, &size), CAM_API_STS_EMPTY_COMPLETE_QUEUE);
    EXPECT_EQ(hReq, 0u);

    const uint64_t sentBefore = FramesSent();
    ASSERT_EQ(Strm_Start(hStrm, 0), 0u);
    int frames = 0;
    uint64_t lastBlock = 0;
    ASSERT_TRUE(WaitFor([&] {
        Sys_WaitForSignal(signal, 100);
        while (Strm_DequeueRequest(hStrm, &hReq, &data, &size) == 0) {
            EXPECT_EQ(size, payload);
            CAM_STRM_REQUEST_INFO info;
            memset(&info, 0xAB, sizeof info);
            EXPECT_EQ(Strm_GetStrmReqInfo(hStrm, hReq, &info), 0u);
            EXPECT_EQ(info.pvPayloadBuf, data);
            EXPECT_EQ(info.uiPayloadSize, payload);
            EXPECT_EQ(memcmp(info.pvLeaderBuf, "U3VL", 4), 0);
            EXPECT_EQ(memcmp(info.pvTrailerBuf, "U3VT", 4), 0);
            for (uint8_t byte : info.reserved)
                EXPECT_EQ(byte, 0);
            uint64_t block = 0;
            memcpy(&block, static_cast<uint8_t*>(info.pvLeaderBuf) + 8, sizeof block);
            EXPECT_EQ(Stamped(data, size), block);
            if (frames++ > 0) {
                EXPECT_GT(block, lastBlock);
            }
            lastBlock = block;
            EXPECT_EQ(Strm_EnqueueRequest(hStrm, hReq), 0u);
        }
        return frames >= 10;
    }));
    ASSERT_EQ(Strm_Stop(hStrm), 0u);

    // Frames completed around the stop are handed back first (a frame cut short by the stop
    // with its failure), once every frame the camera sent has come in: each frame is handed back
    // or counted lost (a loaded machine requeues too late for some), never both. Then every
    // request goes back to the queue, and a flush completes all of them, each once.
    std::vector<CAM_STRM_REQUEST_HANDLE> done;
    uint64_t lost = 99;
    EXPECT_TRUE(WaitFor([&] {
        Sys_WaitForSignal(signal, 100);
        while (Strm_DequeueRequest(hStrm, &hReq, &data, &size) != CAM_API_STS_EMPTY_COMPLETE_QUEUE)
            done.push_back(hReq);
        EXPECT_EQ(Strm_GetLostCount(hStrm, &lost), 0u);
        return frames + done.size() + lost == FramesSent() - sentBefore;
    }));
    for (CAM_STRM_REQUEST_HANDLE h : done)
        ASSERT_EQ(Strm_EnqueueRequest(hStrm, h), 0u);
    ASSERT_EQ(Strm_FlushWaitQueue(hStrm), 0u);
    std::vector<CAM_STRM_REQUEST_HANDLE> flushed;
    while (Strm_DequeueRequest(hStrm, &hReq, &data, &size) == CAM_API_STS_FLUSH_REQUESTED)
        flushed.push_back(hReq);
    std::sort(flushed.begin(), flushed.end());
    std::vector<CAM_STRM_REQUEST_HANDLE> expected = requests;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(flushed, expected);
    EXPECT_EQ(Strm_DequeueRequest(hStrm, &hReq, &data, &size), CAM_API_STS_EMPTY_COMPLETE_QUEUE);

    for (CAM_STRM_REQUEST_HANDLE h : requests)
        EXPECT_EQ(Strm_ReleaseRequest(hStrm, h), 0u);
    EXPECT_EQ(Strm_ReleaseRequest(hStrm, requests[0]), CAM_API_STS_INVALID_REQUEST_HANDLE);
    EXPECT_EQ(Strm_Close(hStrm), 0u);
    EXPECT_EQ(Strm_Close(hStrm), CAM_API_STS_INVALID_STREAM_HANDLE);
    EXPECT_EQ(Sys_CloseSignal(signal), 0u);
}

TEST_F(StrmRequestTest, RequestInformationOfAnUnknownRequestStaysZero)
{
    uint32_t payload = 0;
    ASSERT_EQ(Strm_Open(hCam, 0, &payload, &hStrm, 0), 0u);
    CAM_STRM_REQUEST_INFO info;
    memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(Strm_GetStrmReqInfo(hStrm, 0x1234, &info), CAM_API_STS_INVALID_REQUEST_HANDLE);
    const CAM_STRM_REQUEST_INFO zero = {};
    EXPECT_EQ(memcmp(&info, &zero, sizeof info), 0);
    EXPECT_EQ(Strm_GetStrmReqInfo(hStrm, 0x1234, nullptr), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(Strm_DequeueRequest(hStrm, nullptr, nullptr, nullptr), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(Strm_Close(hStrm), 0u);
}

TEST_F(StrmRequestTest, OpenTakesTheCallersSizeAndRefusesASecondStream)
{
    EXPECT_EQ(Strm_Open(hCam, 0, nullptr, &hStrm, 0), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(hStrm, 0u);
    uint32_t payload = 0;
    EXPECT_EQ(Strm_Open(0x1234, 0, &payload, &hStrm, 0), CAM_API_STS_INVALID_CAMERA_HANDLE);
    payload = 5000;
    EXPECT_EQ(Strm_Open(0x1234, 0, &payload, &hStrm, 0), CAM_API_STS_INVALID_CAMERA_HANDLE);

    // A size the camera never sends is refused, with no stream behind it.
    for (uint32_t beyond : {CameraPayloadSize() + 1, 0xFFFFFFFFu}) {
        payload = beyond;
        EXPECT_EQ(Strm_Open(hCam, 0, &payload, &hStrm, 0), CAM_API_STS_INVALID_PARAMETER) << beyond;
        EXPECT_EQ(payload, beyond);
        EXPECT_EQ(hStrm, 0u);
    }

    // A size of the caller's is used as it is: buffers need only hold that much.
    payload = 5000;
    ASSERT_EQ(Strm_Open(hCam, 0, &payload, &hStrm, 0), 0u);
    EXPECT_EQ(payload, 5000u);
    std::vector<uint8_t> buffer(5000);
    CAM_STRM_REQUEST_HANDLE hReq = 0;
    EXPECT_EQ(Strm_CreateRequest(hStrm, buffer.data(), 4999, &hReq), CAM_API_STS_BUFFER_TOO_SMALL);
    EXPECT_EQ(Strm_CreateRequest(hStrm, buffer.data(), 5000, &hReq), 0u);

    // One stream per camera; the refused one leaves no handle behind.
    CAM_STRM_HANDLE second = 0;
    payload = 0;
    EXPECT_EQ(Strm_Open(hCam, 0, &payload, &second, 0), CAM_API_STS_ALREADY_OPENED);
    EXPECT_EQ(Strm_Close(second), CAM_API_STS_INVALID_STREAM_HANDLE);
    EXPECT_EQ(Strm_ReleaseRequest(hStrm, hReq), 0u);
    EXPECT_EQ(Strm_Close(hStrm), 0u);
}

// A transfer smaller than a stream leader could never take one: no frame, no error and no lost
// count would ever tell the caller. Both opens refuse it and say why; a leader's size streams.
TEST_F(StrmRequestTest, BothOpensRefuseATransferSizeBelowALeader)
{
    const bool logging = StartApiLog();
    uint32_t payload = 0;
    for (uint32_t packet : {1u, 51u}) {
        SCOPED_TRACE(packet);
        EXPECT_EQ(Strm_Open(hCam, 0, &payload, &hStrm, packet), CAM_API_STS_INVALID_PARAMETER);
        EXPECT_EQ(Strm_OpenSimple(hCam, &hStrm, &payload, 0, 0, packet), CAM_API_STS_INVALID_PARAMETER);
        EXPECT_EQ(hStrm, 0u);
        if (logging) {
            for (const char* function : {"Strm_Open", "Strm_OpenSimple"}) {
                const std::string note = std::string(function) + ": transfer size " + std::to_string(packet) +
                                         " is below the smallest, 52 (the stream leader).";
                EXPECT_NE(ApiLog().find(note), std::string::npos) << note;
            }
        }
    }
    CAM_SIGNAL_HANDLE signal = 0;
    ASSERT_EQ(Sys_CreateSignal(&signal), 0u);
    payload = 0;
    ASSERT_EQ(Strm_Open(hCam, signal, &payload, &hStrm, 52), 0u);
    CreateRequests(1, payload);
    ASSERT_EQ(Strm_Start(hStrm, 0), 0u);
    CAM_STRM_REQUEST_HANDLE hReq = 0;
    void* data = nullptr;
    uint32_t size = 0;
    CAM_API_STATUS status = CAM_API_STS_EMPTY_COMPLETE_QUEUE;
    EXPECT_TRUE(WaitFor([&] {
        Sys_WaitForSignal(signal, 100);
        status = Strm_DequeueRequest(hStrm, &hReq, &data, &size);
        return status != CAM_API_STS_EMPTY_COMPLETE_QUEUE;
    }));
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(size, payload);
    EXPECT_EQ(Strm_Stop(hStrm), 0u);
    EXPECT_EQ(Strm_Close(hStrm), 0u);
    EXPECT_EQ(Sys_CloseSignal(signal), 0u);
}
