// The camsim_* control functions that tests reach with dlsym.
#define CAMSIM_BUILDING 1
#include "camsim.h"

#include <vector>

#include "CameraModel.h"
#include "CameraSlot.h"
#include "Context.h"
#include "EventGate.h"
#include "Simulator.h"
#include "UsbDevice.h"
#include "UsbfsMemory.h"

using camsim::CameraSlot;
using camsim::Simulator;
namespace usbfs = camsim::usbfs;

namespace {

// Every call goes through Simulator::instance(), so whichever camsim_* function runs first creates
// the bus and loads the camera configuration.
Simulator& sim() { return Simulator::instance(); }

template <typename F>
int withSlot(int camera, F f) {
    CameraSlot* s = sim().slot(camera);
    if (!s) return CAMSIM_ERR_NO_CAMERA;
    f(*s);
    return CAMSIM_OK;
}

}  // namespace

extern "C" {

// Unplugs and re-plugs every camera with its slot state cleared, and also sets the usbfs memory
// limit back to 0.
int camsim_reset(void) { return sim().reset(); }
int camsim_camera_count(void) { return sim().cameraCount(); }
int camsim_reload_config(void) { return sim().reloadConfig(); }

int camsim_unplug(int camera) { return sim().unplug(camera); }
// Arms the slot, waits up to timeout_ms for the stream thread to reach half a payload, then
// unplugs. The stream thread, parked in holdForUnplug, stays there until the unplug stops it.
int camsim_unplug_mid_frame(int camera, uint32_t timeout_ms) { return sim().unplugMidFrame(camera, timeout_ms); }
int camsim_plug(int camera) { return sim().plug(camera); }
int camsim_is_plugged(int camera) { return sim().isPlugged(camera); }
// Returns the number of running threads even when it exceeds capacity; only the first capacity ids
// are written. So capacity 0 with a null ids asks for the count: with 3 threads and capacity 2,
// two ids are written and 3 is returned. An unplugged camera has no device and reports 0.
int camsim_thread_ids(int camera, int* ids, int capacity) {
    if (capacity < 0 || (capacity > 0 && !ids)) return CAMSIM_ERR_INVALID_PARAM;
    if (!sim().slot(camera)) return CAMSIM_ERR_NO_CAMERA;
    const auto device = sim().device(camera);
    const std::vector<pid_t> running = device ? device->threadIds() : std::vector<pid_t>();
    for (size_t i = 0; i < running.size() && i < size_t(capacity); ++i) ids[i] = running[i];
    return int(running.size());
}

int camsim_set_held_by_other(int camera, int held) {
    return withSlot(camera, [&](CameraSlot& s) { s.heldByOther = held != 0; });
}
int camsim_set_access_denied(int camera, int denied) {
    return withSlot(camera, [&](CameraSlot& s) { s.accessDenied = denied != 0; });
}
int camsim_set_vendor_string_broken(int camera, int broken) {
    return withSlot(camera, [&](CameraSlot& s) { s.vendorStringBroken = broken != 0; });
}

int camsim_set_gencp_status(int camera, uint64_t address, uint32_t length, uint16_t status) {
    return withSlot(camera, [&](CameraSlot& s) { s.setStatusOverride(address, length, status); });
}
int camsim_set_ack_delay(int camera, uint32_t delay_ms) {
    return withSlot(camera, [&](CameraSlot& s) { s.ackDelayMs = delay_ms; });
}
// Not per camera: eventStallMs is a single global shared by all cameras.
int camsim_stall_event_handling(uint32_t ms) {
    camsim::eventStallMs = ms;
    return CAMSIM_OK;
}
int camsim_hold_event_handling(int held) {
    camsim::eventGate.hold(held != 0);
    return CAMSIM_OK;
}
int camsim_pass_event_round(void) {
    camsim::eventGate.passOne();
    return CAMSIM_OK;
}
// Both wait functions return 1 when the condition was met within timeout_ms and 0 otherwise.
int camsim_wait_event_round_held(uint32_t timeout_ms) { return camsim::eventGate.waitRoundHeld(timeout_ms) ? 1 : 0; }
uint64_t camsim_event_interrupts(void) { return camsim::eventGate.interrupts(); }
int camsim_wait_event_interrupts(uint64_t count, uint32_t timeout_ms) {
    return camsim::eventGate.waitInterrupts(count, timeout_ms) ? 1 : 0;
}
int camsim_stall_pending_sender(int camera, uint32_t ms) {
    return withSlot(camera, [&](CameraSlot& s) { s.senderStallMs = ms; });
}
int camsim_drop_acks(int camera, uint32_t count) {
    return withSlot(camera, [&](CameraSlot& s) { s.setDropAcks(count); });
}
int camsim_set_pending_acks(int camera, uint32_t count, uint32_t pending, uint32_t interval_ms, uint16_t timeout_ms) {
    return withSlot(camera, [&](CameraSlot& s) { s.setPendingAcks(count, {pending, interval_ms, timeout_ms}); });
}
int camsim_set_ack_length_error(int camera, uint32_t count, int32_t delta) {
    return withSlot(camera, [&](CameraSlot& s) { s.setAckLengthError(count, delta); });
}
uint64_t camsim_command_count(int camera) {
    // An unknown camera reads as 0, the same as a camera that has had no commands.
    CameraSlot* s = sim().slot(camera);
    return s ? s->commandCount.load() : 0;
}

int camsim_hold_at(int camera, int point, uint32_t skip) {
    // Points outside the CAMSIM_HOLD_NONE to CAMSIM_HOLD_MID_FRAME range are rejected before the
    // slot is looked up.
    if (point < CAMSIM_HOLD_NONE || point > CAMSIM_HOLD_MID_FRAME) return CAMSIM_ERR_INVALID_PARAM;
    return withSlot(camera, [&](CameraSlot& s) { s.hold.arm(point, skip); });
}
int camsim_wait_held(int camera, uint32_t timeout_ms) {
    CameraSlot* s = sim().slot(camera);
    if (!s) return CAMSIM_ERR_NO_CAMERA;
    return s->hold.waitHeld(timeout_ms) ? 1 : 0;
}
int camsim_release_hold(int camera) {
    return withSlot(camera, [&](CameraSlot& s) { s.hold.release(); });
}

int camsim_override_register(int camera, uint64_t address, uint32_t value) {
    // Only 4-byte aligned addresses are accepted, so 0x1004 passes and 0x1002 gives
    // CAMSIM_ERR_INVALID_PARAM. The same check guards clearing an override and holding a command.
    if (address % 4) return CAMSIM_ERR_INVALID_PARAM;
    return withSlot(camera, [&](CameraSlot& s) { s.setValueOverride(address, value); });
}
int camsim_clear_register_override(int camera, uint64_t address) {
    if (address % 4) return CAMSIM_ERR_INVALID_PARAM;
    return withSlot(camera, [&](CameraSlot& s) { s.clearValueOverride(address); });
}
int camsim_hold_command(int camera, uint64_t address, int held) {
    if (address % 4) return CAMSIM_ERR_INVALID_PARAM;
    return withSlot(camera, [&](CameraSlot& s) { s.setCommandHeld(address, held != 0); });
}
uint64_t camsim_register_write_count(int camera, uint64_t address) {
    CameraSlot* s = sim().slot(camera);
    return s ? s->writeCount(address) : 0;
}

uint64_t camsim_register_read_count(int camera, uint64_t address) {
    CameraSlot* s = sim().slot(camera);
    return s ? s->readCount(address) : 0;
}

int camsim_read_memory(int camera, uint64_t address, void* data, uint32_t length) {
    // The slot check comes before the device check, so an unknown camera reports
    // CAMSIM_ERR_NO_CAMERA rather than CAMSIM_ERR_STATE. A length of 0 with null data is allowed.
    // The result is whatever the register space's read returns.
    auto d = sim().device(camera);
    if (!sim().slot(camera)) return CAMSIM_ERR_NO_CAMERA;
    if (!d) return CAMSIM_ERR_STATE;
    if (length && !data) return CAMSIM_ERR_INVALID_PARAM;
    return d->registers().read(address, static_cast<uint8_t*>(data), length);
}
int camsim_write_memory(int camera, uint64_t address, const void* data, uint32_t length) {
    auto d = sim().device(camera);
    if (!sim().slot(camera)) return CAMSIM_ERR_NO_CAMERA;
    if (!d) return CAMSIM_ERR_STATE;
    if (length && !data) return CAMSIM_ERR_INVALID_PARAM;
    return d->registers().write(address, static_cast<const uint8_t*>(data), length);
}

int camsim_set_stream_fault(int camera, int fault, uint32_t frames, uint64_t param) {
    // Fault codes are accepted from CAMSIM_STREAM_OK to CAMSIM_STREAM_CHUNK_DATA inclusive.
    // StreamChannel takes one planned fault from the slot at the start of each frame.
    if (fault < CAMSIM_STREAM_OK || fault > CAMSIM_STREAM_CHUNK_DATA) return CAMSIM_ERR_INVALID_PARAM;
    return withSlot(camera, [&](CameraSlot& s) { s.setStreamFault(fault, frames, param); });
}
uint64_t camsim_frames_sent(int camera) {
    CameraSlot* s = sim().slot(camera);
    return s ? s->framesSent.load() : 0;
}
uint64_t camsim_next_block_id(int camera) {
    // Both counters read 0 while the camera is unplugged or unknown.
    auto d = sim().device(camera);
    return d ? d->nextBlockId() : 0;
}
uint64_t camsim_frames_missed(int camera) {
    auto d = sim().device(camera);
    return d ? d->missedFrames() : 0;
}
int camsim_set_usbfs_memory(uint64_t bytes) {
    // The limit is process-wide rather than per camera, and camsim_reset sets it back to 0.
    usbfs::setLimit(bytes);
    return CAMSIM_OK;
}
uint64_t camsim_usbfs_memory_used(void) { return usbfs::used(); }

int camsim_set_link_rate(int camera, double bytes_per_second) {
    // A rate of 0 is allowed: StreamChannel::send paces only when the rate is above 0, so 0 turns
    // pacing off. The stream reads the rate at the start of each frame, so a change applies from
    // the next frame.
    if (bytes_per_second < 0) return CAMSIM_ERR_INVALID_PARAM;
    return withSlot(camera, [&](CameraSlot& s) { s.setLinkRate(bytes_per_second); });
}

uint64_t camsim_payload_size(int camera) {
    auto d = sim().device(camera);
    return d ? d->model().layout().payloadSize : 0;
}
// Returns the payload size on success and a negative CAMSIM_ERR_* code otherwise. For example,
// with a payload size of 1000, a size of 999 gives CAMSIM_ERR_INVALID_PARAM.
int64_t camsim_render_frame(int camera, uint64_t block_id, void* dst, uint64_t size) {
    if (!sim().slot(camera)) return CAMSIM_ERR_NO_CAMERA;
    auto d = sim().device(camera);
    if (!d) return CAMSIM_ERR_STATE;
    camsim::FrameLayout layout = d->model().layout();
    if (!dst || size < layout.payloadSize) return CAMSIM_ERR_INVALID_PARAM;
    d->model().renderFrame(block_id, layout, static_cast<uint8_t*>(dst));
    return int64_t(layout.payloadSize);
}
uint64_t camsim_stamped_block_id(const void* payload, size_t length) {
    // A null payload gives 0.
    if (!payload) return 0;
    return camsim::CameraModel::stampedBlockId(static_cast<const uint8_t*>(payload), length);
}

int camsim_set_event_fault(int camera, int fault, uint32_t events, uint32_t param) {
    if (fault < CAMSIM_EVENT_OK || fault > CAMSIM_EVENT_OVERSIZE) return CAMSIM_ERR_INVALID_PARAM;
    return withSlot(camera, [&](CameraSlot& s) { s.setEventFault(fault, events, param); });
}
int camsim_inject_event(int camera, uint16_t event_id, const void* data, uint32_t length) {
    // The data is copied into the event, so the caller's buffer may go after the return. The
    // timestamp is the device time when the camera is plugged and 0 otherwise. The event is queued
    // on the slot even while the camera is unplugged.
    if (length && !data) return CAMSIM_ERR_INVALID_PARAM;
    auto d = sim().device(camera);
    camsim::CameraEvent e;
    e.eventId = event_id;
    e.timestampNs = d ? d->registers().deviceTimeNs() : 0;
    if (length) e.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    return withSlot(camera, [&](CameraSlot& s) { s.injectEvent(std::move(e)); });
}
uint64_t camsim_events_sent(int camera) {
    CameraSlot* s = sim().slot(camera);
    return s ? s->eventsSent.load() : 0;
}

int camsim_line_edge(int camera, uint32_t line, int rising) {
    if (!sim().slot(camera)) return CAMSIM_ERR_NO_CAMERA;
    auto d = sim().device(camera);
    if (!d) return CAMSIM_ERR_STATE;
    // After the edge the stream is woken, so a frame the edge made due is taken at once rather
    // than at the stream thread's next poll, which comes at most a millisecond later.
    d->model().lineEdge(line, rising != 0);
    d->wakeStream();
    return CAMSIM_OK;
}

}  // extern "C"
