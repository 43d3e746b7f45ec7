/*
 * Wraps CameraCore in one mutex: each locking CameraModel member takes the lock, forwards to the
 * core and returns its answer. The user-defined name sits beside the core under the same lock.
 * Images are made in two steps: the pattern parameters are read from the core under the lock, then
 * a renderer builds the image after the lock is released, so register access is not held up by
 * rendering.
 */
#include "CameraModel.h"

#include <mutex>

#include "CameraCore.h"

namespace camsim {

struct CameraModel::Impl {
    explicit Impl(const CameraConfig& config) : core(config), userDefinedName(config.userDefinedName) {}
    // Snapshots the core's pattern parameters under the model lock; the caller renders from this
    // copy once the lock is released.
    PatternParams patternParams(const FrameLayout& layout) {
        std::lock_guard<std::mutex> lock(mutex);
        return core.patternParams(layout);
    }
    mutable std::mutex mutex;
    CameraCore core;
    PatternRenderer renderer;   // renderFrame's; has its own lock, so rendering never blocks register access
    std::string userDefinedName;
};

ImageCache::ImageCache() : renderer_(std::make_unique<PatternRenderer>()) {}

ImageCache::~ImageCache() = default;

CameraModel::CameraModel(const CameraConfig& config) : impl_(std::make_unique<Impl>(config)) {}

CameraModel::~CameraModel() = default;

// The configuration and the description file never change after construction.
const CameraConfig& CameraModel::config() const { return impl_->core.config(); }

std::string CameraModel::userDefinedName() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->userDefinedName;
}

void CameraModel::setUserDefinedName(const std::string& name) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->userDefinedName = name;
}

const std::string& CameraModel::descriptionXml() const { return impl_->core.descriptionXml(); }

uint16_t CameraModel::readMem(uint64_t address, uint8_t* dst, uint32_t length) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->core.readMem(address, dst, length);
}

uint16_t CameraModel::writeMem(uint64_t address, const uint8_t* src, uint32_t length) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->core.writeMem(address, src, length);
}

uint32_t CameraModel::implementedRun(uint64_t address, uint32_t length, bool* implemented) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->core.implementedRun(address, length, implemented);
}

uint32_t CameraModel::busyMillisecondsForWrite(uint64_t address, const uint8_t* src, uint32_t length) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->core.busyMillisecondsForWrite(address, src, length);
}

FrameLayout CameraModel::layout() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->core.layout();
}

bool CameraModel::takeDueFrame(uint64_t nowNs, uint64_t* waitNs, uint64_t* frameId,
                               const std::function<bool()>& goesOut) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->core.takeDueFrame(nowNs, waitNs, frameId)) return false;
    // An empty goesOut sends every due frame. Otherwise the core has already consumed the frame,
    // so a refusal loses it and its id stays skipped.
    if (!goesOut || goesOut()) return true;
    // Zero makes the stream thread ask again at once rather than sleep through a frame that is
    // already due.
    if (waitNs) *waitNs = 0;  // the next frame may be due already
    return false;
}

uint64_t CameraModel::nextFrameId() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->core.nextFrameId();
}

uint64_t CameraModel::missedFrames() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->core.missedFrames();
}

uint8_t* CameraModel::frameImage(uint64_t blockId, const FrameLayout& layout, ImageCache& cache) {
    // Only patternParams takes the model lock; the cache's own renderer then builds or restamps
    // its image outside it.
    return cache.renderer_->stampedImage(blockId, impl_->patternParams(layout));
}

void CameraModel::renderFrame(uint64_t blockId, const FrameLayout& layout, uint8_t* dst) {
    // Uses the shared renderer, which has its own lock, so callers on several threads may render
    // at once.
    impl_->renderer.render(blockId, impl_->patternParams(layout), dst);
}

std::vector<CameraEvent> CameraModel::takeEvents() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->core.takeEvents();
}

void CameraModel::lineEdge(uint32_t line, bool rising) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->core.lineEdge(line, rising);
}

void CameraModel::setTimestampOrigin(uint64_t monotonicNs) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->core.setTimestampOrigin(monotonicNs);
}

void CameraModel::reset() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // powerUp resets only the core, so the user-defined name kept in Impl survives a reset.
    impl_->core.powerUp();
}

uint64_t CameraModel::stampedBlockId(const uint8_t* payload, size_t length) {
    uint64_t id = 0;
    // Reads up to 8 bytes little-endian: bytes 01 02 00 give 0x0201 = 513; a length of 0 gives 0.
    for (size_t i = 0; i < length && i < 8; ++i) id |= uint64_t(payload[i]) << (8 * i);
    return id;
}

}  // namespace camsim
