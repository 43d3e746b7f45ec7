// Streaming from the simulated camera: the request model with leader and trailer, the
// simple mode at full rate with callbacks and slot locks, and an unplug while streaming.
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "SimCamera.h"

namespace {

using StampedFn = uint64_t (*)(const void*, size_t);

class SimStream : public SimCamera {
protected:
    void SetUp() override
    {
        // A small image keeps the full rate high on a loaded machine.
        Start("[camera]\nwidth = 320\nheight = 240\npixel_formats = Mono8\nmax_frame_rate = 200\n");
        ASSERT_EQ(OpenCamera(&hCam), 0u);
        payload = static_cast<uint32_t>(IntValue(hCam, "PayloadSize"));
        ASSERT_GT(payload, 0u);
        stamped = Sim<StampedFn>("camsim_stamped_block_id");
        ASSERT_NE(stamped, nullptr);
    }

    uint64_t hCam = 0;
    uint64_t hStrm = 0;
    uint32_t payload = 0;
    StampedFn stamped = nullptr;
};

}  // namespace

TEST_F(SimStream, RequestModelDeliversFramesWithLeaderAndTrailer)
{
    _U3V_SIG_HANDLE* signal = nullptr;
    ASSERT_EQ(UC_SysCreateSignal(&signal), 0u);
    ASSERT_EQ(UC_Strm_Open(hCam, signal, static_cast<int32_t>(payload), 0, &hStrm), 0u);
    std::vector<std::vector<uint8_t>> buffers(4, std::vector<uint8_t>(payload));
    for (auto& buffer : buffers) {
        uint64_t hBuf = 0;
        ASSERT_EQ(UC_Strm_RegisterBuffer(hStrm, buffer.data(), static_cast<int32_t>(payload), &hBuf), 0u);
        ASSERT_EQ(UC_Strm_QueueBuffer(hStrm, hBuf), 0u);
    }
    ASSERT_EQ(UC_Strm_StartAcquisition(hStrm, 0), 0u);
    uint64_t lastBlock = 0;
    int frames = 0;
    ASSERT_TRUE(WaitFor([&] {
        UC_SysWaitForSignal(signal, 100);
        uint64_t hBuf = 0;
        void* data = nullptr;
        void* leader = nullptr;
        void* trailer = nullptr;
        uint32_t size = 0;
        while (UC_Strm_GetBuffer(hStrm, &hBuf, &data, &size, &leader, &trailer) == 0) {
            EXPECT_EQ(size, payload);
            EXPECT_EQ(memcmp(leader, "U3VL", 4), 0);
            EXPECT_EQ(memcmp(trailer, "U3VT", 4), 0);
            uint64_t leaderBlock = 0, trailerBlock = 0;
            memcpy(&leaderBlock, static_cast<uint8_t*>(leader) + 8, 8);
            memcpy(&trailerBlock, static_cast<uint8_t*>(trailer) + 8, 8);
            EXPECT_EQ(leaderBlock, trailerBlock);
            EXPECT_EQ(stamped(data, size), leaderBlock);
            if (frames > 0) {
                EXPECT_GT(leaderBlock, lastBlock);
            }
            lastBlock = leaderBlock;
            ++frames;
            EXPECT_EQ(UC_Strm_QueueBuffer(hStrm, hBuf), 0u);
        }
        return frames >= 10;
    }));
    EXPECT_EQ(UC_Strm_StopAcquisition(hStrm), 0u);
    EXPECT_EQ(UC_Strm_Close(hStrm), 0u);
    EXPECT_EQ(UC_SysCloseSignal(signal), 0u);
}

namespace {

struct Counters {
    std::atomic<int> acquired{0};
    std::atomic<int> errors{0};
    std::atomic<int> lost{0};
    std::atomic<uint32_t> lastError{0};
    std::atomic<uint32_t> lostIndex{0xFFFFFFFF};
    std::atomic<int> mismatches{0};
    StampedFn stamped = nullptr;
};

void CountAcquired(uint64_t, uint64_t, _UC_IMAGE_INFO* info, uint32_t, void* context)
{
    auto* counters = static_cast<Counters*>(context);
    // The slot is locked for the callback: the payload is the frame of this block id.
    if (counters->stamped(info->pvBuf, info->uiBufSize) != info->ullBlockId || info->uiSizeX != 320 ||
        info->uiSizeY != 240)
        ++counters->mismatches;
    ++counters->acquired;
}

void CountError(uint64_t, uint64_t, uint32_t status, uint32_t, void* context)
{
    auto* counters = static_cast<Counters*>(context);
    counters->lastError = status;
    ++counters->errors;
}

void CountLost(uint64_t, uint64_t, uint32_t index, void* context)
{
    auto* counters = static_cast<Counters*>(context);
    counters->lostIndex = index;
    ++counters->lost;
}

}  // namespace

TEST_F(SimStream, SimpleModeAtFullRateWithSlotLocks)
{
    Counters counters;
    counters.stamped = stamped;
    ASSERT_EQ(UC_Strm_OpenSimple(hCam, nullptr, static_cast<int32_t>(payload), 0, 8, 8, &hStrm), 0u);
    ASSERT_EQ(UC_Strm_SetCallbackImageAcquired(hStrm, &counters, CountAcquired), 0u);
    ASSERT_EQ(UC_Strm_SetCallbackImageError(hStrm, &counters, CountError), 0u);
    ASSERT_EQ(UC_Strm_StartAcquisition(hStrm, 0), 0u);

    // Lock and read slots while frames keep arriving, as a display loop does.
    int locked = 0;
    std::vector<uint8_t> copy(payload);
    ASSERT_TRUE(WaitFor([&] {
        uint32_t index = 0;
        if (UC_Strm_GetApiCurrentBufferIndex(hStrm, &index) == 0 && index != 0xFFFFFFFF) {
            _UC_IMAGE_INFO info = {};
            if (UC_Strm_LockApiImageBufferPointer(hStrm, index, &info) == 0) {
                if (info.uiStatus == 0) {
                    EXPECT_EQ(stamped(info.pvBuf, info.uiBufSize), info.ullBlockId);
                    ++locked;
                }
                EXPECT_EQ(UC_Strm_UnlockApiImageBufferPointer(hStrm, index), 0u);
            }
        }
        return counters.acquired >= 60 && locked >= 10;
    }, 60));
    uint32_t size = payload;
    _UC_IMAGE_INFO info = {};
    EXPECT_EQ(UC_Strm_GetImage(hStrm, copy.data(), &size, &info), 0u);
    EXPECT_EQ(stamped(copy.data(), size), info.ullBlockId);
    EXPECT_EQ(UC_Strm_StopAcquisition(hStrm), 0u);
    EXPECT_EQ(UC_Strm_Close(hStrm), 0u);
    EXPECT_EQ(counters.mismatches, 0);
    EXPECT_EQ(counters.errors, 0);
}

TEST_F(SimStream, FramesForALockedSlotAreBusyUntilItIsUnlocked)
{
    Counters counters;
    counters.stamped = stamped;
    ASSERT_EQ(UC_Strm_OpenSimple(hCam, nullptr, static_cast<int32_t>(payload), 0, 3, 5, &hStrm), 0u);
    ASSERT_EQ(UC_Strm_SetCallbackImageAcquired(hStrm, &counters, CountAcquired), 0u);
    ASSERT_EQ(UC_Strm_SetCallbackLostImage(hStrm, &counters, CountLost), 0u);
    _UC_IMAGE_INFO info = {};
    ASSERT_EQ(UC_Strm_LockApiImageBufferPointer(hStrm, 0, &info), 0u);
    ASSERT_EQ(UC_Strm_StartAcquisition(hStrm, 0), 0u);
    ASSERT_TRUE(WaitFor([&] { return counters.lost >= 3; }));
    EXPECT_EQ(counters.lostIndex, 0u);
    EXPECT_EQ(counters.acquired, 0);
    uint32_t index = 0;
    EXPECT_EQ(UC_Strm_GetApiCurrentBufferIndex(hStrm, &index), 0u);
    EXPECT_EQ(index, 0xFFFFFFFFu);
    ASSERT_EQ(UC_Strm_UnlockApiImageBufferPointer(hStrm, 0), 0u);
    ASSERT_TRUE(WaitFor([&] { return counters.acquired >= 5; }));
    EXPECT_EQ(counters.mismatches, 0);
    EXPECT_EQ(UC_Strm_Close(hStrm), 0u);
}

TEST_F(SimStream, UnplugWhileStreamingReportsAnErrorAndClosesCleanly)
{
    Counters counters;
    counters.stamped = stamped;
    ASSERT_EQ(UC_Strm_OpenSimple(hCam, nullptr, static_cast<int32_t>(payload), 0, 4, 5, &hStrm), 0u);
    ASSERT_EQ(UC_Strm_SetCallbackImageAcquired(hStrm, &counters, CountAcquired), 0u);
    ASSERT_EQ(UC_Strm_SetCallbackImageError(hStrm, &counters, CountError), 0u);
    ASSERT_EQ(UC_Strm_StartAcquisition(hStrm, 0), 0u);
    ASSERT_TRUE(WaitFor([&] { return counters.acquired >= 5; }));
    ASSERT_EQ(Sim<int (*)(int)>("camsim_unplug")(0), 0);
    ASSERT_TRUE(WaitFor([&] { return counters.errors >= 1; }));
    EXPECT_EQ(counters.lastError, 4110u);
    // Nothing hangs on the way out, although the camera no longer answers.
    UC_Strm_StopAcquisition(hStrm);
    EXPECT_EQ(UC_Strm_Close(hStrm), 0u);
    UC_Cam_Close(hCam);
}

// A payload size the camera cannot send is refused before anything is allocated, in both
// models: the camera never sends a block larger than its required payload size.
TEST_F(SimStream, OpenRefusesAPayloadTheCameraCannotSend)
{
    const int32_t more = static_cast<int32_t>(payload) + 1;
    // The modest case first: were it accepted, the next ones would allocate 13 x 64 MiB and
    // 13 x 4 GiB, every page written.
    ASSERT_EQ(UC_Strm_OpenSimple(hCam, nullptr, more, 0, 8, 5, &hStrm), 13u);
    for (int32_t size : {64 << 20, -1}) {
        EXPECT_EQ(UC_Strm_OpenSimple(hCam, nullptr, size, 0, 8, 5, &hStrm), 13u) << size;
    }
    for (int32_t size : {more, 64 << 20, -1}) {
        EXPECT_EQ(UC_Strm_Open(hCam, nullptr, size, 0, &hStrm), 13u) << size;
    }
    // Nothing stayed open.
    ASSERT_EQ(UC_Strm_OpenSimple(hCam, nullptr, static_cast<int32_t>(payload), 0, 8, 5, &hStrm), 0u);
    EXPECT_EQ(UC_Strm_Close(hStrm), 0u);
    ASSERT_EQ(UC_Strm_Open(hCam, nullptr, static_cast<int32_t>(payload) - 1, 0, &hStrm), 0u);
    EXPECT_EQ(UC_Strm_Close(hStrm), 0u);
}

namespace {

constexpr uint64_t kAcquisitionFrameCountValue = 0x20305C;
constexpr uint32_t kImageBytes = 320 * 240;

// A camera fault on the first frames of a multi-frame acquisition, and what each such frame
// gives: a status, or nothing but the lost count when it is lost; for a frame that comes with
// its payload, the bytes received and the image record's width and height.
struct FrameFault {
    const char* name;
    int fault;
    uint64_t param;
    bool lost;
    uint32_t status;
    uint32_t size;  // 0: no payload worth checking
    uint32_t sizeX, sizeY;
};

// Each faulty frame is delivered as incomplete, overflowed, or whole with the image it has;
// none vanishes unreported.
const FrameFault kFrameFaults[] = {
    {"leader of 10 bytes", CAMSIM_STREAM_SHORT_LEADER, 10, false, 4106, 0, 0, 0},
    {"leader announcing 8 bytes", CAMSIM_STREAM_LEADER_SIZE_FIELD, 8, false, 4106, 0, 0, 0},
    // A 320 x 240 Mono8 leader whose trailer says no byte of the image came.
    {"no byte of the image", CAMSIM_STREAM_SHORT_PAYLOAD, kImageBytes, false, 4106, 0, 0, 0},
    // The block id of an overflowed frame is its own (its trailer never came).
    {"payload beyond the buffer", CAMSIM_STREAM_LONG_PAYLOAD, 1, false, 0x1004, kImageBytes, 0, 0},
    // Payload and trailer with no leader before them: dropped and counted.
    {"no leader", CAMSIM_STREAM_MISSING_LEADER, 0, true, 0, 0, 0, 0},
    // A frame of variable height: whole, with the height it has.
    {"120 of 240 lines", CAMSIM_STREAM_SHORT_HEIGHT, 120, false, 0, 320 * 120, 320, 120},
    // Chunk data declares no image: judged by its trailer, an image record without an image.
    {"chunk data", CAMSIM_STREAM_CHUNK_DATA, 64, false, 0, 64, 0, 0},
};
constexpr uint32_t kFrames = 8;
constexpr uint32_t kFaulty = 4;

using SetStreamFaultFn = int (*)(int, int, uint32_t, uint64_t);

// A multi-frame acquisition of kFrames frames, of which the first kFaulty carry the fault.
void StartFaultyFrames(uint64_t hCam, uint64_t hStrm, SetStreamFaultFn setFault, const FrameFault& f)
{
    uint32_t count = kFrames;
    uint32_t words = 1;
    ASSERT_EQ(UC_Cam_WriteReg(hCam, kAcquisitionFrameCountValue, &count, &words), 0u);
    ASSERT_EQ(setFault(0, f.fault, kFaulty, f.param), 0);
    ASSERT_EQ(UC_Strm_StartAcquisition(hStrm, 9), 0u);
}

// Whatever the size of its image: the payload is that of its own block.
void CountStampedAcquired(uint64_t, uint64_t, _UC_IMAGE_INFO* info, uint32_t, void* context)
{
    auto* counters = static_cast<Counters*>(context);
    if (counters->stamped(info->pvBuf, info->uiBufSize) != info->ullBlockId)
        ++counters->mismatches;
    ++counters->acquired;
}

}  // namespace

TEST_F(SimStream, FaultyFramesCompleteTheirRequestsAsTheirFaultSays)
{
    auto setFault = Sim<SetStreamFaultFn>("camsim_set_stream_fault");
    ASSERT_NE(setFault, nullptr);
    for (const FrameFault& f : kFrameFaults) {
        SCOPED_TRACE(f.name);
        _U3V_SIG_HANDLE* signal = nullptr;
        ASSERT_EQ(UC_SysCreateSignal(&signal), 0u);
        ASSERT_EQ(UC_Strm_Open(hCam, signal, static_cast<int32_t>(payload), 0, &hStrm), 0u);
        std::vector<std::vector<uint8_t>> buffers(kFrames, std::vector<uint8_t>(payload));
        for (auto& buffer : buffers) {
            uint64_t hBuf = 0;
            ASSERT_EQ(UC_Strm_RegisterBuffer(hStrm, buffer.data(), static_cast<int32_t>(payload), &hBuf), 0u);
            ASSERT_EQ(UC_Strm_QueueBuffer(hStrm, hBuf), 0u);
        }
        ASSERT_NO_FATAL_FAILURE(StartFaultyFrames(hCam, hStrm, setFault, f));
        std::vector<uint32_t> expected(f.lost ? 0 : kFaulty, f.status);
        expected.resize(expected.size() + kFrames - kFaulty, 0);
        std::vector<uint32_t> statuses;
        EXPECT_TRUE(WaitFor([&] {
            UC_SysWaitForSignal(signal, 100);
            uint64_t hBuf = 0;
            void* data = nullptr;
            uint32_t size = 0;
            for (uint32_t status; (status = UC_Strm_GetBuffer(hStrm, &hBuf, &data, &size, nullptr, nullptr)) != 20;) {
                // A trailer in the request is this frame's own, or there is none.
                _UC_BUF_INFO info = {};
                EXPECT_EQ(UC_Strm_GetBufferInformation(hStrm, hBuf, &info), 0u);
                uint64_t leaderBlock = 0, trailerBlock = 0;
                memcpy(&leaderBlock, static_cast<uint8_t*>(info.pLeader) + 8, 8);
                memcpy(&trailerBlock, static_cast<uint8_t*>(info.pTrailer) + 8, 8);
                if (memcmp(info.pTrailer, "U3VT", 4) == 0) {
                    EXPECT_EQ(trailerBlock, leaderBlock);
                } else {
                    EXPECT_EQ(trailerBlock, 0u);
                }
                // A whole frame has the size its fault leaves, and the payload of its own block.
                if (status == 0) {
                    const bool faulty = statuses.size() < kFaulty && !f.lost;
                    EXPECT_EQ(size, faulty ? f.size : kImageBytes);
                    EXPECT_EQ(stamped(data, size), leaderBlock) << "frame " << statuses.size();
                }
                statuses.push_back(status);
            }
            return statuses.size() >= expected.size();
        }));
        EXPECT_EQ(statuses, expected);
        uint64_t lost = 99;
        EXPECT_EQ(UC_Strm_GetLostCount(hStrm, &lost), 0u);
        EXPECT_EQ(lost, f.lost ? kFaulty : 0u);
        EXPECT_EQ(UC_Strm_StopAcquisition(hStrm), 0u);
        EXPECT_EQ(UC_Strm_Close(hStrm), 0u);
        EXPECT_EQ(UC_SysCloseSignal(signal), 0u);
    }
}

TEST_F(SimStream, FaultyFramesReachSlotsAndTheErrorCallbackInSimpleMode)
{
    auto setFault = Sim<SetStreamFaultFn>("camsim_set_stream_fault");
    ASSERT_NE(setFault, nullptr);
    for (const FrameFault& f : kFrameFaults) {
        SCOPED_TRACE(f.name);
        Counters counters;
        counters.stamped = stamped;
        ASSERT_EQ(UC_Strm_OpenSimple(hCam, nullptr, static_cast<int32_t>(payload), 0, kFrames, 5, &hStrm), 0u);
        ASSERT_EQ(UC_Strm_SetCallbackImageAcquired(hStrm, &counters, CountStampedAcquired), 0u);
        ASSERT_EQ(UC_Strm_SetCallbackImageError(hStrm, &counters, CountError), 0u);
        ASSERT_NO_FATAL_FAILURE(StartFaultyFrames(hCam, hStrm, setFault, f));
        // Every frame that is not lost takes a slot: the last one carries the last image id.
        const uint32_t delivered = f.lost ? kFrames - kFaulty : kFrames;
        _UC_IMAGE_INFO info = {};
        EXPECT_TRUE(WaitFor([&] {
            uint32_t index = 0;
            if (UC_Strm_GetApiCurrentBufferIndex(hStrm, &index) != 0 || index == 0xFFFFFFFF ||
                UC_Strm_LockApiImageBufferPointer(hStrm, index, &info) != 0)
                return false;
            UC_Strm_UnlockApiImageBufferPointer(hStrm, index);
            return info.ullImageId == delivered - 1;
        }));
        EXPECT_EQ(info.uiStatus, 0u);
        EXPECT_TRUE(WaitFor([&] { return counters.acquired >= 1 && (f.status == 0 || counters.errors >= 1); }));
        if (f.status != 0) {
            EXPECT_EQ(counters.lastError, f.status);
        }
        // Every frame that came fills its slot with its status, its own block id and the image
        // it has: the faulty ones as their fault says, the others whole.
        for (uint32_t index = 0; index < delivered; ++index) {
            SCOPED_TRACE(index);
            const bool faulty = index < kFaulty && !f.lost;
            ASSERT_EQ(UC_Strm_LockApiImageBufferPointer(hStrm, index, &info), 0u);
            EXPECT_EQ(info.uiStatus, faulty ? f.status : 0u);
            EXPECT_EQ(info.ullImageId, index);
            if (!faulty || f.size != 0) {
                EXPECT_EQ(info.uiBufSize, faulty ? f.size : kImageBytes);
                EXPECT_EQ(info.ullBlockId, stamped(info.pvBuf, info.uiBufSize));
            }
            if (info.uiStatus == 0) {
                EXPECT_EQ(info.uiSizeX, faulty ? f.sizeX : 320u);
                EXPECT_EQ(info.uiSizeY, faulty ? f.sizeY : 240u);
            }
            UC_Strm_UnlockApiImageBufferPointer(hStrm, index);
        }
        EXPECT_EQ(counters.mismatches, 0);
        uint64_t lost = 99;
        EXPECT_EQ(UC_Strm_GetLostCount(hStrm, &lost), 0u);
        EXPECT_EQ(lost, f.lost ? kFaulty : 0u);
        EXPECT_EQ(UC_Strm_StopAcquisition(hStrm), 0u);
        EXPECT_EQ(UC_Strm_Close(hStrm), 0u);
    }
}
