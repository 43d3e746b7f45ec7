// The stream's images, rendered one frame ahead: while the stream thread copies frame
// N into the host's transfers, a worker renders frame N + 1, so that sending costs the
// stream thread one pass over the image. A frame rendered ahead is used only when its
// block id, layout and camera settings (a counter the device bumps on every write to
// the camera's registers) are still those of the frame being sent. Images small enough
// to stay in cache are rendered in place instead.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "CameraModel.h"

namespace camsim {

class FrameRenderer {
public:
    explicit FrameRenderer(CameraModel& model);
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    // The image of this block (layout.payloadSize bytes, then `spare` writable bytes),
    // valid until the next call; starts rendering the next block in the background.
    uint8_t* frame(uint64_t blockId, const FrameLayout& layout, uint64_t settings, size_t spare);

private:
    struct Slot {
        std::vector<uint8_t> bytes;
        uint64_t blockId = 0;
        FrameLayout layout;
        uint64_t settings = 0;
        bool valid = false;
    };
    void run();
    void render(Slot& slot, uint64_t blockId, const FrameLayout& layout, uint64_t settings);

    CameraModel& model_;
    Slot slots_[2];
    int ahead_ = 0;  // the slot the worker renders into
    std::mutex m_;
    std::condition_variable cv_;
    bool requested_ = false;
    bool busy_ = false;
    bool stop_ = false;
    uint64_t nextBlockId_ = 0;
    FrameLayout nextLayout_;
    uint64_t nextSettings_ = 0;
    std::thread worker_;
};

}  // namespace camsim
