/*
 * Decides when frames are taken. start and stop, driven by the acquisition command register, arm
 * and disarm the machine, and software and line triggers queue due times. takeDueFrame is polled
 * with the current time: it hands out the next frame id and says how long the caller may wait
 * before polling again. Frames being read out of the image buffer are handed out before any new
 * frame. Each frame taken raises its exposure events through the shared EventQueue and counts down
 * a single- or multi-frame acquisition. settings_ is a reference, so register writes take effect
 * on the next call.
 */
#include "Acquisition.h"

#include <algorithm>

namespace camsim {

namespace {
// Wait answered when nothing is scheduled, and the period used when the raw rate is not positive:
// 1 ms.
constexpr uint64_t kIdlePollNs = 1000000;
// Triggers arriving while this many due times are queued are dropped.
constexpr size_t kMaxPendingTriggers = 1024;
}  // namespace

Acquisition::Acquisition(const CameraSettings& settings, EventQueue& events, int32_t maxFrameRateRaw)
    : settings_(settings), events_(events), maxFrameRateRaw_(maxFrameRateRaw) {}

uint64_t Acquisition::framePeriodNs() const {
    // In no-specify mode the camera runs at its maximum rate. Example: raw 30000 mHz (30 fps)
    // gives 10^12 / 30000 = 33,333,333 ns.
    const int32_t raw = settings_.frameRateMode == kModeNoSpecify ? maxFrameRateRaw_ : settings_.frameRateRaw;
    // The raw rate is in millihertz.
    return raw > 0 ? uint64_t(1000000000000ull / uint64_t(raw)) : kIdlePollNs;
}

void Acquisition::start(uint32_t command, uint64_t nowNs) {
    // A second start neither restarts the frame count nor the schedule. Command 9 forces
    // multi-frame whatever the mode register holds; framesLeft_ 0 runs until stopped, and the
    // first free-run frame is due at once.
    if (active_) return;
    const uint32_t mode = command == kCommandStartMulti ? uint32_t(kAcqMultiFrame) : settings_.acquisitionMode;
    framesLeft_ = mode == kAcqSingleFrame ? 1 : mode == kAcqMultiFrame ? uint32_t(settings_.acquisitionFrameCount) : 0;
    active_ = true;
    nextFrameNs_ = nowNs;
    triggered_.clear();
    widthExposureOpen_ = false;
    events_.raise(kEventAcquisitionStart, nowNs, frameId_);
}

void Acquisition::stop(uint64_t nowNs) {
    // Queued triggers and an open trigger-width exposure are dropped, but frames in the image
    // buffer or being read out stay. AcquisitionEnd is raised only when acquisition was active.
    if (!active_) return;
    active_ = false;
    triggered_.clear();
    widthExposureOpen_ = false;
    events_.raise(kEventAcquisitionEnd, nowNs, frameId_);
}

void Acquisition::abort(uint64_t nowNs) {
    stop(nowNs);
    // Also discards frames still being read out; the image buffer itself is kept.
    readout_.clear();
}

void Acquisition::reset() {
    active_ = false;
    triggered_.clear();
    widthExposureOpen_ = false;
    buffered_.clear();
    readout_.clear();
    frameId_ = 0;
    missed_ = 0;
}

void Acquisition::readImageBuffer() {
    // Appended behind frames still being read out; takeDueFrame then hands each out with no wait.
    readout_.insert(readout_.end(), buffered_.begin(), buffered_.end());
    buffered_.clear();
}

bool Acquisition::waitingForTrigger() const { return active_ && settings_.triggerMode && triggered_.empty(); }

void Acquisition::trigger(uint64_t nowNs, uint64_t exposureNs) {
    events_.raise(kEventFrameTrigger, nowNs, frameId_);
    // Delay and exposure registers count microseconds; negative values count as 0. Example: burst
    // of 3, no delay, 10 ms exposure, 33.3 ms period gives due times now + 10, 43.3 and 76.7 ms.
    const uint64_t delayNs = uint64_t(std::max(settings_.triggerDelayRaw, 0)) * 1000;
    const uint32_t frames =
        settings_.triggerSelector == kTriggerFrameBurstStart ? uint32_t(std::max(settings_.burstFrameCount, 1)) : 1;
    const uint64_t spacing = std::max(framePeriodNs(), exposureNs);
    for (uint32_t i = 0; i < frames && triggered_.size() < kMaxPendingTriggers; ++i)
        triggered_.push_back(nowNs + delayNs + exposureNs + i * spacing);
}

void Acquisition::softwareTrigger(uint64_t nowNs) {
    // Ignored unless acquiring, in trigger mode, with the software source selected.
    if (!active_ || !settings_.triggerMode || settings_.triggerSource != kSourceSoftware) return;
    trigger(nowNs, uint64_t(std::max(settings_.exposureRaw, 0)) * 1000);
}

void Acquisition::lineEdge(uint32_t line, bool rising, uint64_t nowNs) {
    // The edge arrives after the line inverter. In trigger-width mode the start edge opens the
    // exposure and the opposite edge queues a frame due at once; a closing edge with nothing open
    // is ignored. Otherwise Any matches both edges, Rising only rising ones, and any other
    // activation only falling ones.
    if (!active_ || !settings_.triggerMode || settings_.triggerSource != line) return;
    const uint32_t activation = settings_.triggerActivation;
    if (settings_.exposureMode == kExposureTriggerWidth) {
        // The exposure lasts as long as the trigger signal is active.
        const bool startEdge = activation == kActivationFalling ? !rising : rising;
        if (startEdge) {
            widthExposureOpen_ = true;
            widthStartNs_ = nowNs;
            events_.raise(kEventFrameTrigger, nowNs, frameId_);
        } else if (widthExposureOpen_) {
            widthExposureOpen_ = false;
            if (triggered_.size() < kMaxPendingTriggers) triggered_.push_back(nowNs);
        }
        return;
    }
    const bool matches = activation == kActivationAny || (activation == kActivationRising) == rising;
    if (matches) trigger(nowNs, uint64_t(std::max(settings_.exposureRaw, 0)) * 1000);
}

uint64_t Acquisition::frameTaken(uint64_t nowNs) {
    const uint64_t frameId = frameId_++;
    const uint64_t exposureNs = uint64_t(std::max(settings_.exposureRaw, 0)) * 1000;
    // Exposure start is stamped one exposure before now, clamped at 0. The stop below comes after
    // the frame's exposure events, so AcquisitionEnd follows them.
    events_.raise(kEventExposureStart, nowNs > exposureNs ? nowNs - exposureNs : 0, frameId);
    events_.raise(kEventExposureEnd, nowNs, frameId);
    if (framesLeft_ > 0 && --framesLeft_ == 0) stop(nowNs);
    return frameId;
}

bool Acquisition::takeDueFrame(uint64_t nowNs, uint64_t* waitNs, uint64_t* frameId) {
    uint64_t wait = kIdlePollNs;
    bool due = false;
    if (!readout_.empty()) {
        if (frameId) *frameId = readout_.front();
        readout_.pop_front();
        if (waitNs) *waitNs = 0;
        return true;
    }
    if (active_) {
        if (settings_.triggerMode) {
            if (!triggered_.empty()) {
                if (triggered_.front() <= nowNs) {
                    triggered_.pop_front();
                    due = true;
                } else {
                    wait = triggered_.front() - nowNs;
                }
            }
        } else if (nowNs >= nextFrameNs_) {
            due = true;
            // Frames a slow reader missed are dropped, not made up in a burst.
            const uint64_t period = framePeriodNs();
            nextFrameNs_ += period;
            if (nextFrameNs_ <= nowNs) {
                // Example: period 10 ms, next due 100 ms, now 135 ms: next becomes 110, so (135 -
                // 110) / 10 + 1 = 3 frames (110, 120, 130) are missed and the next is due at 145
                // ms.
                missed_ += (nowNs - nextFrameNs_) / period + 1;
                nextFrameNs_ = nowNs + period;
            }
        } else {
            wait = nextFrameNs_ - nowNs;
        }
    }
    if (due) {
        const uint64_t id = frameTaken(nowNs);
        // The frame id is used up even here, so a frame refused by a full buffer leaves a gap in
        // the ids; the caller sends nothing and polls again after the idle wait.
        if (settings_.imageBufferMode) {
            // Kept in the camera until the host reads the image buffer out.
            if (buffered_.size() < kImageBufferCapacity) buffered_.push_back(id);
            due = false;
        } else if (frameId) {
            *frameId = id;
        }
    }
    if (waitNs) *waitNs = due ? 0 : wait;
    return due;
}

}  // namespace camsim
