// Simple-mode streams on the simulated camera: the ring of slots with its locks, the three
// callbacks, the image copy, the slot and internal buffer counts.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "StreamCamera.h"

using namespace Orvu;

class StrmSimpleTest : public StreamCamera {
protected:
    // Opens with `slots` slots and the default packet size; asserts success.
    void OpenSimple(uint32_t slots, CAM_SIGNAL_HANDLE signal = 0)
    {
        ASSERT_EQ(Strm_OpenSimple(hCam, &hStrm, &payload, signal, slots, 0), 0u);
        counts.stamped = Sim<uint64_t (*)(const void*, size_t)>("camsim_stamped_block_id");
    }

    CAM_STRM_HANDLE hStrm = 0;
    uint32_t payload = 12345;  // the open overwrites it
    CallbackCounts counts;
};

TEST_F(StrmSimpleTest, SlotsAreReadInPlaceWhileFramesArriveAndCopiedOnRequest)
{
    OpenSimple(0);  // 8 slots
    EXPECT_EQ(payload, CameraPayloadSize());
    _CAM_IMAGE_INFO info = {};
    EXPECT_EQ(Strm_LockBuffer(hStrm, 8, &info), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(Strm_UnlockBuffer(hStrm, 8), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(Strm_UnlockBuffer(hStrm, 7), 0u);  // not locked: nothing changes
    uint32_t index = 0;
    EXPECT_EQ(Strm_GetCurrentBufferIndex(hStrm, &index), 0u);
    EXPECT_EQ(index, 0xFFFFFFFFu);
    EXPECT_EQ(Strm_GetCurrentBufferIndex(hStrm, nullptr), CAM_API_STS_INVALID_PARAMETER);
    std::vector<uint8_t> copy(payload);
    uint32_t size = payload;
    EXPECT_EQ(Strm_ReadCurrentImage(hStrm, copy.data(), &size, nullptr), CAM_API_STS_UNSUCCESSFUL);

    ASSERT_EQ(Strm_SetCallbackImageAcquired(hStrm, &counts, CountAcquired), 0u);
    ASSERT_EQ(Strm_Start(hStrm, 0), 0u);
    // As a display loop does: the newest slot, locked, read and unlocked.
    int read = 0;
    ASSERT_TRUE(WaitFor([&] {
        if (Strm_GetCurrentBufferIndex(hStrm, &index) == 0 && index != 0xFFFFFFFF &&
            Strm_LockBuffer(hStrm, index, &info) == 0) {
            if (info.uiStatus == 0 && info.pvBuf != nullptr) {
                EXPECT_EQ(Stamped(info.pvBuf, info.uiBufSize), info.ullBlockId);
                EXPECT_EQ(info.uiSizeX, 320u);
                EXPECT_EQ(info.uiSizeY, 240u);
                EXPECT_EQ(info.uiPixelFormat, static_cast<uint32_t>(Mono8));
                ++read;
            }
            EXPECT_EQ(Strm_UnlockBuffer(hStrm, index), 0u);
        }
        return counts.acquired >= 30 && read >= 10;
    }, 60));

    // The copy needs room for the largest image, even when the newest one is smaller.
    size = payload - 1;
    EXPECT_EQ(Strm_ReadCurrentImage(hStrm, copy.data(), &size, &info), CAM_API_STS_BUFFER_TOO_SMALL);
    size = payload;
    memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(Strm_ReadCurrentImage(hStrm, copy.data(), &size, &info), 0u);
    EXPECT_EQ(size, payload);
    EXPECT_EQ(Stamped(copy.data(), size), info.ullBlockId);
    EXPECT_EQ(Strm_ReadCurrentImage(hStrm, nullptr, &size, nullptr), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(Strm_Stop(hStrm), 0u);
    EXPECT_EQ(Strm_Close(hStrm), 0u);
    EXPECT_EQ(counts.mismatches, 0);
}

TEST_F(StrmSimpleTest, ALockedSlotTurnsItsFramesIntoBusyReportsUntilItIsUnlocked)
{
    OpenSimple(3);
    ASSERT_EQ(Strm_SetCallbackImageAcquired(hStrm, &counts, CountAcquired), 0u);
    ASSERT_EQ(Strm_SetCallbackBufferBusy(hStrm, &counts, CountBusy), 0u);
    _CAM_IMAGE_INFO info = {};
    ASSERT_EQ(Strm_LockBuffer(hStrm, 0, &info), 0u);
    // Another thread cannot take the slot: it gives up after a few tries.
    std::thread other([&] {
        _CAM_IMAGE_INFO mine = {};
        EXPECT_EQ(Strm_LockBuffer(hStrm, 0, &mine), CAM_API_STS_UNSUCCESSFUL);
    });
    other.join();
    ASSERT_EQ(Strm_Start(hStrm, 0), 0u);
    ASSERT_TRUE(WaitFor([&] { return counts.busy >= 3; }));
    EXPECT_EQ(counts.busyIndex, 0u);
    EXPECT_EQ(counts.acquired, 0);
    ASSERT_EQ(Strm_UnlockBuffer(hStrm, 0), 0u);
    ASSERT_TRUE(WaitFor([&] { return counts.acquired >= 5; }));
    EXPECT_EQ(counts.mismatches, 0);
    EXPECT_EQ(Strm_Close(hStrm), 0u);
}

TEST_F(StrmSimpleTest, AFailedFrameReachesTheErrorCallbackWithItsStatusAndSlot)
{
    OpenSimple(4);
    ASSERT_EQ(Strm_SetCallbackImageAcquired(hStrm, &counts, CountAcquired), 0u);
    ASSERT_EQ(Strm_SetCallbackImageError(hStrm, &counts, CountError), 0u);
    ASSERT_EQ(Strm_Start(hStrm, 0), 0u);
    ASSERT_TRUE(WaitFor([&] { return counts.acquired >= 3; }));
    // A trailer of another block: the frame completes with packets missing.
    ASSERT_EQ(Sim<int (*)(int, int, uint32_t, uint64_t)>("camsim_set_stream_fault")(0, 2, 1, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return counts.errors >= 1; }));
    EXPECT_EQ(counts.lastError, static_cast<uint32_t>(CAM_API_STS_MISSING_PACKETS));
    EXPECT_LT(counts.errorIndex, 4u);
    const int before = counts.acquired;
    ASSERT_TRUE(WaitFor([&] { return counts.acquired >= before + 3; }));
    EXPECT_EQ(Strm_Close(hStrm), 0u);
    EXPECT_EQ(counts.mismatches, 0);
}

TEST_F(StrmSimpleTest, ANewRegistrationReplacesTheOldAndNullStopsTheCallback)
{
    CAM_SIGNAL_HANDLE signal = 0;
    ASSERT_EQ(Sys_CreateSignal(&signal), 0u);
    OpenSimple(4, signal);
    CallbackCounts second;
    ASSERT_EQ(Strm_SetCallbackImageAcquired(hStrm, &counts, CountAcquired), 0u);
    ASSERT_EQ(Strm_SetCallbackImageAcquired(hStrm, &second, CountAcquired), 0u);
    ASSERT_EQ(Strm_Start(hStrm, 0), 0u);
    // The signal given at the open announces new images too.
    EXPECT_EQ(Sys_WaitForSignal(signal, 20000), 0u);
    ASSERT_TRUE(WaitFor([&] { return second.acquired >= 3; }));
    EXPECT_EQ(counts.acquired, 0);

    ASSERT_EQ(Strm_SetCallbackImageAcquired(hStrm, &second, nullptr), 0u);
    const int atRemoval = second.acquired;
    // Images keep arriving, the callback no longer runs.
    _CAM_IMAGE_INFO info = {};
    uint64_t firstId = 0;
    ASSERT_TRUE(WaitFor([&] {
        uint32_t index = 0;
        if (Strm_GetCurrentBufferIndex(hStrm, &index) != 0 || index == 0xFFFFFFFF ||
            Strm_LockBuffer(hStrm, index, &info) != 0)
            return false;
        Strm_UnlockBuffer(hStrm, index);
        if (firstId == 0)
            firstId = info.ullImageId + 1;
        return info.ullImageId >= firstId + 5;
    }));
    EXPECT_EQ(second.acquired, atRemoval);
    EXPECT_EQ(Strm_Close(hStrm), 0u);
    EXPECT_EQ(Sys_CloseSignal(signal), 0u);
}

TEST_F(StrmSimpleTest, SlotCountsAndTheCamerasPayloadSizeAtOpen)
{
    struct Case {
        uint32_t slots;
        CAM_API_STATUS expected;
    } cases[] = {{2, CAM_API_STS_INVALID_PARAMETER}, {31, CAM_API_STS_INVALID_PARAMETER}, {3, 0}, {30, 0}};
    for (const Case& c : cases) {
        hStrm = 0;
        EXPECT_EQ(Strm_OpenSimple(hCam, &hStrm, &payload, 0, c.slots, 0), c.expected) << c.slots;
        if (c.expected == 0) {
            _CAM_IMAGE_INFO info = {};
            EXPECT_EQ(Strm_LockBuffer(hStrm, c.slots, &info), CAM_API_STS_INVALID_PARAMETER);
            EXPECT_EQ(Strm_Close(hStrm), 0u);
        } else {
            EXPECT_EQ(Strm_Close(hStrm), CAM_API_STS_INVALID_STREAM_HANDLE);
        }
    }
    EXPECT_EQ(Strm_OpenSimple(hCam, &hStrm, nullptr, 0, 0, 0), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(Strm_OpenSimple(0x1234, &hStrm, &payload, 0, 0, 0), CAM_API_STS_INVALID_CAMERA_HANDLE);
    EXPECT_EQ(Strm_OpenSimple(hCam, nullptr, &payload, 0, 0, 0), CAM_API_STS_INVALID_PARAMETER);
}

// The internal buffer count is process-wide, may be set before initialisation, and reaches
// the camera library with the next open (its trace line shows it).
class InternalBufferCountTest : public CamApiTest {};

TEST_F(InternalBufferCountTest, SetBeforeInitialisationItReachesLaterOpens)
{
    if (!DiskHasRoomForLogs())
        GTEST_SKIP() << "disk too full for the camera library's log, which shows the count";
    EXPECT_EQ(SetApiInternalStrmRingBufferCountEx(4), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(SetApiInternalStrmRingBufferCountEx(65), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(SetApiInternalStrmRingBufferCountEx(5), 0u);
    Start("[camera]\nwidth = 320\nheight = 240\npixel_formats = Mono8\n");
    const std::string camLog = sdk.Dir() + "/camlib-log.txt";
    ASSERT_EQ(Log_InitializeFileCamEx(1, camLog.c_str(), false, 0), 0u);
    const CAM_HANDLE hCam = Open();
    CAM_STRM_HANDLE hStrm = 0;
    uint32_t payload = 0;
    ASSERT_EQ(Strm_OpenSimple(hCam, &hStrm, &payload, 0, 3, 0), 0u);
    EXPECT_EQ(SetApiInternalStrmRingBufferCountEx(64), 0u);
    EXPECT_EQ(Strm_Close(hStrm), 0u);
    ASSERT_EQ(Strm_OpenSimple(hCam, &hStrm, &payload, 0, 3, 0), 0u);
    EXPECT_EQ(Strm_Close(hStrm), 0u);
    Log_TerminateCamEx(1);
    const std::string text = ReadFile(camLog);
    const size_t first = text.find("iReqCnt=3, iApiAddReqCnt=5");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find("iReqCnt=3, iApiAddReqCnt=64", first), std::string::npos) << text;
}

// The host's usbfs memory (usbcore.usbfs_memory_mb) too small for the stream's transfers: the
// open is refused as unsuccessful and leaves no stream behind, so the same open succeeds once
// the limit allows it.
TEST_F(StrmSimpleTest, AStreamBeyondTheUsbfsMemoryLimitIsRefused)
{
    const auto setLimit = Sim<int (*)(uint64_t)>("camsim_set_usbfs_memory");
    const auto used = Sim<uint64_t (*)()>("camsim_usbfs_memory_used");
    ASSERT_EQ(setLimit(used() + (1u << 20)), 0);
    EXPECT_EQ(Strm_OpenSimple(hCam, &hStrm, &payload, 0, 0, 0), CAM_API_STS_UNSUCCESSFUL);
    ASSERT_EQ(setLimit(16u << 20), 0);  // the kernel's default
    OpenSimple(0);
    ASSERT_EQ(Strm_Start(hStrm, 0), 0u);
    _CAM_IMAGE_INFO info = {};
    std::vector<uint8_t> copy(payload);
    ASSERT_TRUE(WaitFor([&] {
        uint32_t size = payload;
        return Strm_ReadCurrentImage(hStrm, copy.data(), &size, &info) == 0;
    }));
    EXPECT_EQ(Strm_Close(hStrm), 0u);
}
