/*
 * Holds the per-camera test controls behind a single mutex: the shared camera model, status and
 * value overrides, access counters, counted faults, a link rate override, injected events and the
 * mid-frame unplug handshake. Tests arm a fault with a count through a set call, and the device
 * threads use it up one use at a time through the matching take call. The take call returns an
 * empty plan once the count is spent. reset() puts everything back to the state the slot had when
 * it was constructed.
 */
#include "CameraSlot.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "WaitUpTo.h"
#include "camsim.h"

namespace camsim {
namespace {

// One use of something armed for `count` more uses: `armed`, or nothing once used up.
template <typename T>
T takeOne(uint32_t& count, const T& armed) {
    // A count of zero gives a value-initialised T, which means false, 0 or an empty plan, so the
    // caller sees no fault.
    if (!count) return T{};
    --count;
    return armed;
}

}  // namespace

CameraSlot::CameraSlot(int idx, const CameraConfig& cfg)
    : index(idx), config(cfg), model_(std::make_shared<CameraModel>(config)) {}

std::shared_ptr<CameraModel> CameraSlot::model() {
    // The shared_ptr is copied under the lock, so a caller keeps its model alive even if reset()
    // swaps in a new one.
    std::lock_guard<std::mutex> lock(m_);
    return model_;
}

void CameraSlot::reset() {
    // These are atomics, so they are cleared without taking the mutex.
    heldByOther = false;
    accessDenied = false;
    vendorStringBroken = false;
    ackDelayMs = 0;
    commandCount = 0;
    framesSent = 0;
    eventsSent = 0;
    // Releasing the hold lets any call still parked at the hold point go on.
    hold.release();
    auto fresh = std::make_shared<CameraModel>(config);  // built outside the lock: it takes a while
    std::lock_guard<std::mutex> lock(m_);
    model_ = std::move(fresh);
    overrides_.clear();
    valueOverrides_.clear();
    heldCommands_.clear();
    writeCounts_.clear();
    readCounts_.clear();
    dropAcks_ = 0;
    pendingCount_ = 0;
    ackLengthCount_ = 0;
    streamFaultFrames_ = 0;
    eventFaultCount_ = 0;
    linkRate_ = -1;
    injected_.clear();
    midFrameArmed_ = false;
    midFrameReached_ = false;
}

void CameraSlot::armMidFrameUnplug() {
    std::lock_guard<std::mutex> lock(m_);
    // Arming clears any earlier arrival, so a later wait only returns true for the next time the
    // stream gets there.
    midFrameArmed_ = true;
    midFrameReached_ = false;
}

bool CameraSlot::waitMidFrame(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(m_);
    // The predicate is checked under the lock, so an arrival signalled before the wait starts is
    // not missed.
    return waitUpTo(midFrameCv_, lock, timeoutMs, [&] { return midFrameReached_; });
}

bool CameraSlot::midFrameUnplugArmed() {
    std::lock_guard<std::mutex> lock(m_);
    // This becomes false once the stream has reported arriving, so a second frame does not report
    // again.
    return midFrameArmed_ && !midFrameReached_;
}

void CameraSlot::reachMidFrame() {
    std::lock_guard<std::mutex> lock(m_);
    midFrameReached_ = true;
    midFrameCv_.notify_all();
}

void CameraSlot::disarmMidFrameUnplug() {
    std::lock_guard<std::mutex> lock(m_);
    midFrameArmed_ = false;
    midFrameReached_ = false;
}

void CameraSlot::setStatusOverride(uint64_t address, uint32_t length, uint16_t status) {
    // A length of 0 stands for a single quadlet.
    if (length == 0) length = 4;
    std::lock_guard<std::mutex> lock(m_);
    // Any entry with the same address and length is removed first, so setting again replaces it,
    // and a status of 0 only removes it.
    overrides_.erase(std::remove_if(overrides_.begin(), overrides_.end(),
                                    [&](const Override& o) {
                                        return o.address == address && o.length == length;
                                    }),
                     overrides_.end());
    if (status != 0) overrides_.push_back({address, length, status});
}

uint16_t CameraSlot::statusOverride(uint64_t address, uint32_t length) {
    std::lock_guard<std::mutex> lock(m_);
    for (const Override& o : overrides_) {
        // A zero-length access still counts as one byte, so it can hit an override.
        uint64_t end = address + std::max<uint32_t>(length, 1);
        // This is a half-open overlap test. For example, an override at 0x100 with length 4
        // matches an access at 0x102 of 2 bytes, because 0x102 < 0x104 and 0x100 < 0x104. If
        // several entries overlap, the one added first wins.
        if (address < o.address + o.length && o.address < end) return o.status;
    }
    return 0;
}

void CameraSlot::setValueOverride(uint64_t address, uint32_t value) {
    std::lock_guard<std::mutex> lock(m_);
    valueOverrides_[address] = value;
}

void CameraSlot::clearValueOverride(uint64_t address) {
    std::lock_guard<std::mutex> lock(m_);
    valueOverrides_.erase(address);
}

void CameraSlot::setCommandHeld(uint64_t address, bool held) {
    std::lock_guard<std::mutex> lock(m_);
    if (held) {
        heldCommands_.insert(address);
    } else if (heldCommands_.erase(address)) {
        valueOverrides_.erase(address);
    }
}

void CameraSlot::applyValueOverrides(uint64_t address, uint8_t* data, uint32_t length) {
    std::lock_guard<std::mutex> lock(m_);
    // Overrides are scanned in address order from the read's start. The loop stops at the first
    // quadlet that reaches past the read. For a read of 8 bytes at 0x200, an override at 0x204 is
    // copied to offset 4, while one at 0x208 ends the loop.
    for (auto it = valueOverrides_.lower_bound(address); it != valueOverrides_.end(); ++it) {
        if (it->first + 4 > address + length) break;
        std::memcpy(data + (it->first - address), &it->second, 4);
    }
}

void CameraSlot::noteWrite(uint64_t address, const uint8_t* data, uint32_t length, bool accepted) {
    std::lock_guard<std::mutex> lock(m_);
    // Every quadlet the write touches is counted, starting from the aligned-down address. A 2-byte
    // write at 0x102 counts quadlet 0x100.
    for (uint64_t a = address & ~uint64_t(3); a < address + length; a += 4) {
        ++writeCounts_[a];
        // A held command captures a value only from an accepted write that covers its whole
        // quadlet. From then on that value is what reads return.
        if (accepted && a >= address && a + 4 <= address + length && heldCommands_.count(a)) {
            uint32_t value;
            std::memcpy(&value, data + (a - address), 4);
            valueOverrides_[a] = value;
        }
    }
}

void CameraSlot::noteRead(uint64_t address, uint32_t length) {
    std::lock_guard<std::mutex> lock(m_);
    for (uint64_t a = address & ~uint64_t(3); a < address + length; a += 4) ++readCounts_[a];
}

uint64_t CameraSlot::readCount(uint64_t address) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = readCounts_.find(address);
    return it == readCounts_.end() ? 0 : it->second;
}

uint64_t CameraSlot::writeCount(uint64_t address) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = writeCounts_.find(address);
    return it == writeCounts_.end() ? 0 : it->second;
}

void CameraSlot::setDropAcks(uint32_t count) {
    std::lock_guard<std::mutex> lock(m_);
    dropAcks_ = count;
}

bool CameraSlot::takeDropAck() {
    std::lock_guard<std::mutex> lock(m_);
    return takeOne(dropAcks_, true);
}

void CameraSlot::setPendingAcks(uint32_t count, const PendingAckPlan& plan) {
    std::lock_guard<std::mutex> lock(m_);
    pendingCount_ = count;
    pending_ = plan;
}

PendingAckPlan CameraSlot::takePendingAcks() {
    std::lock_guard<std::mutex> lock(m_);
    return takeOne(pendingCount_, pending_);
}

void CameraSlot::setAckLengthError(uint32_t count, int32_t delta) {
    std::lock_guard<std::mutex> lock(m_);
    ackLengthCount_ = count;
    ackLengthDelta_ = delta;
}

int32_t CameraSlot::takeAckLengthDelta() {
    std::lock_guard<std::mutex> lock(m_);
    return takeOne(ackLengthCount_, ackLengthDelta_);
}

void CameraSlot::setStreamFault(int fault, uint32_t frames, uint64_t param) {
    std::lock_guard<std::mutex> lock(m_);
    // A fault of 0 leaves no frames armed, so takeStreamFault returns nothing.
    streamFaultFrames_ = fault ? frames : 0;
    streamFault_ = {fault, param};
}

FaultPlan CameraSlot::takeStreamFault() {
    std::lock_guard<std::mutex> lock(m_);
    return takeOne(streamFaultFrames_, streamFault_);
}

void CameraSlot::setEventFault(int fault, uint32_t events, uint64_t param) {
    std::lock_guard<std::mutex> lock(m_);
    eventFaultCount_ = fault ? events : 0;
    eventFault_ = {fault, param};
}

FaultPlan CameraSlot::takeEventFault(bool oversized) {
    std::lock_guard<std::mutex> lock(m_);
    // An oversized packet takes only an armed oversize fault. Any other fault stays armed for the
    // next packet that does go out.
    if (oversized && (eventFaultCount_ == 0 || eventFault_.fault != CAMSIM_EVENT_OVERSIZE)) return {};
    return takeOne(eventFaultCount_, eventFault_);
}

void CameraSlot::setLinkRate(double bytesPerSecond) {
    std::lock_guard<std::mutex> lock(m_);
    linkRate_ = bytesPerSecond;
}

double CameraSlot::linkRate() {
    std::lock_guard<std::mutex> lock(m_);
    // The configured rate is used while no override is set, which is any negative value, including
    // the initial -1 and the value restored by reset().
    return linkRate_ >= 0 ? linkRate_ : config.linkBytesPerSecond;
}

void CameraSlot::injectEvent(CameraEvent event) {
    std::lock_guard<std::mutex> lock(m_);
    injected_.push_back(std::move(event));
}

std::vector<CameraEvent> CameraSlot::takeInjectedEvents() {
    std::lock_guard<std::mutex> lock(m_);
    std::vector<CameraEvent> out;
    // Swapping hands over every queued event and leaves the queue empty for the next call.
    out.swap(injected_);
    return out;
}

}  // namespace camsim
