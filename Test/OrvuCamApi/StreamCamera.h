// Fixture of the stream and event tests: one small, fast simulated camera, open, and the
// simulator's functions that tell which frame a payload holds and inject camera events.
#pragma once

#include <atomic>

#include "CamApiTest.h"

class StreamCamera : public CamApiTest {
protected:
    void SetUp() override;

    // The block id stamped into a received payload.
    uint64_t Stamped(const void* payload, size_t size);
    // Sends an event packet with this id and data (while events are on).
    void InjectEvent(uint16_t eventId, const void* data = nullptr, uint32_t size = 0);
    uint32_t CameraPayloadSize();
    // Frames the camera has sent, completely or in part, since the simulator started.
    uint64_t FramesSent();

    Orvu::CAM_HANDLE hCam = 0;
};

// Counts of the three stream callbacks, shared with the notification thread.
struct CallbackCounts {
    std::atomic<int> acquired{0};
    std::atomic<int> errors{0};
    std::atomic<int> busy{0};
    std::atomic<uint32_t> lastError{0};
    std::atomic<uint32_t> errorIndex{0xFFFFFFFF};
    std::atomic<uint32_t> busyIndex{0xFFFFFFFF};
    std::atomic<int> mismatches{0};  // acquired images whose payload is not their block's frame
    uint64_t (*stamped)(const void*, size_t) = nullptr;
};

void CountAcquired(Orvu::CAM_HANDLE, Orvu::CAM_STRM_HANDLE, Orvu::_CAM_IMAGE_INFO* info, uint32_t index,
                   void* context);
void CountError(Orvu::CAM_HANDLE, Orvu::CAM_STRM_HANDLE, uint32_t status, uint32_t index, void* context);
void CountBusy(Orvu::CAM_HANDLE, Orvu::CAM_STRM_HANDLE, uint32_t index, void* context);
