// The stream engine against the scripted transport, whose completions the test drives:
// streaming interface registers, the request model, and the simple mode's ring, threads
// and callbacks.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "CU3vStream.h"
#include "CamList.h"
#include "FakeTransport.h"
#include "OrvuU3vCamApi.h"
#include "TestSdk.h"
#include "UcLog.h"

namespace {

// Base address of the streaming interface registers as the fake transport's word hook reads them;
// the first test adds the offsets 0x1C to 0x28 to it.
constexpr uint64_t kSirm = 0x20000;
// Every stream here is opened with this payload size and every buffer is sized to it; a buffer or
// copy target of kPayload - 1 bytes is refused with 14 even when the image itself is smaller.
constexpr uint32_t kPayload = 4096;

// Gives each test an initialized system, an open camera 1 and the fake transport's hooks; the
// TestSdk member is built before SetUp runs, so its environment is in place before
// UC_Sys_Initialize.
class StreamFake : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(UC_Sys_Initialize(), 0u);
        ASSERT_EQ(UC_Cam_Open(1, nullptr, &hCam, false, nullptr), 0u);
        // complete(status, size, block id) ends the oldest queued request, queued() counts the
        // requests the transport holds, and word(address) reads a device register.
        complete = sdk.Hook<fake_complete_stream_fn>("fake_complete_stream");
        queued = sdk.Hook<fake_queued_stream_fn>("fake_queued_stream");
        word = sdk.Hook<fake_get_word_fn>("fake_get_word");
        ASSERT_NE(complete, nullptr);
    }
    void TearDown() override { UC_Sys_Terminate(); }

    // The library pools ring + extra buffers; an extra count of 0 or below gives 5 and counts
    // above 64 give 64, as SimpleModeParametersAndPoolSize checks.
    uint32_t OpenSimple(uint32_t ring = 5, int32_t extra = 0)
    {
        return UC_Strm_OpenSimple(hCam, nullptr, kPayload, 0, ring, extra, &hStrm);
    }

    // CAMLIB_FAKE_COMPLETE names the transport library that TestSdk links into its SDK folder.
    TestSdk sdk{CAMLIB_FAKE_COMPLETE};
    uint64_t hCam = 0;
    uint64_t hStrm = 0;
    fake_complete_stream_fn complete = nullptr;
    fake_queued_stream_fn queued = nullptr;
    fake_get_word_fn word = nullptr;
};

// What the callbacks saw; the test thread reads it under the lock.
struct Seen {
    // Guards the vectors below, which callbacks fill on the notification thread while the test
    // thread reads them.
    std::mutex lock;
    std::vector<uint32_t> acquiredIndex;
    std::vector<uint64_t> acquiredImageId;
    std::vector<uint64_t> acquiredBlockId;
    std::vector<std::pair<uint32_t, uint32_t>> errors;  // status, index
    std::vector<uint32_t> lost;
    // While true, OnAcquired spins inside the callback and keeps the notification thread busy, so
    // later frames pile up in the ring.
    std::atomic<bool> block{false};
    // Number of OnAcquired calls running now; the test waits for 1 to know the callback was
    // entered and for 0 to know it left.
    std::atomic<int> inside{0};

    size_t Acquired()
    {
        std::lock_guard<std::mutex> guard(lock);
        return acquiredIndex.size();
    }
};

// The record is made before inside is counted, so once inside reads 1 the record is already there;
// the lock is released before the spin, so the test can read Seen while the callback is held.
void OnAcquired(uint64_t, uint64_t, _UC_IMAGE_INFO* info, uint32_t index, void* context)
{
    auto* seen = static_cast<Seen*>(context);
    {
        std::lock_guard<std::mutex> guard(seen->lock);
        seen->acquiredIndex.push_back(index);
        seen->acquiredImageId.push_back(info->ullImageId);
        seen->acquiredBlockId.push_back(info->ullBlockId);
    }
    ++seen->inside;
    while (seen->block)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    --seen->inside;
}

// Keeps the status and slot of each failed frame, e.g. (4106, 0) for a frame completed with
// transport status 5 into slot 0.
void OnError(uint64_t, uint64_t, uint32_t status, uint32_t index, void* context)
{
    auto* seen = static_cast<Seen*>(context);
    std::lock_guard<std::mutex> guard(seen->lock);
    seen->errors.emplace_back(status, index);
}

// Keeps the slot index of each frame dropped because its slot was busy.
void OnLost(uint64_t, uint64_t, uint32_t index, void* context)
{
    auto* seen = static_cast<Seen*>(context);
    std::lock_guard<std::mutex> guard(seen->lock);
    seen->lost.push_back(index);
}

}  // namespace

// Each case reads back the packet size, the count of full packets and the remainder, which is
// split into remainder - 32 and 32 only when it exceeds 32 and the payload is no multiple of
// 65536. Example: 1000000 bytes in 65536-byte packets gives 15 full packets (983040 bytes) and a
// remainder of 16960, written as 16928 and 32.
TEST_F(StreamFake, StreamingInterfaceRegistersFollowPayloadAndPacketSize)
{
    const struct {
        int32_t payload;
        uint32_t packet;
        uint32_t size, count, final1, final2;
    } cases[] = {
        {1000000, 65536, 65536, 15, 1000000 - 15 * 65536 - 32, 32},
        {131072, 65536, 65536, 2, 0, 0},
        {131072, 1000, 1000, 131, 72, 0},  // a multiple of 65536: the remainder is not split
        {100, 0, 65536, 0, 68, 32},        // packet size 0 stands for 65536
        {65536 + 20, 65536, 65536, 1, 20, 0},
        {65536 + 32, 65536, 65536, 1, 32, 0},  // a remainder of exactly 32 is not split
        {65536 + 33, 65536, 65536, 1, 1, 32},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(UC_Strm_Open(hCam, nullptr, c.payload, c.packet, &hStrm), 0u);
        EXPECT_EQ(word(kSirm + 0x1C), c.size) << c.payload << "/" << c.packet;
        EXPECT_EQ(word(kSirm + 0x20), c.count) << c.payload << "/" << c.packet;
        EXPECT_EQ(word(kSirm + 0x24), c.final1) << c.payload << "/" << c.packet;
        EXPECT_EQ(word(kSirm + 0x28), c.final2) << c.payload << "/" << c.packet;
        EXPECT_EQ(UC_Strm_Close(hStrm), 0u);
    }
    // A zero payload is refused with 13.
    EXPECT_EQ(UC_Strm_Open(hCam, nullptr, 0, 0, &hStrm), 13u);
}

TEST_F(StreamFake, RequestModelHandsBackCompletedBuffers)
{
    ASSERT_EQ(UC_Strm_Open(hCam, nullptr, kPayload, 0, &hStrm), 0u);
    std::vector<uint8_t> a(kPayload), b(kPayload);
    uint64_t hA = 0, hB = 0;
    // A buffer shorter than the payload gives 14; a null pointer gives 13 even with a size of -1,
    // so the pointer is checked before the size; a real pointer with -1 gives 14.
    EXPECT_EQ(UC_Strm_RegisterBuffer(hStrm, a.data(), kPayload - 1, &hA), 14u);
    EXPECT_EQ(UC_Strm_RegisterBuffer(hStrm, nullptr, kPayload, &hA), 13u);
    EXPECT_EQ(UC_Strm_RegisterBuffer(hStrm, nullptr, -1, &hA), 13u);
    EXPECT_EQ(UC_Strm_RegisterBuffer(hStrm, a.data(), -1, &hA), 14u);
    ASSERT_EQ(UC_Strm_RegisterBuffer(hStrm, a.data(), kPayload, &hA), 0u);
    ASSERT_EQ(UC_Strm_RegisterBuffer(hStrm, b.data(), kPayload, &hB), 0u);
    // A handle that was never registered gives 10.
    EXPECT_EQ(UC_Strm_QueueBuffer(hStrm, hA + 1), 10u);
    ASSERT_EQ(UC_Strm_QueueBuffer(hStrm, hA), 0u);
    ASSERT_EQ(UC_Strm_QueueBuffer(hStrm, hB), 0u);

    uint64_t hBuf = 77;
    void* payload = nullptr;
    void* leader = nullptr;
    void* trailer = nullptr;
    uint32_t size = 0;
    // With nothing completed, GetBuffer returns 20 and leaves the out handle as it was, so 77
    // survives.
    EXPECT_EQ(UC_Strm_GetBuffer(hStrm, &hBuf, &payload, &size, &leader, &trailer), 20u);
    EXPECT_EQ(hBuf, 77u);

    // Requests complete in queue order: this first completion fills hA with 1000 bytes, plus the
    // leader and trailer that the fake tags U3VL and U3VT.
    ASSERT_EQ(complete(0, 1000, 41), 0);
    ASSERT_EQ(UC_Strm_GetBuffer(hStrm, &hBuf, &payload, &size, &leader, &trailer), 0u);
    EXPECT_EQ(hBuf, hA);
    EXPECT_EQ(payload, a.data());
    EXPECT_EQ(size, 1000u);
    ASSERT_NE(leader, nullptr);
    ASSERT_NE(trailer, nullptr);
    EXPECT_EQ(memcmp(leader, "U3VL", 4), 0);
    EXPECT_EQ(memcmp(trailer, "U3VT", 4), 0);

    // Transport status 5 comes back as 4106, and the request is still handed back with its handle,
    // here hB; leader and trailer outputs may be null.
    ASSERT_EQ(complete(5, 500, 42), 0);  // missing packets
    hBuf = 0;
    EXPECT_EQ(UC_Strm_GetBuffer(hStrm, &hBuf, &payload, &size, nullptr, nullptr), 4106u);
    EXPECT_EQ(hBuf, hB);

    _UC_BUF_INFO info = {};
    // hA's information still shows its last completion, the payload pointer and 1000 bytes, after
    // GetBuffer took it back; a null info pointer gives 13.
    EXPECT_EQ(UC_Strm_GetBufferInformation(hStrm, hA, &info), 0u);
    EXPECT_EQ(info.pPayload, a.data());
    EXPECT_EQ(info.uiPayloadSize, 1000u);
    EXPECT_EQ(UC_Strm_GetBufferInformation(hStrm, hA, nullptr), 13u);

    // Flushed requests come back with the flush status.
    ASSERT_EQ(UC_Strm_QueueBuffer(hStrm, hA), 0u);
    EXPECT_EQ(UC_Strm_FlushQueue(hStrm), 0u);
    EXPECT_EQ(UC_Strm_GetBuffer(hStrm, &hBuf, &payload, &size, nullptr, nullptr), 4107u);
    EXPECT_EQ(hBuf, hA);

    uint64_t lost = 0;
    EXPECT_EQ(UC_Strm_GetLostCount(hStrm, &lost), 0u);
    EXPECT_EQ(lost, 3u);
    EXPECT_EQ(UC_Strm_DeregisterBuffer(hStrm, hB), 0u);
    // The second deregistration of hB gives 10 because the handle no longer exists.
    EXPECT_EQ(UC_Strm_DeregisterBuffer(hStrm, hB), 10u);
    // Simple-mode functions refuse a request-model stream.
    uint32_t index = 0;
    EXPECT_EQ(UC_Strm_GetApiCurrentBufferIndex(hStrm, &index), 9u);
    EXPECT_EQ(UC_Strm_Close(hStrm), 0u);
    // An already closed stream handle gives 9, the same code as a request made on the wrong kind
    // of stream.
    EXPECT_EQ(UC_Strm_Close(hStrm), 9u);
}

TEST_F(StreamFake, BufferHeldByTheTransportCannotBeDeregistered)
{
    // The transport writes into a queued request (and hands a completed one back), so its record
    // stays until the request is taken back.
    ASSERT_EQ(UC_Strm_Open(hCam, nullptr, kPayload, 0, &hStrm), 0u);
    std::vector<uint8_t> a(kPayload);
    uint64_t hA = 0;
    ASSERT_EQ(UC_Strm_RegisterBuffer(hStrm, a.data(), kPayload, &hA), 0u);
    ASSERT_EQ(UC_Strm_QueueBuffer(hStrm, hA), 0u);
    EXPECT_EQ(UC_Strm_DeregisterBuffer(hStrm, hA), 0x805u) << "queued";
    ASSERT_EQ(complete(0, 1000, 7), 0);
    EXPECT_EQ(UC_Strm_DeregisterBuffer(hStrm, hA), 0x805u) << "completed, not yet taken";
    uint64_t hBuf = 0;
    void* payload = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(UC_Strm_GetBuffer(hStrm, &hBuf, &payload, &size, nullptr, nullptr), 0u);
    ASSERT_EQ(hBuf, hA);
    // Only after GetBuffer has taken the request back does deregistration succeed, and then
    // a.data() can be registered again as hB.
    EXPECT_EQ(UC_Strm_DeregisterBuffer(hStrm, hA), 0u);

    // A flushed request too, until it is taken back.
    uint64_t hB = 0;
    ASSERT_EQ(UC_Strm_RegisterBuffer(hStrm, a.data(), kPayload, &hB), 0u);
    ASSERT_EQ(UC_Strm_QueueBuffer(hStrm, hB), 0u);
    ASSERT_EQ(UC_Strm_FlushQueue(hStrm), 0u);
    EXPECT_EQ(UC_Strm_DeregisterBuffer(hStrm, hB), 0x805u);
    EXPECT_EQ(UC_Strm_GetBuffer(hStrm, &hBuf, &payload, &size, nullptr, nullptr), 4107u);
    EXPECT_EQ(UC_Strm_DeregisterBuffer(hStrm, hB), 0u);
    EXPECT_EQ(UC_Strm_Close(hStrm), 0u);
}

TEST_F(StreamFake, SimpleModeParametersAndPoolSize)
{
    // Rings of 2 and 31 slots are refused with 13; 3 and 30 are the bounds accepted here.
    EXPECT_EQ(OpenSimple(2), 13u);
    EXPECT_EQ(OpenSimple(31), 13u);
    ASSERT_EQ(OpenSimple(3, 0), 0u);
    // The pool is the 3 slots plus the 5 extra buffers that an extra count of 0 gives.
    EXPECT_EQ(queued(), 3 + 5);
    ASSERT_EQ(UC_Strm_Close(hStrm), 0u);
    ASSERT_EQ(OpenSimple(30, 100), 0u);
    // An extra count of 100 is capped at 64, so 94 buffers.
    EXPECT_EQ(queued(), 30 + 64);
    ASSERT_EQ(UC_Strm_Close(hStrm), 0u);
    ASSERT_EQ(OpenSimple(4, -3), 0u);
    // A negative extra count is handled like 0: 4 + 5 = 9.
    EXPECT_EQ(queued(), 4 + 5);
    uint64_t hBuf = 0;
    std::vector<uint8_t> buffer(kPayload);
    // Buffer registration belongs to the request model and is refused with 9 on a simple stream.
    EXPECT_EQ(UC_Strm_RegisterBuffer(hStrm, buffer.data(), kPayload, &hBuf), 9u);
}

TEST_F(StreamFake, SimpleModeFillsTheRingInOrder)
{
    ASSERT_EQ(OpenSimple(3), 0u);
    uint32_t index = 0;
    // Before any image the current index is 0xFFFFFFFF, and GetImage returns 0xFFFFFFFF instead of
    // copying.
    EXPECT_EQ(UC_Strm_GetApiCurrentBufferIndex(hStrm, &index), 0u);
    EXPECT_EQ(index, 0xFFFFFFFFu);
    std::vector<uint8_t> copy(kPayload);
    uint32_t size = kPayload;
    EXPECT_EQ(UC_Strm_GetImage(hStrm, copy.data(), &size, nullptr), 0xFFFFFFFFu);

    // Each frame is waited for until the current slot shows its block id, so the four completions
    // land one at a time in slots 0, 1, 2 and then 0 again.
    for (uint64_t block = 1; block <= 4; ++block) {
        ASSERT_EQ(complete(0, 2048, block), 0);
        ASSERT_TRUE(WaitFor([&] {
            _UC_IMAGE_INFO info = {};
            uint32_t current = 0;
            if (UC_Strm_GetApiCurrentBufferIndex(hStrm, &current) != 0 || current == 0xFFFFFFFF)
                return false;
            // Reading a slot's info takes a lock, which is released at once so the notification
            // thread can reuse the slot.
            if (UC_Strm_LockApiImageBufferPointer(hStrm, current, &info) != 0)
                return false;
            UC_Strm_UnlockApiImageBufferPointer(hStrm, current);
            return info.ullBlockId == block;
        }));
    }
    ASSERT_EQ(UC_Strm_GetApiCurrentBufferIndex(hStrm, &index), 0u);
    EXPECT_EQ(index, 0u);  // the fourth image went round to slot 0
    _UC_IMAGE_INFO info = {};
    ASSERT_EQ(UC_Strm_LockApiImageBufferPointer(hStrm, 0, &info), 0u);
    EXPECT_EQ(info.ullImageId, 3u);  // the first image has id 0
    EXPECT_EQ(info.uiBufSize, 2048u);
    EXPECT_EQ(info.uiSizeX, 16u);
    EXPECT_EQ(info.uiPixelFormat, 0x01080001u);
    EXPECT_EQ(UC_Strm_UnlockApiImageBufferPointer(hStrm, 0), 0u);

    size = kPayload - 1;
    // The size check is made against the payload size, not the 2048-byte image: a target one byte
    // short of kPayload is refused with 14.
    EXPECT_EQ(UC_Strm_GetImage(hStrm, copy.data(), &size, &info), 14u);
    size = kPayload;
    ASSERT_EQ(UC_Strm_GetImage(hStrm, copy.data(), &size, &info), 0u);
    // On success, size is rewritten to the image's 2048 bytes.
    EXPECT_EQ(size, 2048u);
    uint64_t stamped = 0;
    memcpy(&stamped, copy.data(), 8);
    // The fake stamps the block id into the first 8 bytes of the payload, so the copy of the
    // newest image, block 4, reads 4.
    EXPECT_EQ(stamped, 4u);

    // Slot 3 lies past a 3-slot ring and a null info is refused; both give 13.
    EXPECT_EQ(UC_Strm_LockApiImageBufferPointer(hStrm, 3, &info), 13u);
    EXPECT_EQ(UC_Strm_LockApiImageBufferPointer(hStrm, 1, nullptr), 13u);
    EXPECT_EQ(UC_Strm_UnlockApiImageBufferPointer(hStrm, 3), 13u);
    // Every pool buffer is back at the transport or held by a slot.
    EXPECT_EQ(queued(), 3 + 5 - 3);
}

TEST_F(StreamFake, SlotLockedByTheApplicationMakesItsFramesBusy)
{
    Seen seen;
    ASSERT_EQ(OpenSimple(3), 0u);
    ASSERT_EQ(UC_Strm_SetCallbackLostImage(hStrm, &seen, OnLost), 0u);
    ASSERT_EQ(UC_Strm_SetCallbackImageAcquired(hStrm, &seen, OnAcquired), 0u);
    _UC_IMAGE_INFO info = {};
    // Slot 0 is locked before any frame arrives, so the first frame, which would go into slot 0,
    // finds it busy.
    ASSERT_EQ(UC_Strm_LockApiImageBufferPointer(hStrm, 0, &info), 0u);
    // The transport's count before the frame, taken to show that the dropped frame's buffer is
    // queued again.
    const int pool = queued();
    ASSERT_EQ(complete(0, 100, 1), 0);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> guard(seen.lock);
        return !seen.lost.empty();
    }));
    EXPECT_EQ(seen.lost[0], 0u);
    EXPECT_EQ(queued(), pool);  // the busy frame's buffer went straight back
    uint32_t index = 7;
    UC_Strm_GetApiCurrentBufferIndex(hStrm, &index);
    EXPECT_EQ(index, 0xFFFFFFFFu);  // the ring did not move past the locked slot
    EXPECT_EQ(seen.Acquired(), 0u);

    // After the unlock the next frame can use slot 0 and is reported as acquired.
    ASSERT_EQ(UC_Strm_UnlockApiImageBufferPointer(hStrm, 0), 0u);
    ASSERT_EQ(complete(0, 100, 2), 0);
    ASSERT_TRUE(WaitFor([&] { return seen.Acquired() == 1; }));
    std::lock_guard<std::mutex> guard(seen.lock);
    EXPECT_EQ(seen.acquiredIndex[0], 0u);
    EXPECT_EQ(seen.acquiredImageId[0], 1u);  // the busy frame used up id 0
}

TEST_F(StreamFake, OnlyTheNewestOfSeveralWaitingImagesIsReported)
{
    Seen seen;
    ASSERT_EQ(OpenSimple(6), 0u);
    ASSERT_EQ(UC_Strm_SetCallbackImageAcquired(hStrm, &seen, OnAcquired), 0u);
    // The first image's callback (slot 0) is held, so the next three frames arrive while the
    // notification thread is busy.
    seen.block = true;
    ASSERT_EQ(complete(0, 100, 1), 0);
    ASSERT_TRUE(WaitFor([&] { return seen.inside == 1; }));
    // Three more images arrive while the callback of the first still runs.
    for (uint64_t block = 2; block <= 4; ++block)
        ASSERT_EQ(complete(0, 100, block), 0);
    // Blocks 2 to 4 fill slots 1 to 3, so the current index reaches 3 with no further callback.
    ASSERT_TRUE(WaitFor([&] {
        uint32_t index = 0;
        return UC_Strm_GetApiCurrentBufferIndex(hStrm, &index) == 0 && index == 3;
    }));
    seen.block = false;
    // After the release exactly one more callback comes, for the newest slot 3 with block 4; slots
    // 1 and 2 are skipped.
    ASSERT_TRUE(WaitFor([&] { return seen.Acquired() == 2; }));
    // The pause gives any further callback time to show up before the count is checked again.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::lock_guard<std::mutex> guard(seen.lock);
    ASSERT_EQ(seen.acquiredIndex.size(), 2u);
    EXPECT_EQ(seen.acquiredIndex[1], 3u);
    EXPECT_EQ(seen.acquiredBlockId[1], 4u);
}

TEST_F(StreamFake, FailedFrameFillsItsSlotAndIsReportedAsError)
{
    Seen seen;
    ASSERT_EQ(OpenSimple(3), 0u);
    ASSERT_EQ(UC_Strm_SetCallbackImageError(hStrm, &seen, OnError), 0u);
    ASSERT_EQ(UC_Strm_SetCallbackImageAcquired(hStrm, &seen, OnAcquired), 0u);
    // Transport status 5 fails the frame: the error callback gets 4106 with slot 0, and no
    // acquired callback runs.
    ASSERT_EQ(complete(5, 100, 1), 0);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> guard(seen.lock);
        return !seen.errors.empty();
    }));
    {
        std::lock_guard<std::mutex> guard(seen.lock);
        EXPECT_EQ(seen.errors[0], std::make_pair(4106u, 0u));
    }
    _UC_IMAGE_INFO info = {};
    // The failed frame still occupies slot 0, and the slot carries its status.
    ASSERT_EQ(UC_Strm_LockApiImageBufferPointer(hStrm, 0, &info), 0u);
    EXPECT_EQ(info.uiStatus, 4106u);
    UC_Strm_UnlockApiImageBufferPointer(hStrm, 0);
    std::vector<uint8_t> copy(kPayload);
    uint32_t size = kPayload;
    // GetImage of the newest image returns that status, 4106, instead of 0.
    EXPECT_EQ(UC_Strm_GetImage(hStrm, copy.data(), &size, nullptr), 4106u);
    EXPECT_EQ(seen.Acquired(), 0u);
}

TEST_F(StreamFake, UnlockNeverReleasesALockTheApplicationDidNotTake)
{
    Seen seen;
    ASSERT_EQ(OpenSimple(3), 0u);
    ASSERT_EQ(UC_Strm_SetCallbackImageAcquired(hStrm, &seen, OnAcquired), 0u);
    seen.block = true;
    ASSERT_EQ(complete(0, 100, 1), 0);
    ASSERT_TRUE(WaitFor([&] { return seen.inside == 1; }));
    // The notification thread holds slot 0 for the callback.
    EXPECT_EQ(UC_Strm_UnlockApiImageBufferPointer(hStrm, 0), 0u);
    _UC_IMAGE_INFO info = {};
    EXPECT_EQ(UC_Strm_LockApiImageBufferPointer(hStrm, 0, &info), 0xFFFFFFFFu);
    seen.block = false;
    ASSERT_TRUE(WaitFor([&] { return seen.inside == 0; }));
    // The slot is freed on the notification thread after the callback returns, so it is polled
    // rather than tried once.
    ASSERT_TRUE(WaitFor([&] { return UC_Strm_LockApiImageBufferPointer(hStrm, 0, &info) == 0; }));
    UC_Strm_UnlockApiImageBufferPointer(hStrm, 0);
}

TEST_F(StreamFake, ClearedCallbackNeverRunsAfterTheSetterReturned)
{
    Seen seen;
    ASSERT_EQ(OpenSimple(3), 0u);
    ASSERT_EQ(UC_Strm_SetCallbackImageAcquired(hStrm, &seen, OnAcquired), 0u);
    std::atomic<bool> stop{false};
    // A second thread completes a frame every 200 microseconds, so callbacks keep running while
    // the callback is cleared.
    std::thread frames([&] {
        for (uint64_t block = 1; !stop; ++block) {
            complete(0, 100, block);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    ASSERT_TRUE(WaitFor([&] { return seen.Acquired() >= 5; }));
    // Clearing returns only when no call is in progress: inside is 0 at return, and the count
    // stays at atReturn through 300 ms more of frames.
    ASSERT_EQ(UC_Strm_SetCallbackImageAcquired(hStrm, nullptr, nullptr), 0u);
    size_t atReturn = seen.Acquired();
    EXPECT_EQ(seen.inside, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
    frames.join();
    EXPECT_EQ(seen.Acquired(), atReturn);
}

namespace {

// Handles and results shared with CloseInsideCallback; the statuses are atomics because the
// callback writes them on the notification thread while the test thread polls done.
struct CloseFromCallback {
    uint64_t hStrm = 0;
    uint64_t hCam = 0;
    std::atomic<uint32_t> status{0};
    std::atomic<uint32_t> cameraStatus{0};
    std::atomic<uint32_t> systemStatus{0};
    std::atomic<bool> done{false};
};

// Only the first call tries to close the stream, the camera and the system from inside the
// callback; done stops later frames from trying again.
void CloseInsideCallback(uint64_t, uint64_t, _UC_IMAGE_INFO*, uint32_t, void* context)
{
    auto* state = static_cast<CloseFromCallback*>(context);
    if (!state->done) {
        state->status = UC_Strm_Close(state->hStrm);
        state->cameraStatus = UC_Cam_Close(state->hCam);
        state->systemStatus = UC_Sys_Terminate();
        state->done = true;
    }
}

}  // namespace

TEST_F(StreamFake, ClosingOrEndingFromItsOwnCallbackIsRefused)
{
    CloseFromCallback state;
    ASSERT_EQ(OpenSimple(3), 0u);
    state.hStrm = hStrm;
    state.hCam = hCam;
    ASSERT_EQ(UC_Strm_SetCallbackImageAcquired(hStrm, &state, CloseInsideCallback), 0u);
    ASSERT_EQ(complete(0, 100, 1), 0);
    ASSERT_TRUE(WaitFor([&] { return state.done.load(); }));
    // All three are refused with 0x805 from inside the stream's own callback, and the system stays
    // initialized.
    EXPECT_EQ(state.status, 0x805u);
    EXPECT_EQ(state.cameraStatus, 0x805u);
    EXPECT_EQ(state.systemStatus, 0x805u);
    EXPECT_TRUE(GetInitFlg());
    // The stream is still there and closes normally from the application's thread.
    EXPECT_EQ(UC_Strm_Close(hStrm), 0u);
    EXPECT_EQ(UC_Cam_Close(hCam), 0u);
}

TEST_F(StreamFake, CallersSignalIsSetForAcquiredImages)
{
    _U3V_SIG_HANDLE* signal = nullptr;
    ASSERT_EQ(UC_SysCreateSignal(&signal), 0u);
    ASSERT_EQ(UC_Strm_OpenSimple(hCam, signal, kPayload, 0, 3, 0, &hStrm), 0u);
    // Before any frame, a wait of 0 on the signal returns 18.
    EXPECT_EQ(UC_SysWaitForSignal(signal, 0), 18u);
    ASSERT_EQ(complete(0, 100, 1), 0);
    // An acquired image sets the caller's signal.
    EXPECT_EQ(UC_SysWaitForSignal(signal, 20000), 0u);
    // A failed frame is no acquired image.
    ASSERT_EQ(complete(5, 100, 2), 0);
    EXPECT_EQ(UC_SysWaitForSignal(signal, 300), 18u);
    EXPECT_EQ(UC_Strm_Close(hStrm), 0u);
    // The signal is closed only after the stream that sets it.
    UC_SysCloseSignal(signal);
}

TEST_F(StreamFake, CloseDoesNotWaitForASlotTheApplicationForgotToUnlock)
{
    Seen seen;
    ASSERT_EQ(OpenSimple(3), 0u);
    ASSERT_EQ(UC_Strm_SetCallbackImageAcquired(hStrm, &seen, OnAcquired), 0u);
    // Frame 1's callback (slot 0) is held, so frame 2 lands in slot 1 and waits to be announced.
    seen.block = true;
    ASSERT_EQ(complete(0, 100, 1), 0);
    ASSERT_TRUE(WaitFor([&] { return seen.inside == 1; }));
    ASSERT_EQ(complete(0, 100, 2), 0);
    ASSERT_TRUE(WaitFor([&] {
        uint32_t index = 0;
        return UC_Strm_GetApiCurrentBufferIndex(hStrm, &index) == 0 && index == 1;
    }));
    // The application takes slot 1; the notification thread will want it next.
    _UC_IMAGE_INFO info = {};
    ASSERT_EQ(UC_Strm_LockApiImageBufferPointer(hStrm, 1, &info), 0u);
    seen.block = false;
    std::atomic<bool> closed{false};
    // Close runs on a thread of its own, so a close that never returns can be detected.
    std::thread closer([&] {
        EXPECT_EQ(UC_Strm_Close(hStrm), 0u);
        closed = true;
    });
    // A closer that never finished could not be joined, so the process ends with status 1 instead
    // of hanging.
    if (!WaitFor([&] { return closed.load(); })) {
        ADD_FAILURE() << "the close waited for the application's slot lock";
        std::_Exit(1);
    }
    closer.join();
}

namespace {

// Copies the newest image from inside the image-acquired callback, whose slot the
// notification thread holds for the call.
struct CopyInCallback {
    uint64_t hStrm = 0;
    // Starts non-zero, so the check for 0 fails if the callback never stored a status.
    std::atomic<uint32_t> status{0xFFFF};
    std::atomic<uint64_t> stamped{0};
    std::atomic<bool> done{false};
};

// Copies the newest image, whose slot the calling callback holds; stamped gets the block id from
// the copy's first 8 bytes.
void CopyInsideCallback(uint64_t, uint64_t, _UC_IMAGE_INFO*, uint32_t, void* context)
{
    auto* state = static_cast<CopyInCallback*>(context);
    std::vector<uint8_t> copy(kPayload);
    uint32_t size = kPayload;
    state->status = UC_Strm_GetImage(state->hStrm, copy.data(), &size, nullptr);
    uint64_t stamped = 0;
    memcpy(&stamped, copy.data(), 8);
    state->stamped = stamped;
    state->done = true;
}

}  // namespace

// A thread that holds the newest slot already gets its copy instead of waiting on itself.
TEST_F(StreamFake, CopyOfTheNewestImageOnTheThreadThatHoldsItsSlot)
{
    ASSERT_EQ(OpenSimple(3), 0u);
    CopyInCallback inCallback;
    inCallback.hStrm = hStrm;
    ASSERT_EQ(UC_Strm_SetCallbackImageAcquired(hStrm, &inCallback, CopyInsideCallback), 0u);
    ASSERT_EQ(complete(0, 100, 1), 0);
    // A copy that waited for its own thread's slot would never finish, so the process ends instead
    // of hanging.
    if (!WaitFor([&] { return inCallback.done.load(); })) {
        ADD_FAILURE() << "the copy inside the callback waited for the callback's own slot";
        std::_Exit(1);
    }
    EXPECT_EQ(inCallback.status, 0u);
    EXPECT_EQ(inCallback.stamped, 1u);
    // After clearing, no callback holds slot 0 during the lock checks below.
    ASSERT_EQ(UC_Strm_SetCallbackImageAcquired(hStrm, nullptr, nullptr), 0u);

    // The same through the lock entry point: the locking thread copies the slot it holds.
    std::atomic<uint32_t> status{0xFFFF};
    std::atomic<bool> done{false};
    // The lock and the copy run on the same new thread, which GetImage has to treat as the holder
    // of slot 0; a failing ASSERT here only leaves the lambda, so done stays false and the WaitFor
    // fails.
    std::thread reader([&] {
        _UC_IMAGE_INFO info = {};
        ASSERT_EQ(UC_Strm_LockApiImageBufferPointer(hStrm, 0, &info), 0u);
        std::vector<uint8_t> copy(kPayload);
        uint32_t size = kPayload;
        status = UC_Strm_GetImage(hStrm, copy.data(), &size, nullptr);
        UC_Strm_UnlockApiImageBufferPointer(hStrm, 0);
        done = true;
    });
    if (!WaitFor([&] { return done.load(); })) {
        ADD_FAILURE() << "the copy waited for the slot its own thread locked";
        std::_Exit(1);
    }
    reader.join();
    EXPECT_EQ(status, 0u);
    // Another thread still waits for the slot while the application holds it.
    _UC_IMAGE_INFO info = {};
    ASSERT_EQ(UC_Strm_LockApiImageBufferPointer(hStrm, 0, &info), 0u);
    std::atomic<bool> copied{false};
    std::thread other([&] {
        std::vector<uint8_t> copy(kPayload);
        uint32_t size = kPayload;
        EXPECT_EQ(UC_Strm_GetImage(hStrm, copy.data(), &size, nullptr), 0u);
        copied = true;
    });
    // After 100 ms the other thread should still be waiting; the unlock lets it copy and finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(copied);
    ASSERT_EQ(UC_Strm_UnlockApiImageBufferPointer(hStrm, 0), 0u);
    other.join();
    EXPECT_TRUE(copied);
}

namespace {

// Locks the slot of the image-acquired callback from inside that callback, then holds the
// callback until released.
struct LockInCallback {
    uint64_t hStrm = 0;
    std::atomic<uint32_t> status{0};
    std::atomic<uint32_t> index{0xFFFFFFFF};
    std::atomic<bool> locked{false};
    // Set by the test to let the held callback return.
    std::atomic<bool> release{false};
};

// Only the first call locks its own slot and then keeps the callback running until release; locked
// makes any later call return at once.
void LockInsideCallback(uint64_t, uint64_t, _UC_IMAGE_INFO*, uint32_t index, void* context)
{
    auto* state = static_cast<LockInCallback*>(context);
    if (state->locked)
        return;
    _UC_IMAGE_INFO info = {};
    state->status = UC_Strm_LockApiImageBufferPointer(state->hStrm, index, &info);
    state->index = index;
    state->locked = true;
    while (!state->release)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

// The callback's own slot is refused at once with BUSY; the callback keeps it until it returns.
TEST_F(StreamFake, LockingItsOwnSlotFromTheImageCallbackIsBusy)
{
    // The refusal is checked in the debug log as well, so the log is written to a file in the SDK
    // folder.
    SKIP_UNLESS_DISK_HAS_ROOM_FOR_LOG(sdk.Dir());
    const std::string logPath = sdk.Dir() + "/camlib.log";
    ASSERT_EQ(UC_LogCamInitializeFile(logPath.c_str(), false, UC_LOG_DEBUG), 0u);
    ASSERT_EQ(OpenSimple(3), 0u);
    LockInCallback state;
    state.hStrm = hStrm;
    ASSERT_EQ(UC_Strm_SetCallbackImageAcquired(hStrm, &state, LockInsideCallback), 0u);
    ASSERT_EQ(complete(0, 100, 1), 0);
    ASSERT_TRUE(WaitFor([&] { return state.locked.load(); }));
    // The callback's own slot is refused with 0x805 instead of blocking.
    EXPECT_EQ(state.status, 0x805u);
    ASSERT_EQ(state.index, 0u);
    // Still the callback's: another thread's lock fails, and an unlock does not release it.
    _UC_IMAGE_INFO info = {};
    EXPECT_EQ(UC_Strm_UnlockApiImageBufferPointer(hStrm, 0), 0u);
    EXPECT_EQ(UC_Strm_LockApiImageBufferPointer(hStrm, 0, &info), 0xFFFFFFFFu);
    state.release = true;
    // After the release the callback returns and the slot is freed, still holding block 1.
    ASSERT_TRUE(WaitFor([&] { return UC_Strm_LockApiImageBufferPointer(hStrm, 0, &info) == 0; }));
    EXPECT_EQ(info.ullBlockId, 1u);
    EXPECT_EQ(UC_Strm_UnlockApiImageBufferPointer(hStrm, 0), 0u);
    // The log is read only after logging has been terminated.
    ASSERT_EQ(UC_LogCamTerminate(), 0u);
    const std::string log = ReadFile(logPath);
    EXPECT_NE(log.find("slot 0 is held by the image acquired callback that is running on this thread"),
              std::string::npos)
        << log;
}

// The pool count of the camera's stream object, read past the library's interface. The
// sanitizer build checks object types with the class's type information, which stays inside
// the library: there the count goes unchecked.
#ifndef __SANITIZE_ADDRESS__
#define ORVU_POOL_COUNT_OF(hCam) CamList_SearchByCamHandle(hCam)->pStream->GetPoolCount()
#endif

// An open of a camera whose stream runs is refused before it writes anything: the running
// stream keeps its pool, and its frames go on.
TEST_F(StreamFake, ASecondOpenOfARunningStreamChangesNothing)
{
    Seen seen;
    ASSERT_EQ(OpenSimple(3, 5), 0u);
    ASSERT_EQ(UC_Strm_SetCallbackImageAcquired(hStrm, &seen, OnAcquired), 0u);
#ifdef ORVU_POOL_COUNT_OF
    // With ORVU_POOL_COUNT_OF defined, the pool size is read from the camera's stream object
    // directly.
    ASSERT_EQ(ORVU_POOL_COUNT_OF(hCam), 3u + 5u);
#endif
    uint64_t other = 0;
    // Both opens are refused with 4 and leave the out handle at 0, without resizing the 8-buffer
    // pool or stopping frames.
    EXPECT_EQ(UC_Strm_OpenSimple(hCam, nullptr, kPayload * 2, 0, 10, 64, &other), 4u);
    EXPECT_EQ(UC_Strm_Open(hCam, nullptr, kPayload * 2, 0, &other), 4u);
    EXPECT_EQ(other, 0u);
#ifdef ORVU_POOL_COUNT_OF
    EXPECT_EQ(ORVU_POOL_COUNT_OF(hCam), 3u + 5u);
#endif
    EXPECT_EQ(queued(), 3 + 5);
    ASSERT_EQ(complete(0, 100, 1), 0);
    ASSERT_TRUE(WaitFor([&] { return seen.Acquired() == 1; }));
    EXPECT_EQ(UC_Strm_Close(hStrm), 0u);
}

// Once the transport refuses buffers (the camera is gone), a frame whose slot cannot give
// its previous buffer back is dropped, and the slot's earlier image is not announced again.
TEST_F(StreamFake, RefusedRequeueAnnouncesNoStaleImage)
{
    Seen seen;
    ASSERT_EQ(OpenSimple(3), 0u);
    ASSERT_EQ(UC_Strm_SetCallbackImageAcquired(hStrm, &seen, OnAcquired), 0u);
    // Three frames fill slots 0 to 2, each waited for until its callback has reported its block
    // id.
    for (uint64_t block = 1; block <= 3; ++block) {
        ASSERT_EQ(complete(0, 100, block), 0);
        ASSERT_TRUE(WaitFor([&] {
            std::lock_guard<std::mutex> guard(seen.lock);
            return !seen.acquiredBlockId.empty() && seen.acquiredBlockId.back() == block;
        }));
    }
    // From here on, the fake transport refuses buffers handed back to it.
    auto refuse = sdk.Hook<fake_refuse_stream_puts_fn>("fake_refuse_stream_puts");
    ASSERT_NE(refuse, nullptr);
    refuse(true);
    // The ring is full: slot 0 would have to give block 1's buffer back first.
    ASSERT_EQ(complete(0, 100, 4), 0);
    // No callback can be waited for, so a fixed pause gives the notification thread time to handle
    // frame 4.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    {
        std::lock_guard<std::mutex> guard(seen.lock);
        EXPECT_EQ(seen.acquiredBlockId.back(), 3u);
        EXPECT_EQ(seen.acquiredBlockId.size(), 3u);
    }
    uint32_t index = 0;
    ASSERT_EQ(UC_Strm_GetApiCurrentBufferIndex(hStrm, &index), 0u);
    // The ring did not move: slot 2, holding block 3, is still the newest.
    EXPECT_EQ(index, 2u);
    // Buffers are accepted again for whatever runs next.
    refuse(false);
}
