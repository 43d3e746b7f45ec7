// Test helpers: a host that talks to the simulated cameras through plain libusb calls
// (the test binaries link the system libusb and run with the simulator first in
// LD_LIBRARY_PATH), plus the simulator's test API found with dlsym.
#pragma once

#include <libusb-1.0/libusb.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "camsim.h"

namespace simtest {

// The simulator's test API, resolved from the loaded libusb.
struct Api {
    decltype(&camsim_reset) reset;
    decltype(&camsim_camera_count) cameraCount;
    decltype(&camsim_reload_config) reloadConfig;
    decltype(&camsim_unplug) unplug;
    decltype(&camsim_unplug_mid_frame) unplugMidFrame;
    decltype(&camsim_plug) plug;
    decltype(&camsim_is_plugged) isPlugged;
    decltype(&camsim_thread_ids) threadIds;
    decltype(&camsim_set_held_by_other) setHeldByOther;
    decltype(&camsim_set_access_denied) setAccessDenied;
    decltype(&camsim_set_vendor_string_broken) setVendorStringBroken;
    decltype(&camsim_set_gencp_status) setGencpStatus;
    decltype(&camsim_set_ack_delay) setAckDelay;
    decltype(&camsim_drop_acks) dropAcks;
    decltype(&camsim_set_pending_acks) setPendingAcks;
    decltype(&camsim_set_ack_length_error) setAckLengthError;
    decltype(&camsim_command_count) commandCount;
    decltype(&camsim_override_register) overrideRegister;
    decltype(&camsim_clear_register_override) clearRegisterOverride;
    decltype(&camsim_hold_command) holdCommand;
    decltype(&camsim_register_write_count) registerWriteCount;
    decltype(&camsim_read_memory) readMemory;
    decltype(&camsim_write_memory) writeMemory;
    decltype(&camsim_set_stream_fault) setStreamFault;
    decltype(&camsim_frames_sent) framesSent;
    decltype(&camsim_next_block_id) nextBlockId;
    decltype(&camsim_set_link_rate) setLinkRate;
    decltype(&camsim_payload_size) payloadSize;
    decltype(&camsim_render_frame) renderFrame;
    decltype(&camsim_stamped_block_id) stampedBlockId;
    decltype(&camsim_set_event_fault) setEventFault;
    decltype(&camsim_inject_event) injectEvent;
    decltype(&camsim_events_sent) eventsSent;
    decltype(&camsim_line_edge) lineEdge;
    decltype(&camsim_hold_at) holdAt;
    decltype(&camsim_wait_held) waitHeld;
    decltype(&camsim_release_hold) releaseHold;
    decltype(&camsim_hold_event_handling) holdEventHandling;
    decltype(&camsim_pass_event_round) passEventRound;
    decltype(&camsim_wait_event_round_held) waitEventRoundHeld;
    decltype(&camsim_event_interrupts) eventInterrupts;
};

// The API, or null when the real libusb got loaded instead of the simulator.
const Api* api();

struct Ack {
    uint16_t status = 0xFFFF;
    uint16_t commandId = 0;
    uint16_t scdLength = 0;
    uint16_t requestId = 0;
    std::vector<uint8_t> scd;
    int pendingAcks = 0;  // PENDING_ACKs seen before this acknowledge
};

// One open camera: control interface claimed, GenCP over the two control endpoints.
class Host {
public:
    explicit Host(libusb_context* ctx) : ctx_(ctx) {}
    ~Host();

    // Opens the index-th simulated camera of the device list.
    ::testing::AssertionResult open(int index = 0);
    void close();
    libusb_device_handle* handle() const { return handle_; }

    // Sends raw command bytes; receives the final acknowledge (PENDING_ACKs counted).
    bool transact(const std::vector<uint8_t>& command, Ack* ack, unsigned timeoutMs = 5000);
    std::vector<uint8_t> readMemCommand(uint64_t address, uint16_t length, bool wantAck = true);
    std::vector<uint8_t> writeMemCommand(uint64_t address, const void* data, uint16_t length);

    // GenCP status of the access (0xFFFF when no acknowledge came).
    uint16_t read(uint64_t address, void* dst, uint16_t length);
    uint16_t write(uint64_t address, const void* src, uint16_t length);
    uint32_t read32(uint64_t address);
    uint64_t read64(uint64_t address);
    uint16_t write32(uint64_t address, uint32_t value);

    // Programs SIRM for `payload` bytes: count transfers of `transferSize`, then the
    // remainder as final transfer 1 (and final transfer 2 when split is given).
    void programStream(uint32_t transferSize, uint32_t count, uint32_t final1, uint32_t final2);

    uint16_t nextRequestId() { return requestId_++; }

private:
    libusb_context* ctx_;
    libusb_device_handle* handle_ = nullptr;
    uint16_t requestId_ = 1;
};

// Fixture: the simulator in its configured state, a fresh libusb context.
class SimTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    libusb_context* ctx_ = nullptr;
    const Api* sim_ = nullptr;
};

// The simulated cameras as the context lists them (referenced; free with unref).
std::vector<libusb_device*> listDevices(libusb_context* ctx);
void unrefAll(std::vector<libusb_device*>& devices);

// Runs libusb_handle_events_timeout until pred() holds or the deadline passes.
template <typename Pred>
bool pumpUntil(libusb_context* ctx, Pred pred, int timeoutMs = 10000);

constexpr uint64_t kSirm = 0x20000;
constexpr uint64_t kEirm = 0x30000;
constexpr uint64_t kAcquisitionCommand = 0x20303C;

}  // namespace simtest

#include "SimHarness.inl"
