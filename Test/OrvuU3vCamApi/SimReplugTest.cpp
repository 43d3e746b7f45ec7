// A camera unplugged and plugged in again while the application works with it: the handle
// that the application still holds, and opens while the cable comes and goes.
#include <atomic>
#include <chrono>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "SimCamera.h"

namespace {

using PlugFn = int (*)(int);

class SimReplug : public SimCamera {
protected:
    void SetUp() override
    {
        Start("[camera]\nwidth = 320\nheight = 240\npixel_formats = Mono8\nmax_frame_rate = 200\n");
        plug = Sim<PlugFn>("camsim_plug");
        unplug = Sim<PlugFn>("camsim_unplug");
        ASSERT_NE(plug, nullptr);
        ASSERT_NE(unplug, nullptr);
    }

    int32_t Cameras()
    {
        int32_t count = -1;
        EXPECT_EQ(UC_Sys_GetNumOfCameras(&count), 0u);
        return count;
    }

    // Opens a request-model stream with one queued buffer per entry of `buffers`.
    void OpenStream(uint64_t hCam, uint64_t* phStrm, _U3V_SIG_HANDLE* signal,
                    std::vector<std::vector<uint8_t>>& buffers)
    {
        uint32_t payload = static_cast<uint32_t>(IntValue(hCam, "PayloadSize"));
        ASSERT_EQ(UC_Strm_Open(hCam, signal, static_cast<int32_t>(payload), 0, phStrm), 0u);
        for (auto& buffer : buffers) {
            buffer.resize(payload);
            uint64_t hBuf = 0;
            ASSERT_EQ(UC_Strm_RegisterBuffer(*phStrm, buffer.data(), static_cast<int32_t>(payload), &hBuf), 0u);
            ASSERT_EQ(UC_Strm_QueueBuffer(*phStrm, hBuf), 0u);
        }
    }

    PlugFn plug = nullptr;
    PlugFn unplug = nullptr;
};

}  // namespace

TEST_F(SimReplug, ClosingTheHandleOfAnUnpluggedCameraLeavesItsNewOpenWorking)
{
    uint64_t hOld = 0, hOldStrm = 0;
    std::vector<std::vector<uint8_t>> oldBuffers(2);
    ASSERT_EQ(OpenCamera(&hOld), 0u);
    OpenStream(hOld, &hOldStrm, nullptr, oldBuffers);

    ASSERT_EQ(unplug(0), 0);
    EXPECT_EQ(Cameras(), 0);
    ASSERT_EQ(plug(0), 0);
    ASSERT_EQ(Cameras(), 1);

    uint64_t hNew = 0, hNewStrm = 0;
    _U3V_SIG_HANDLE* signal = nullptr;
    ASSERT_EQ(UC_SysCreateSignal(&signal), 0u);
    std::vector<std::vector<uint8_t>> newBuffers(4);
    ASSERT_EQ(OpenCamera(&hNew), 0u);
    EXPECT_NE(hNew, hOld);
    OpenStream(hNew, &hNewStrm, signal, newBuffers);
    EXPECT_NE(hNewStrm, hOldStrm);

    // The application lets go of the camera that went away; the handle is spent afterwards.
    EXPECT_EQ(UC_Cam_Close(hOld), 0u);
    EXPECT_EQ(UC_Cam_Close(hOld), 7u);

    // The new open is untouched: registers answer and frames arrive.
    EXPECT_GT(IntValue(hNew, "Width"), 0);
    ASSERT_EQ(UC_Strm_StartAcquisition(hNewStrm, 0), 0u);
    int frames = 0;
    EXPECT_TRUE(WaitFor([&] {
        UC_SysWaitForSignal(signal, 100);
        uint64_t hBuf = 0;
        void* data = nullptr;
        void* leader = nullptr;
        void* trailer = nullptr;
        uint32_t size = 0;
        while (UC_Strm_GetBuffer(hNewStrm, &hBuf, &data, &size, &leader, &trailer) == 0) {
            ++frames;
            EXPECT_EQ(UC_Strm_QueueBuffer(hNewStrm, hBuf), 0u);
        }
        return frames >= 5;
    }));
    EXPECT_EQ(UC_Strm_StopAcquisition(hNewStrm), 0u);
    EXPECT_EQ(UC_Strm_Close(hNewStrm), 0u);
    EXPECT_EQ(UC_Cam_Close(hNew), 0u);
    EXPECT_EQ(UC_SysCloseSignal(signal), 0u);
}

TEST_F(SimReplug, OpensDuringAPlugStormNeverFindTheCameraAlreadyOpen)
{
    auto isPlugged = Sim<PlugFn>("camsim_is_plugged");
    ASSERT_NE(isPlugged, nullptr);
    std::atomic<bool> stop{false};
    std::thread cable([&] {
        uint32_t seed = 12345;
        auto next = [&seed](uint32_t range) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % range;
        };
        while (!stop) {
            unplug(0);
            std::this_thread::sleep_for(std::chrono::microseconds(next(200)));
            plug(0);
            std::this_thread::sleep_for(std::chrono::microseconds(next(1500)));
        }
    });
    // Nothing is held between the rounds, so no open may find the camera open.
    std::map<uint32_t, int> answers;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        uint64_t hCam = 0;
        uint32_t status = UC_Cam_Open(1, nullptr, &hCam, false, nullptr);
        ++answers[status];
        if (status == 0) {
            EXPECT_EQ(UC_Cam_Close(hCam), 0u);
        } else {
            int32_t count = 0;
            UC_Sys_GetNumOfCameras(&count);  // the camera may be a new device by now
        }
    }
    stop = true;
    cable.join();
    std::ostringstream seen;
    for (const auto& [status, times] : answers)
        seen << " 0x" << std::hex << status << " x" << std::dec << times;
    EXPECT_EQ(answers.count(4), 0u) << "answers:" << seen.str();

    // A failed open left nothing open: once the cable stays in, the camera opens.
    if (isPlugged(0) == 0) {
        ASSERT_EQ(plug(0), 0);
    }
    ASSERT_EQ(Cameras(), 1);
    uint64_t hCam = 0;
    ASSERT_EQ(UC_Cam_Open(1, nullptr, &hCam, false, nullptr), 0u) << "answers:" << seen.str();
    EXPECT_EQ(UC_Cam_Close(hCam), 0u);
}

// A register the camera refuses is read again and again; the later attempts reset the control
// pipe and start a new acknowledge reader, and the cable is pulled right then. The camera
// library's removal signal goes up, and register access answers that the camera is gone.
TEST_F(SimReplug, UnplugWhileARefusedReadStartsANewReaderSetsTheRemovalSignal)
{
    using StatusFn = int (*)(int, uint64_t, uint32_t, uint16_t);
    using HoldFn = int (*)(int, int, uint32_t);
    using WaitHeldFn = int (*)(int, uint32_t);
    auto setStatus = Sim<StatusFn>("camsim_set_gencp_status");
    auto holdAt = Sim<HoldFn>("camsim_hold_at");
    auto waitHeld = Sim<WaitHeldFn>("camsim_wait_held");
    ASSERT_TRUE(setStatus && holdAt && waitHeld);

    _U3V_SIG_HANDLE* removal = nullptr;
    ASSERT_EQ(UC_SysCreateSignal(&removal), 0u);
    int32_t count = 0;
    ASSERT_EQ(UC_Sys_GetNumOfCameras(&count), 0u);
    uint64_t hCam = 0;
    ASSERT_EQ(UC_Cam_Open(1, removal, &hCam, false, nullptr), 0u);
    constexpr uint64_t kRefused = 0x20001C;
    ASSERT_EQ(setStatus(0, kRefused, 4, 0x8003), 0);
    ASSERT_EQ(holdAt(0, CAMSIM_HOLD_ACK_ARM, 0), 0);

    std::thread reader([&] {
        uint32_t word = 0;
        uint32_t size = 4;
        EXPECT_NE(UC_Cam_ReadReg(hCam, kRefused, &word, &size), 0u);
    });
    EXPECT_EQ(waitHeld(0, 30000), 1);
    EXPECT_EQ(unplug(0), 0);
    EXPECT_EQ(UC_SysWaitForSignal(removal, 20000), 0u) << "no removal signal";
    reader.join();

    uint32_t word = 0;
    uint32_t size = 4;
    EXPECT_EQ(UC_Cam_ReadReg(hCam, 0x20004, &word, &size), 19u);  // CAMERA_NOT_RESPONDING
    size = 4;
    EXPECT_EQ(UC_Cam_ReadReg(hCam, kRefused, &word, &size), 19u);
    EXPECT_EQ(UC_Cam_Close(hCam), 0u);
    EXPECT_EQ(UC_SysCloseSignal(removal), 0u);
}
