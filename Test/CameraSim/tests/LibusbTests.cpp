// The libusb behaviour hosts rely on: contexts, completion order, cancel and
// time-out, claims, access errors, hotplug and unplug.
#include <cstring>
#include <thread>

#include "SimHarness.h"

namespace simtest {
namespace {

using CameraSimLibusb = SimTest;

// Three reads wait on endpoint 0x81 in ctx_ while the commands that answer them go out through a
// second context; the test then checks that only pumping ctx_ runs the callbacks, and that they
// run in the order the transfers were submitted.
TEST_F(CameraSimLibusb, CompletionsRunOnlyInTheirContextInSubmissionOrder) {
    libusb_context* other = nullptr;
    ASSERT_EQ(libusb_init(&other), 0);
    Host host(ctx_);
    ASSERT_TRUE(host.open());

    // Three acknowledge transfers pending, then three commands.
    std::vector<std::vector<uint8_t>> buffers(3, std::vector<uint8_t>(1024));
    std::vector<uint16_t> requestIds;
    int completed = 0;
    struct Seen {
        int* completed;
        std::vector<uint16_t> ids;
    } seen{&completed, {}};
    auto cb = [](libusb_transfer* t) {
        auto* s = static_cast<Seen*>(t->user_data);
        uint16_t id;
        // The acknowledge's request id sits at bytes 10-11, the same place Host::transact reads it
        // from.
        std::memcpy(&id, t->buffer + 10, 2);
        s->ids.push_back(id);
        ++*s->completed;
    };
    std::vector<libusb_transfer*> transfers;
    for (auto& b : buffers) {
        libusb_transfer* t = libusb_alloc_transfer(0);
        // A time-out of 0 lets each read wait until an acknowledge arrives, however long the
        // pumping takes.
        libusb_fill_bulk_transfer(t, host.handle(), 0x81, b.data(), int(b.size()), cb, &seen, 0);
        ASSERT_EQ(libusb_submit_transfer(t), 0);
        transfers.push_back(t);
    }
    // Commands go out through a handle of the other context, so that the synchronous
    // sends handle only that context's events.
    auto devs = listDevices(other);
    ASSERT_EQ(devs.size(), 1u);
    libusb_device_handle* sender = nullptr;
    ASSERT_EQ(libusb_open(devs[0], &sender), 0);
    unrefAll(devs);
    for (int i = 0; i < 3; ++i) {
        auto command = host.readMemCommand(0x1D8, 8);
        // readMemCommand takes a fresh id from nextRequestId on each call; bytes 10-11 are put
        // together low byte first, to compare with the ids the callback copies.
        requestIds.push_back(uint16_t(command[10] | (command[11] << 8)));
        int done = 0;
        // The send is synchronous, so libusb handles events for `other` only while it waits; the
        // pending reads in ctx_ cannot complete here.
        ASSERT_EQ(libusb_bulk_transfer(sender, 0x01, command.data(), int(command.size()), &done, 1000), 0);
    }
    // Pumping another context completes nothing of ours.
    timeval tv{0, 200000};
    // 200 ms of event handling in the wrong context, to show that the three acknowledges stay
    // queued for ctx_.
    libusb_handle_events_timeout_completed(other, &tv, nullptr);
    EXPECT_EQ(completed, 0);
    ASSERT_TRUE(pumpUntil(ctx_, [&] { return completed == 3; }));
    // Each acknowledge carries its command's request id, so equal vectors mean that completions
    // came in submission order.
    EXPECT_EQ(seen.ids, requestIds);
    for (libusb_transfer* t : transfers) libusb_free_transfer(t);
    libusb_close(sender);
    libusb_exit(other);
}

TEST_F(CameraSimLibusb, CancelAndTimeOutCompletePendingTransfers) {
    Host host(ctx_);
    ASSERT_TRUE(host.open());
    std::vector<uint8_t> buf(1024);
    libusb_transfer_status status = LIBUSB_TRANSFER_COMPLETED;
    bool done = false;
    struct Ctx {
        libusb_transfer_status* status;
        bool* done;
    } c{&status, &done};
    auto cb = [](libusb_transfer* t) {
        auto* x = static_cast<Ctx*>(t->user_data);
        *x->status = t->status;
        *x->done = true;
    };
    libusb_transfer* t = libusb_alloc_transfer(0);
    libusb_fill_bulk_transfer(t, host.handle(), 0x81, buf.data(), 1024, cb, &c, 0);
    ASSERT_EQ(libusb_submit_transfer(t), 0);
    // A transfer that is still pending cannot be submitted a second time.
    EXPECT_EQ(libusb_submit_transfer(t), LIBUSB_ERROR_BUSY);
    ASSERT_EQ(libusb_cancel_transfer(t), 0);
    // A successful cancel only marks the transfer; its callback waits for the next event handling
    // of ctx_.
    EXPECT_FALSE(done) << "completions run only inside event handling";
    ASSERT_TRUE(pumpUntil(ctx_, [&] { return done; }));
    EXPECT_EQ(status, LIBUSB_TRANSFER_CANCELLED);
    // Once the callback has run the transfer is no longer pending, so there is nothing left to
    // cancel.
    EXPECT_EQ(libusb_cancel_transfer(t), LIBUSB_ERROR_NOT_FOUND);

    done = false;
    // The same transfer is reused with a 100 ms limit; no command is sent, so nothing can answer
    // it before the time-out.
    t->timeout = 100;
    ASSERT_EQ(libusb_submit_transfer(t), 0);
    ASSERT_TRUE(pumpUntil(ctx_, [&] { return done; }));
    EXPECT_EQ(status, LIBUSB_TRANSFER_TIMED_OUT);
    libusb_free_transfer(t);
}

TEST_F(CameraSimLibusb, ClaimsAndAccess) {
    auto devs = listDevices(ctx_);
    ASSERT_EQ(devs.size(), 1u);
    libusb_device_handle *a = nullptr, *b = nullptr;
    ASSERT_EQ(libusb_open(devs[0], &a), 0);
    ASSERT_EQ(libusb_open(devs[0], &b), 0);
    EXPECT_EQ(libusb_claim_interface(a, 0), 0);
    // Claiming an interface again through the handle that already holds it succeeds.
    EXPECT_EQ(libusb_claim_interface(a, 0), 0);  // again by the holder
    EXPECT_EQ(libusb_claim_interface(b, 0), LIBUSB_ERROR_BUSY);
    EXPECT_EQ(libusb_claim_interface(b, 2), 0);
    // Interfaces 0 to 2 exist; asking for 3 is NOT_FOUND, not BUSY.
    EXPECT_EQ(libusb_claim_interface(b, 3), LIBUSB_ERROR_NOT_FOUND);
    EXPECT_EQ(libusb_release_interface(a, 0), 0);
    EXPECT_EQ(libusb_claim_interface(b, 0), 0);
    // Closing b releases interfaces 0 and 2, so a can claim 2 next.
    libusb_close(b);  // closing releases its claims
    EXPECT_EQ(libusb_claim_interface(a, 2), 0);
    libusb_close(a);

    // While held by another process, interface 0 is BUSY even for a fresh handle, but interface 1
    // can still be claimed.
    sim_->setHeldByOther(0, 1);
    ASSERT_EQ(libusb_open(devs[0], &a), 0);
    EXPECT_EQ(libusb_claim_interface(a, 0), LIBUSB_ERROR_BUSY);
    EXPECT_EQ(libusb_claim_interface(a, 1), 0);
    libusb_close(a);
    sim_->setHeldByOther(0, 0);

    sim_->setAccessDenied(0, 1);
    // Only the open is refused here; devs still holds its references until unrefAll below.
    EXPECT_EQ(libusb_open(devs[0], &a), LIBUSB_ERROR_ACCESS);
    sim_->setAccessDenied(0, 0);
    unrefAll(devs);
}

// A claim held at the camera looks at the interface only once it goes on: another handle that
// claimed it meanwhile keeps it. The held claim is the only one held.
TEST_F(CameraSimLibusb, HeldClaimFindsTheInterfaceTakenMeanwhile) {
    auto devs = listDevices(ctx_);
    ASSERT_EQ(devs.size(), 1u);
    libusb_device_handle *first = nullptr, *second = nullptr;
    ASSERT_EQ(libusb_open(devs[0], &first), 0);
    ASSERT_EQ(libusb_open(devs[0], &second), 0);
    // The next claim on camera 0 stops at the hold, before the interface is checked.
    ASSERT_EQ(sim_->holdAt(0, CAMSIM_HOLD_CLAIM, 0), 0);
    // libusb returns 0 or a negative code, so 1 shows that the claimer has not returned yet.
    int held = 1;  // not yet answered
    std::thread claimer([&] { held = libusb_claim_interface(first, 0); });
    const int waiting = sim_->waitHeld(0, 30000);
    // Only once the first claim is parked does `second` try; when the hold was not reached,
    // LIBUSB_ERROR_OTHER fails the check below.
    const int meanwhile = waiting == 1 ? libusb_claim_interface(second, 0) : LIBUSB_ERROR_OTHER;
    // The hold must be released before the join, since the claimer thread stays blocked inside the
    // claim until then.
    EXPECT_EQ(sim_->releaseHold(0), 0);
    claimer.join();
    EXPECT_EQ(waiting, 1);
    EXPECT_EQ(meanwhile, 0);
    // The held claim goes on, finds interface 0 already taken by `second`, and fails.
    EXPECT_EQ(held, LIBUSB_ERROR_BUSY);
    libusb_close(second);
    libusb_close(first);
    unrefAll(devs);
}

TEST_F(CameraSimLibusb, UnplugCompletesPendingTransfersAndFailsCalls) {
    Host host(ctx_);
    ASSERT_TRUE(host.open());
    std::vector<uint8_t> buf(1024);
    bool done = false;
    libusb_transfer_status status = LIBUSB_TRANSFER_COMPLETED;
    struct Ctx {
        libusb_transfer_status* status;
        bool* done;
    } c{&status, &done};
    libusb_transfer* t = libusb_alloc_transfer(0);
    libusb_fill_bulk_transfer(
        t, host.handle(), 0x81, buf.data(), 1024,
        [](libusb_transfer* x) {
            auto* y = static_cast<Ctx*>(x->user_data);
            *y->status = x->status;
            *y->done = true;
        },
        &c, 0);
    ASSERT_EQ(libusb_submit_transfer(t), 0);
    // The unplug happens while the read is pending; its NO_DEVICE completion arrives only when
    // ctx_ is pumped.
    ASSERT_EQ(sim_->unplug(0), CAMSIM_OK);
    ASSERT_TRUE(pumpUntil(ctx_, [&] { return done; }));
    EXPECT_EQ(status, LIBUSB_TRANSFER_NO_DEVICE);
    // The handle stays open after the unplug, but every call through it fails with NO_DEVICE until
    // it is closed.
    EXPECT_EQ(libusb_submit_transfer(t), LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(libusb_claim_interface(host.handle(), 2), LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(libusb_clear_halt(host.handle(), 0x81), LIBUSB_ERROR_NO_DEVICE);
    uint8_t status2[2];
    EXPECT_EQ(libusb_control_transfer(host.handle(), 0x80, LIBUSB_REQUEST_GET_STATUS, 0, 0, status2, 2, 100),
              LIBUSB_ERROR_NO_DEVICE);
    int n = 0;
    uint8_t cmd[24] = {};
    EXPECT_EQ(libusb_bulk_transfer(host.handle(), 0x01, cmd, 24, &n, 100), LIBUSB_ERROR_NO_DEVICE);
    EXPECT_TRUE(listDevices(ctx_).empty());
    libusb_free_transfer(t);
}

TEST_F(CameraSimLibusb, UnplugInTheMiddleOfAFrame) {
    Host host(ctx_);
    ASSERT_TRUE(host.open());
    ASSERT_EQ(libusb_claim_interface(host.handle(), 2), 0);
    // The payload size is a 64-bit register; more than four 65536-byte transfers leave room for a
    // cut in the middle.
    const uint64_t payload = host.read64(kSirm + 0x08);
    ASSERT_GT(payload, 65536u * 4);
    // The payload is split into full transfers plus one final one, e.g. 300000 bytes gives 4
    // transfers of 65536 and a final 37856.
    host.programStream(65536, uint32_t(payload / 65536), uint32_t(payload % 65536), 0);
    ASSERT_EQ(host.write32(kSirm + 0x04, 1), 0);
    ASSERT_EQ(host.write32(kAcquisitionCommand, 8), 0);
    // The unplug runs on its own thread, so this thread goes on reading the stream while the
    // camera cuts it.
    std::thread unplugger([&] { sim_->unplugMidFrame(0, 10000); });
    std::vector<uint8_t> buf(65536);
    int n = 0, r = 0;
    uint64_t received = 0;
    // The first 1024-byte read gets the 52-byte leader.
    ASSERT_EQ(libusb_bulk_transfer(host.handle(), 0x83, buf.data(), 1024, &n, 5000), 0);
    EXPECT_EQ(n, 52);
    while ((r = libusb_bulk_transfer(host.handle(), 0x83, buf.data(), int(buf.size()), &n, 5000)) == 0) {
        // The trailer is a short packet of its own, after the payload's last bytes.
        uint32_t magic = 0;
        // A transfer whose length leaves 32 bytes past whole 1024-byte packets may end in the
        // trailer, so only then are its last 32 bytes checked.
        if (n % 1024 == 32) std::memcpy(&magic, buf.data() + n - 32, 4);
        if (magic == 0x54563355u) {  // "U3VT"
            // A whole frame: a loaded machine ran the unplugging thread after this frame had
            // started, so the cut comes in a later one.
            ASSERT_EQ(libusb_bulk_transfer(host.handle(), 0x83, buf.data(), 1024, &n, 5000), 0);
            EXPECT_EQ(n, 52);
            // The next frame's leader has just been read, so counting starts again from zero.
            received = 0;
            continue;
        }
        received += uint64_t(n);
    }
    // A transfer that fails still reports the bytes it moved before the cut.
    received += uint64_t(n);  // what the interrupted transfer held
    unplugger.join();
    EXPECT_EQ(r, LIBUSB_ERROR_NO_DEVICE);
    // A cut mid-frame means at least half the payload but never all of it arrived.
    EXPECT_GE(received, payload / 2);
    EXPECT_LT(received, payload);
}

TEST_F(CameraSimLibusb, HotplugReportsArrivalAndDeparture) {
    struct Log {
        std::vector<libusb_hotplug_event> events;
        std::vector<libusb_device*> devices;
    } log;
    auto cb = [](libusb_context*, libusb_device* d, libusb_hotplug_event e, void* user) {
        auto* l = static_cast<Log*>(user);
        l->events.push_back(e);
        l->devices.push_back(d);
        // Returning 0 keeps the callback registered for later events.
        return 0;
    };
    libusb_hotplug_callback_handle handle;
    // With LIBUSB_HOTPLUG_ENUMERATE the callback runs during registration for each matching camera
    // already present, without any pumping.
    ASSERT_EQ(libusb_hotplug_register_callback(
                  ctx_, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
                  LIBUSB_HOTPLUG_ENUMERATE, ORVU_U3V_VENDOR_ID, LIBUSB_HOTPLUG_MATCH_ANY,
                  LIBUSB_HOTPLUG_MATCH_ANY, cb, &log, &handle),
              0);
    ASSERT_EQ(log.events.size(), 1u);  // the camera already present
    libusb_device* first = log.devices[0];
    ASSERT_EQ(sim_->unplug(0), CAMSIM_OK);
    ASSERT_EQ(sim_->plug(0), CAMSIM_OK);
    ASSERT_TRUE(pumpUntil(ctx_, [&] { return log.events.size() == 3; }));
    EXPECT_EQ(log.events[1], LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
    EXPECT_EQ(log.devices[1], first);
    EXPECT_EQ(log.events[2], LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
    // The re-plugged camera is reported as a new libusb_device, not the old one.
    EXPECT_NE(log.devices[2], first);
    libusb_hotplug_deregister_callback(ctx_, handle);
    // After deregistration, this unplug and 100 ms of event handling must add nothing to the log.
    ASSERT_EQ(sim_->unplug(0), CAMSIM_OK);
    timeval tv{0, 100000};
    libusb_handle_events_timeout_completed(ctx_, &tv, nullptr);
    EXPECT_EQ(log.events.size(), 3u);
}

TEST_F(CameraSimLibusb, DefaultContextIsCounted) {
    // The default context counts its inits: after two inits, one exit must leave it usable.
    ASSERT_EQ(libusb_init(nullptr), 0);
    ASSERT_EQ(libusb_init(nullptr), 0);
    libusb_exit(nullptr);
    // Still alive after one of two exits.
    libusb_device** list = nullptr;
    ssize_t n = libusb_get_device_list(nullptr, &list);
    EXPECT_EQ(n, 1);
    // Passing 1 drops the list's reference on each device.
    libusb_free_device_list(list, 1);
    libusb_exit(nullptr);
}

}  // namespace
}  // namespace simtest

namespace simtest {
namespace {

TEST_F(CameraSimLibusb, ResetDeviceStopsStreamingAndKeepsTheHandle) {
    Host host(ctx_);
    ASSERT_TRUE(host.open());
    ASSERT_EQ(libusb_claim_interface(host.handle(), 2), 0);
    ASSERT_EQ(host.write32(kSirm + 0x04, 1), 0);
    ASSERT_EQ(host.write32(kEirm, 1), 0);
    ASSERT_EQ(host.write32(kAcquisitionCommand, 8), 0);
    // The reset keeps the handle working and turns the stream and event interfaces off.
    ASSERT_EQ(libusb_reset_device(host.handle()), 0);
    EXPECT_EQ(host.read32(kSirm + 0x04), 0u);
    EXPECT_EQ(host.read32(kEirm), 0u);
    std::vector<uint8_t> buf(65536);
    int n = 0;
    // With streaming off, no data arrives within 300 ms even though acquisition was started.
    EXPECT_EQ(libusb_bulk_transfer(host.handle(), 0x83, buf.data(), int(buf.size()), &n, 300), LIBUSB_ERROR_TIMEOUT);
    // Claims survive the reset.
    auto devs = listDevices(ctx_);
    libusb_device_handle* other = nullptr;
    ASSERT_EQ(libusb_open(devs[0], &other), 0);
    // Interface 2 is still held by host's handle, so a second handle gets BUSY.
    EXPECT_EQ(libusb_claim_interface(other, 2), LIBUSB_ERROR_BUSY);
    libusb_close(other);
    unrefAll(devs);
}

}  // namespace
}  // namespace simtest
