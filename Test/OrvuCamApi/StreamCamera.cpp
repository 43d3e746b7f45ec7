/*
 * Sets up the stream tests' simulated camera and reaches into the simulator through functions that
 * `Sim` looks up by name, each called with camera index 0. Those functions read the block id
 * stamped into a payload, inject camera events, and report the payload size and the count of
 * frames sent. The three Count callbacks run on the notification thread and only update the
 * CallbackCounts passed as their context, which the tests poll from their own thread.
 */
#include "StreamCamera.h"

using namespace Orvu;

void StreamCamera::SetUp()
{
    // A small image keeps the full rate high on a loaded machine.
    Start("[camera]\nwidth = 320\nheight = 240\npixel_formats = Mono8\nmax_frame_rate = 200\n");
    // Open follows Start, which loads the configuration above; every test of the fixture streams
    // from this handle.
    hCam = Open();
}

uint64_t StreamCamera::Stamped(const void* payload, size_t size)
{
    return Sim<uint64_t (*)(const void*, size_t)>("camsim_stamped_block_id")(payload, size);
}

void StreamCamera::InjectEvent(uint16_t eventId, const void* data, uint32_t size)
{
    ASSERT_EQ(Sim<int (*)(int, uint16_t, const void*, uint32_t)>("camsim_inject_event")(0, eventId, data, size), 0);
}

uint32_t StreamCamera::CameraPayloadSize()
{
    // Narrowed to 32 bits, the width the stream functions use for payload sizes.
    return static_cast<uint32_t>(Sim<uint64_t (*)(int)>("camsim_payload_size")(0));
}

uint64_t StreamCamera::FramesSent()
{
    return Sim<uint64_t (*)(int)>("camsim_frames_sent")(0);
}

void CountAcquired(CAM_HANDLE, CAM_STRM_HANDLE, _CAM_IMAGE_INFO* info, uint32_t, void* context)
{
    auto* counts = static_cast<CallbackCounts*>(context);
    // The slot is locked for the callback: its payload is the frame of this block id.
    if (counts->stamped != nullptr && counts->stamped(info->pvBuf, info->uiBufSize) != info->ullBlockId)
        ++counts->mismatches;
    // Counted whether or not the payload matched, so mismatches is always a part of acquired.
    ++counts->acquired;
}

void CountError(CAM_HANDLE, CAM_STRM_HANDLE, uint32_t status, uint32_t index, void* context)
{
    auto* counts = static_cast<CallbackCounts*>(context);
    counts->lastError = status;
    counts->errorIndex = index;
    ++counts->errors;
}

void CountBusy(CAM_HANDLE, CAM_STRM_HANDLE, uint32_t index, void* context)
{
    auto* counts = static_cast<CallbackCounts*>(context);
    counts->busyIndex = index;
    ++counts->busy;
}
