/*
 * Keeps a bit mask of switched-on events and a bounded queue of raised ones. raise checks the mask
 * and queues an event carrying the table's id, a time relative to the origin given to setOrigin,
 * and the frame id. take hands the queue over in raise order and empties it.
 */
#include "EventQueue.h"

namespace camsim {

const std::array<CameraEventInfo, kEventCount>& cameraEvents() {
    static const std::array<CameraEventInfo, kEventCount> events = {{
        {"AcquisitionStart", 0x9000},
        {"AcquisitionEnd", 0x9001},
        {"FrameTrigger", 0x9002},
        {"ExposureStart", 0x9003},
        {"ExposureEnd", 0x9004},
    }};
    return events;
}

void EventQueue::setEnabled(uint32_t index, bool on) {
    // Out-of-range indices are ignored, which also keeps the shift below 32 bits.
    if (index >= kEventCount) return;
    if (on)
        enabled_ |= 1u << index;
    else
        enabled_ &= ~(1u << index);
}

bool EventQueue::enabled(uint32_t index) const { return index < kEventCount && (enabled_ & (1u << index)); }

void EventQueue::raise(uint32_t index, uint64_t timestampNs, uint64_t frameId) {
    if (!enabled(index)) return;
    CameraEvent event;
    event.eventId = cameraEvents()[index].id;
    // Times before the origin clamp to 0 rather than wrapping.
    event.timestampNs = timestampNs > originNs_ ? timestampNs - originNs_ : 0;
    event.data.resize(8);
    for (int i = 0; i < 8; ++i) event.data[i] = uint8_t(frameId >> (8 * i));
    // With 4096 events pending, the oldest is dropped so the newest always fits.
    if (pending_.size() >= kCapacity) pending_.pop_front();
    pending_.push_back(std::move(event));
}

std::vector<CameraEvent> EventQueue::take() {
    std::vector<CameraEvent> out(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
    pending_.clear();
    return out;
}

void EventQueue::clearEnables() { enabled_ = 0; }

}  // namespace camsim
