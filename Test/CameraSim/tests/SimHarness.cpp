/*
 * Gives the tests a table of the simulator's camsim_* control functions and a small GenCP host on
 * top of libusb. The functions are looked up once, by name, in the running process; SimTest::SetUp
 * then resets the simulator and opens a fresh libusb context, which TearDown closes. Host opens a
 * camera and claims interface 0. It then builds read and write memory commands with rising request
 * ids, sends each one on endpoint 0x01 and reads acknowledges from 0x81 until one arrives that is
 * not 0x0805. read32, write32 and programStream are built on that exchange.
 */
#include "SimHarness.h"

#include <dlfcn.h>

#include <cstring>

namespace simtest {
namespace {

// Looks the symbol up in everything already loaded into the process and reports whether it was
// found.
template <typename T>
bool resolve(T* fn, const char* name) {
    *fn = reinterpret_cast<T>(dlsym(RTLD_DEFAULT, name));
    return *fn != nullptr;
}

Api loadApi(bool* ok) {
    Api a{};
    bool r = true;
// resolve comes before `&& r`, so every name is still looked up after an earlier one fails; r ends
// true only if all of them were found.
#define CAMSIM_RESOLVE(field, name) r = resolve(&a.field, #name) && r
    CAMSIM_RESOLVE(reset, camsim_reset);
    CAMSIM_RESOLVE(cameraCount, camsim_camera_count);
    CAMSIM_RESOLVE(reloadConfig, camsim_reload_config);
    CAMSIM_RESOLVE(unplug, camsim_unplug);
    CAMSIM_RESOLVE(unplugMidFrame, camsim_unplug_mid_frame);
    CAMSIM_RESOLVE(plug, camsim_plug);
    CAMSIM_RESOLVE(isPlugged, camsim_is_plugged);
    CAMSIM_RESOLVE(threadIds, camsim_thread_ids);
    CAMSIM_RESOLVE(setHeldByOther, camsim_set_held_by_other);
    CAMSIM_RESOLVE(setAccessDenied, camsim_set_access_denied);
    CAMSIM_RESOLVE(setVendorStringBroken, camsim_set_vendor_string_broken);
    CAMSIM_RESOLVE(setGencpStatus, camsim_set_gencp_status);
    CAMSIM_RESOLVE(setAckDelay, camsim_set_ack_delay);
    CAMSIM_RESOLVE(dropAcks, camsim_drop_acks);
    CAMSIM_RESOLVE(setPendingAcks, camsim_set_pending_acks);
    CAMSIM_RESOLVE(setAckLengthError, camsim_set_ack_length_error);
    CAMSIM_RESOLVE(commandCount, camsim_command_count);
    CAMSIM_RESOLVE(overrideRegister, camsim_override_register);
    CAMSIM_RESOLVE(clearRegisterOverride, camsim_clear_register_override);
    CAMSIM_RESOLVE(holdCommand, camsim_hold_command);
    CAMSIM_RESOLVE(registerWriteCount, camsim_register_write_count);
    CAMSIM_RESOLVE(readMemory, camsim_read_memory);
    CAMSIM_RESOLVE(writeMemory, camsim_write_memory);
    CAMSIM_RESOLVE(setStreamFault, camsim_set_stream_fault);
    CAMSIM_RESOLVE(framesSent, camsim_frames_sent);
    CAMSIM_RESOLVE(nextBlockId, camsim_next_block_id);
    CAMSIM_RESOLVE(setLinkRate, camsim_set_link_rate);
    CAMSIM_RESOLVE(payloadSize, camsim_payload_size);
    CAMSIM_RESOLVE(renderFrame, camsim_render_frame);
    CAMSIM_RESOLVE(stampedBlockId, camsim_stamped_block_id);
    CAMSIM_RESOLVE(setEventFault, camsim_set_event_fault);
    CAMSIM_RESOLVE(injectEvent, camsim_inject_event);
    CAMSIM_RESOLVE(eventsSent, camsim_events_sent);
    CAMSIM_RESOLVE(lineEdge, camsim_line_edge);
    CAMSIM_RESOLVE(holdAt, camsim_hold_at);
    CAMSIM_RESOLVE(waitHeld, camsim_wait_held);
    CAMSIM_RESOLVE(releaseHold, camsim_release_hold);
    CAMSIM_RESOLVE(holdEventHandling, camsim_hold_event_handling);
    CAMSIM_RESOLVE(passEventRound, camsim_pass_event_round);
    CAMSIM_RESOLVE(waitEventRoundHeld, camsim_wait_event_round_held);
    CAMSIM_RESOLVE(eventInterrupts, camsim_event_interrupts);
#undef CAMSIM_RESOLVE
    *ok = r;
    return a;
}

}  // namespace

// The table is built on the first call, once per process; if any symbol was missing, every call
// returns null.
const Api* api() {
    static bool ok = false;
    static const Api a = loadApi(&ok);
    return ok ? &a : nullptr;
}

void SimTest::SetUp() {
    sim_ = api();
    ASSERT_NE(sim_, nullptr) << "the simulated libusb is not loaded (LD_LIBRARY_PATH?)";
    // The reset runs before the context exists, so each test starts from a factory-fresh camera.
    ASSERT_EQ(sim_->reset(), CAMSIM_OK);
    ASSERT_EQ(libusb_init(&ctx_), LIBUSB_SUCCESS);
}

void SimTest::TearDown() {
    if (ctx_) libusb_exit(ctx_);
    ctx_ = nullptr;
}

// Freeing the list with 0 keeps one reference on each device; the caller must drop them with
// unrefAll. A failing list call gives an empty vector.
std::vector<libusb_device*> listDevices(libusb_context* ctx) {
    libusb_device** list = nullptr;
    ssize_t n = libusb_get_device_list(ctx, &list);
    std::vector<libusb_device*> out;
    for (ssize_t i = 0; i < n; ++i) out.push_back(list[i]);
    if (n >= 0) libusb_free_device_list(list, 0);
    return out;
}

void unrefAll(std::vector<libusb_device*>& devices) {
    for (libusb_device* d : devices) libusb_unref_device(d);
    devices.clear();
}

Host::~Host() { close(); }

::testing::AssertionResult Host::open(int index) {
    std::vector<libusb_device*> devs = listDevices(ctx_);
    // An index past the last camera, e.g. 1 with one camera plugged, fails without opening
    // anything.
    if (index >= int(devs.size())) {
        unrefAll(devs);
        return ::testing::AssertionFailure() << "no camera " << index;
    }
    int r = libusb_open(devs[size_t(index)], &handle_);
    // The open handle keeps its own reference, so the list's references can be dropped at once.
    unrefAll(devs);
    if (r != 0) return ::testing::AssertionFailure() << "libusb_open: " << libusb_error_name(r);
    // If the claim fails, handle_ stays open; close() releases interface 0 and closes it later.
    r = libusb_claim_interface(handle_, 0);
    if (r != 0) return ::testing::AssertionFailure() << "claim control: " << libusb_error_name(r);
    return ::testing::AssertionSuccess();
}

void Host::close() {
    if (!handle_) return;
    libusb_release_interface(handle_, 0);
    libusb_close(handle_);
    handle_ = nullptr;
}

namespace {

// A GenCP command: the 12-byte header and the address, then room for scd - 8 bytes.
std::vector<uint8_t> command(bool wantAck, uint16_t id, uint16_t scd, uint16_t requestId, uint64_t address) {
    // Bytes 0-3 hold the prefix, 4-5 the flags (0x4000 asks for an acknowledge), 6-7 the command
    // id, 8-9 the scd length, 10-11 the request id and 12-19 the address.
    std::vector<uint8_t> c(12 + size_t(scd), 0);
    const uint32_t prefix = 0x43563355;
    const uint16_t flags = wantAck ? 0x4000 : 0;
    std::memcpy(&c[0], &prefix, 4);
    std::memcpy(&c[4], &flags, 2);
    std::memcpy(&c[6], &id, 2);
    std::memcpy(&c[8], &scd, 2);
    std::memcpy(&c[10], &requestId, 2);
    std::memcpy(&c[12], &address, 8);
    return c;
}

}  // namespace

std::vector<uint8_t> Host::readMemCommand(uint64_t address, uint16_t length, bool wantAck) {
    // The scd is 12 bytes, the 8-byte address plus 4 more; bytes 20-21 stay zero and the length
    // goes at 22-23, for a 24-byte command.
    std::vector<uint8_t> c = command(wantAck, 0x0800, 12, nextRequestId(), address);
    std::memcpy(&c[22], &length, 2);
    return c;
}

std::vector<uint8_t> Host::writeMemCommand(uint64_t address, const void* data, uint16_t length) {
    // The scd is the address plus the data, which starts at byte 20; write32 gives 12 bytes of scd
    // and 24 in all.
    std::vector<uint8_t> c = command(true, 0x0802, uint16_t(8 + length), nextRequestId(), address);
    if (length) std::memcpy(&c[20], data, length);
    return c;
}

bool Host::transact(const std::vector<uint8_t>& command, Ack* ack, unsigned timeoutMs) {
    int done = 0;
    int r = libusb_bulk_transfer(handle_, 0x01, const_cast<uint8_t*>(command.data()), int(command.size()), &done,
                                 timeoutMs);
    // A failed or partial send means no acknowledge can follow, so the exchange stops.
    if (r != 0 || done != int(command.size())) return false;
    ack->pendingAcks = 0;
    for (;;) {
        // Room for exactly one acknowledge of the device's maximum length, so that a
        // full-length acknowledge ends the transfer as on real hardware.
        std::vector<uint8_t> buf(1024);
        r = libusb_bulk_transfer(handle_, 0x81, buf.data(), int(buf.size()), &done, timeoutMs);
        // Fewer than 12 bytes cannot hold an acknowledge header.
        if (r != 0 || done < 12) return false;
        std::memcpy(&ack->status, &buf[4], 2);
        std::memcpy(&ack->commandId, &buf[6], 2);
        std::memcpy(&ack->scdLength, &buf[8], 2);
        std::memcpy(&ack->requestId, &buf[10], 2);
        ack->scd.assign(buf.begin() + 12, buf.begin() + done);
        // An acknowledge with id 0x0805 is only counted in pendingAcks; the loop reads again until
        // a different one arrives, whose fields are the ones kept.
        if (ack->commandId != 0x0805) return true;
        ++ack->pendingAcks;
    }
}

uint16_t Host::read(uint64_t address, void* dst, uint16_t length) {
    Ack ack;
    // 0xFFFF reports a failed exchange; otherwise the device's status is returned, and dst is
    // filled only on status 0 with exactly length bytes.
    if (!transact(readMemCommand(address, length), &ack)) return 0xFFFF;
    if (ack.status == 0 && ack.scd.size() == length) std::memcpy(dst, ack.scd.data(), length);
    return ack.status;
}

uint16_t Host::write(uint64_t address, const void* src, uint16_t length) {
    Ack ack;
    if (!transact(writeMemCommand(address, src, length), &ack)) return 0xFFFF;
    return ack.status;
}

uint32_t Host::read32(uint64_t address) {
    // The marker value stays in place when the read fails.
    uint32_t v = 0xDEADBEEF;
    EXPECT_EQ(read(address, &v, 4), 0) << std::hex << address;
    return v;
}

uint64_t Host::read64(uint64_t address) {
    uint64_t v = 0xDEADBEEF;
    EXPECT_EQ(read(address, &v, 8), 0) << std::hex << address;
    return v;
}

uint16_t Host::write32(uint64_t address, uint32_t value) { return write(address, &value, 4); }

void Host::programStream(uint32_t transferSize, uint32_t count, uint32_t final1, uint32_t final2) {
    // Writes the transfer size, the count and the two final sizes to SIRM offsets 0x1C, 0x20, 0x24
    // and 0x28, in that order.
    EXPECT_EQ(write32(kSirm + 0x1C, transferSize), 0);
    EXPECT_EQ(write32(kSirm + 0x20, count), 0);
    EXPECT_EQ(write32(kSirm + 0x24, final1), 0);
    EXPECT_EQ(write32(kSirm + 0x28, final2), 0);
}

}  // namespace simtest
