// The camera's events: which ones the host has switched on (EventSelector /
// EventNotification) and the ones raised since the device last collected them.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "CameraModel.h"

namespace camsim {

struct CameraEventInfo {
    const char* name;   // EventSelector entry; the data nodes are "Event" + name + ...
    uint16_t id;        // EventID of its port in the description file
};

enum CameraEventIndex : uint32_t {
    kEventAcquisitionStart, kEventAcquisitionEnd, kEventFrameTrigger, kEventExposureStart, kEventExposureEnd,
    kEventCount
};

const std::array<CameraEventInfo, kEventCount>& cameraEvents();

class EventQueue {
public:
    void setEnabled(uint32_t index, bool on);
    bool enabled(uint32_t index) const;
    // Queues the event when its notification is on; timestampNs is monotonic time. Its data is the 64-bit frame id,
    // little-endian. The oldest events are dropped when nobody collects them.
    void raise(uint32_t index, uint64_t timestampNs, uint64_t frameId);
    std::vector<CameraEvent> take();
    void clearEnables();
    // Monotonic time of the device's power-up; event timestamps count from it.
    void setOrigin(uint64_t monotonicNs) { originNs_ = monotonicNs; }

private:
    static constexpr size_t kCapacity = 4096;
    uint32_t enabled_ = 0;
    uint64_t originNs_ = 0;
    std::deque<CameraEvent> pending_;
};

}  // namespace camsim
