/*
 * Two image slots and one worker thread: frame() hands the caller one slot while the worker fills
 * the other with the block it expects next. The mutex, requested_ and busy_ keep both sides off
 * the same slot at once.
 */
#include "FrameRenderer.h"

namespace camsim {
namespace {

// Smaller images stay in the core's cache when rendered right before sending, which
// beats handing them over from another core.
constexpr uint64_t kRenderAheadMinBytes = 3u << 19;  // 1.5 MiB

bool sameLayout(const FrameLayout& a, const FrameLayout& b) {
    return a.pixelFormat == b.pixelFormat && a.width == b.width && a.height == b.height &&
           a.offsetX == b.offsetX && a.offsetY == b.offsetY && a.paddingX == b.paddingX &&
           a.payloadSize == b.payloadSize;
}

}  // namespace

FrameRenderer::FrameRenderer(CameraModel& model) : model_(model) {
    worker_ = std::thread([this] { run(); });
}

FrameRenderer::~FrameRenderer() {
    {
        std::lock_guard<std::mutex> lock(m_);
        // The worker sees stop_ at its next wait and returns even with a request pending, so join
        // waits for at most the render in progress.
        stop_ = true;
        cv_.notify_all();
    }
    worker_.join();
}

void FrameRenderer::render(Slot& slot, uint64_t blockId, const FrameLayout& layout, uint64_t settings) {
    if (slot.bytes.size() < layout.payloadSize) slot.bytes.resize(layout.payloadSize);
    model_.renderFrame(blockId, layout, slot.bytes.data());
    slot.blockId = blockId;
    slot.layout = layout;
    slot.settings = settings;
    slot.valid = true;
}

uint8_t* FrameRenderer::frame(uint64_t blockId, const FrameLayout& layout, uint64_t settings, size_t spare) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return !busy_ && !requested_; });  // the worker leaves the slots alone
    // ahead_ names the slot the worker filled on the last request, which is the one to serve now.
    const int current = ahead_;
    Slot& slot = slots_[current];
    // Small frames skip the worker: no request is made and ahead_ stays put, so the same slot is
    // reused on each call.
    if (layout.payloadSize < kRenderAheadMinBytes) {
        lock.unlock();
        render(slot, blockId, layout, settings);
        if (slot.bytes.size() < layout.payloadSize + spare) slot.bytes.resize(layout.payloadSize + spare);
        slot.valid = false;
        return slot.bytes.data();
    }
    const bool hit = slot.valid && slot.blockId == blockId && slot.settings == settings &&
                     sameLayout(slot.layout, layout);
    lock.unlock();
    if (!hit) render(slot, blockId, layout, settings);
    // Growing after rendering keeps the image, since vector resize preserves contents.
    if (slot.bytes.size() < layout.payloadSize + spare) slot.bytes.resize(layout.payloadSize + spare);
    slot.valid = false;  // the sender may change it (faults); never reused as is

    lock.lock();
    // The worker now fills the other slot, so the returned one stays untouched until the next
    // call, which first waits for the worker. For example, block 7 served from slot 0 requests
    // block 8 into slot 1; a later call for 8 hits, while a call for 9 renders anew.
    ahead_ = 1 - current;
    nextBlockId_ = blockId + 1;
    nextLayout_ = layout;
    nextSettings_ = settings;
    requested_ = true;
    cv_.notify_all();
    return slot.bytes.data();
}

void FrameRenderer::run() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
        cv_.wait(lock, [&] { return stop_ || requested_; });
        if (stop_) return;
        requested_ = false;
        busy_ = true;
        Slot& slot = slots_[ahead_];
        const uint64_t blockId = nextBlockId_;
        const FrameLayout layout = nextLayout_;
        const uint64_t settings = nextSettings_;
        lock.unlock();
        render(slot, blockId, layout, settings);
        lock.lock();
        // frame() waits on this before it reads either slot.
        busy_ = false;
        cv_.notify_all();
    }
}

}  // namespace camsim
