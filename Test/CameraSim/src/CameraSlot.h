// One configured camera: its configuration, its camera model, the faults that tests
// switch on, and its counters. The slot outlives the USB devices that plug in for it (a
// re-plug is a new USB device with the same slot), so the model (with the saved user
// sets a real camera keeps in flash), faults and counters persist across re-plugs until
// the next reset.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "CameraModel.h"
#include "HoldPoint.h"

namespace camsim {

struct PendingAckPlan {
    uint32_t pending = 0;  // PENDING_ACKs before the final acknowledge
    uint32_t intervalMs = 0;
    uint16_t timeoutMs = 0;
};

struct FaultPlan {
    int fault = 0;  // camsim_stream_fault / camsim_event_fault value, 0 = none
    uint64_t param = 0;
};

class CameraSlot {
public:
    CameraSlot(int index, const CameraConfig& config);

    const int index;
    const CameraConfig config;

    // Clears every fault and counter and replaces the camera model with a factory-fresh
    // one (the plug state is the simulator's business).
    void reset();

    // The camera model; a USB device plugged in for this slot shares it, and keeps the
    // one it got alive while it exists.
    std::shared_ptr<CameraModel> model();

    std::atomic<bool> heldByOther{false};
    std::atomic<bool> accessDenied{false};
    std::atomic<bool> vendorStringBroken{false};
    std::atomic<uint32_t> ackDelayMs{0};
    // The control thread waits this long once before its next PENDING_ACK (then 0).
    std::atomic<uint32_t> senderStallMs{0};
    std::atomic<uint64_t> commandCount{0};
    std::atomic<uint64_t> framesSent{0};
    std::atomic<uint64_t> eventsSent{0};
    // The call a test holds on this camera (camsim_hold_at).
    HoldPoint hold;

    void setStatusOverride(uint64_t address, uint32_t length, uint16_t status);
    // The forced status for an access to [address, address + length), or 0.
    uint16_t statusOverride(uint64_t address, uint32_t length);

    // Register value faults of the control channel (camsim_override_register and
    // friends). Addresses are quadlet aligned.
    void setValueOverride(uint64_t address, uint32_t value);
    void clearValueOverride(uint64_t address);
    void setCommandHeld(uint64_t address, bool held);
    // Puts the overridden quadlets into the data of a successful read of `length` bytes.
    void applyValueOverrides(uint64_t address, uint8_t* data, uint32_t length);
    // Counts a WRITEMEM of these bytes; `accepted` when the camera took it (a held
    // command then reads back what was written).
    void noteWrite(uint64_t address, const uint8_t* data, uint32_t length, bool accepted);
    uint64_t writeCount(uint64_t address);
    // Counts a READMEM of these bytes, however it was answered.
    void noteRead(uint64_t address, uint32_t length);
    uint64_t readCount(uint64_t address);

    void setDropAcks(uint32_t count);
    bool takeDropAck();
    void setPendingAcks(uint32_t count, const PendingAckPlan& plan);
    PendingAckPlan takePendingAcks();
    void setAckLengthError(uint32_t count, int32_t delta);
    int32_t takeAckLengthDelta();

    void setStreamFault(int fault, uint32_t frames, uint64_t param);
    FaultPlan takeStreamFault();
    void setEventFault(int fault, uint32_t events, uint64_t param);
    // The next event fault; for a packet longer than the host may take, only an oversize
    // fault (any other waits for a packet that goes out).
    FaultPlan takeEventFault(bool oversized);

    void setLinkRate(double bytesPerSecond);  // < 0: the configured rate
    double linkRate();

    // Unplug in the middle of a frame: the test arms it and waits; the stream thread
    // reports when it has sent half a payload and then holds still until unplugged.
    void armMidFrameUnplug();
    bool waitMidFrame(uint32_t timeoutMs);  // true when the stream got there
    bool midFrameUnplugArmed();
    void reachMidFrame();
    void disarmMidFrameUnplug();

    void injectEvent(CameraEvent event);
    std::vector<CameraEvent> takeInjectedEvents();

private:
    struct Override {
        uint64_t address;
        uint32_t length;
        uint16_t status;
    };
    std::mutex m_;
    std::shared_ptr<CameraModel> model_;
    std::condition_variable midFrameCv_;
    bool midFrameArmed_ = false;
    bool midFrameReached_ = false;
    std::vector<Override> overrides_;
    std::map<uint64_t, uint32_t> valueOverrides_;
    std::set<uint64_t> heldCommands_;
    std::map<uint64_t, uint64_t> writeCounts_;
    std::map<uint64_t, uint64_t> readCounts_;
    uint32_t dropAcks_ = 0;
    uint32_t pendingCount_ = 0;
    PendingAckPlan pending_;
    uint32_t ackLengthCount_ = 0;
    int32_t ackLengthDelta_ = 0;
    uint32_t streamFaultFrames_ = 0;
    FaultPlan streamFault_;
    uint32_t eventFaultCount_ = 0;
    FaultPlan eventFault_;
    double linkRate_ = -1;
    std::vector<CameraEvent> injected_;
};

}  // namespace camsim
