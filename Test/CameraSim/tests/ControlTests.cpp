// The GenCP control channel and the bootstrap registers behind it.
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>

#include "SimHarness.h"

namespace simtest {
namespace {

// Host needs the context, which exists only after SimTest::SetUp.
class CameraSimGenCp : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        host_ = std::make_unique<Host>(ctx_);
        ASSERT_TRUE(host_->open());
    }
    void TearDown() override {
        host_.reset();
        SimTest::TearDown();
    }
    std::unique_ptr<Host> host_;
};

TEST_F(CameraSimGenCp, BootstrapRegistersPointAtTheirBlocks) {
    Host& h = *host_;
    char model[64] = {};
    ASSERT_EQ(h.read(0x44, model, 64), 0);
    EXPECT_STREQ(model, "OC-U3-2300M");
    const uint64_t sbrm = h.read64(0x1D8);
    EXPECT_EQ(h.read32(sbrm + 0x14), 1024u);  // maximum command length
    EXPECT_EQ(h.read32(sbrm + 0x18), 1024u);  // maximum acknowledge length
    EXPECT_EQ(h.read64(sbrm + 0x20), kSirm);
    EXPECT_EQ(h.read64(sbrm + 0x2C), kEirm);
    EXPECT_EQ(h.read32(kSirm + 0x10), 52u);   // required leader size
    EXPECT_EQ(h.read32(kSirm + 0x14), 32u);   // required trailer size
    EXPECT_NE(h.read32(kEirm + 0x04), 0u);    // maximum event transfer length
}

TEST_F(CameraSimGenCp, AcknowledgesEchoTheRequestIdAndCommand) {
    Host& h = *host_;
    struct Case {
        std::vector<uint8_t> command;
        uint16_t status, ackId, scdLength;
    };
    uint32_t value = 0x12345678;
    std::vector<uint8_t> unknown = h.readMemCommand(0, 4);
    unknown[6] = 0x00;
    unknown[7] = 0x09;  // command 0x0900
    Case cases[] = {
        {h.readMemCommand(0x1D8, 8), 0, 0x0801, 8},
        {h.writeMemCommand(kSirm + 0x1C, &value, 4), 0, 0x0803, 4},
        {unknown, 0x8001, 0x0901, 0},
    };
    for (const Case& c : cases) {
        uint16_t requestId;
        std::memcpy(&requestId, &c.command[10], 2);
        Ack ack;
        ASSERT_TRUE(h.transact(c.command, &ack));
        EXPECT_EQ(ack.status, c.status);
        EXPECT_EQ(ack.commandId, c.ackId);
        EXPECT_EQ(ack.requestId, requestId);
        EXPECT_EQ(ack.scdLength, c.scdLength);
        EXPECT_EQ(ack.scd.size(), c.scdLength);
    }
    // WRITEMEM acknowledge: reserved, then the bytes written.
    Ack ack;
    ASSERT_TRUE(h.transact(h.writeMemCommand(kSirm + 0x1C, &value, 4), &ack));
    EXPECT_EQ(ack.scd[2] | (ack.scd[3] << 8), 4);
    EXPECT_EQ(h.read32(kSirm + 0x1C), value);
}

TEST_F(CameraSimGenCp, FaultyAccessesGetTheirGenCpStatus) {
    Host& h = *host_;
    uint8_t buf[2048];
    uint32_t one = 1;
    struct Case {
        const char* what;
        std::vector<uint8_t> command;
        uint16_t status;
    } cases[] = {
        {"unmapped address", h.readMemCommand(0x1F0000, 4), 0x8003},
        {"write to model name", h.writeMemCommand(0x44, &one, 4), 0x8004},
        {"write to required payload size", h.writeMemCommand(kSirm + 0x08, &one, 4), 0x8004},
        {"unaligned register read", h.readMemCommand(0x1D2, 4), 0x8005},
        {"odd register length", h.readMemCommand(0x1D8, 6), 0x8005},
        {"read longer than an acknowledge", h.readMemCommand(0, 1013), 0x8002},
        {"across the camera register base", h.readMemCommand(0x1FFFFC, 8), 0x8003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ack ack;
        ASSERT_TRUE(h.transact(c.command, &ack));
        EXPECT_EQ(ack.status, c.status);
        EXPECT_TRUE(ack.scd.empty() || ack.commandId == 0x0803);
    }
    // A command whose SCD length disagrees with its size.
    std::vector<uint8_t> bad = h.readMemCommand(0, 4);
    bad[8] = 16;
    Ack ack;
    ASSERT_TRUE(h.transact(bad, &ack));
    EXPECT_EQ(ack.status, 0x800E);
    // The largest read that fits one acknowledge works.
    EXPECT_EQ(h.read(0, buf, 1012), 0);
}

TEST_F(CameraSimGenCp, ForcedStatusHitsEveryAccessTouchingTheRange) {
    Host& h = *host_;
    sim_->setGencpStatus(0, 0x1D8, 4, 0x8007);
    uint64_t v;
    EXPECT_EQ(h.read(0x1D8, &v, 8), 0x8007);    // overlaps
    EXPECT_EQ(h.read(0x1D0, &v, 8), 0);         // next to it
    sim_->setGencpStatus(0, 0x1D8, 4, 0);
    EXPECT_EQ(h.read(0x1D8, &v, 8), 0);
}

// The sharpness block: an integer block with N = D = 1, raw range 0..15.
constexpr uint64_t kSharpness = 0x2040A0;

TEST_F(CameraSimGenCp, RegisterOverrideChangesWhatTheHostReadsOnly) {
    Host& h = *host_;
    ASSERT_EQ(sim_->overrideRegister(0, kSharpness + 0x0C, 2), 0);   // N
    ASSERT_EQ(sim_->overrideRegister(0, kSharpness, 0x81000000), 0); // inquiry: not accessible
    uint32_t block[8];
    ASSERT_EQ(h.read(kSharpness, block, sizeof block), 0);
    EXPECT_EQ(block[0], 0x81000000u);
    EXPECT_EQ(block[3], 2u);
    EXPECT_EQ(block[4], 1u);                                          // D untouched
    EXPECT_EQ(h.read32(kSharpness + 0x0C), 2u);
    // The camera itself is unchanged, and writes still reach it under its own rules.
    uint32_t own = 0;
    ASSERT_EQ(sim_->readMemory(0, kSharpness + 0x0C, &own, 4), 0);
    EXPECT_EQ(own, 1u);
    EXPECT_EQ(h.write32(kSharpness + 0x1C, 7), 0);
    EXPECT_EQ(h.write32(kSharpness + 0x1C, 16), 0x8002);
    EXPECT_EQ(h.read32(kSharpness + 0x1C), 7u);

    ASSERT_EQ(sim_->clearRegisterOverride(0, kSharpness + 0x0C), 0);
    EXPECT_EQ(h.read32(kSharpness + 0x0C), 1u);
    EXPECT_EQ(sim_->overrideRegister(0, kSharpness + 2, 0), CAMSIM_ERR_INVALID_PARAM);
    EXPECT_EQ(sim_->overrideRegister(7, kSharpness, 0), CAMSIM_ERR_NO_CAMERA);
    // A 64-bit bootstrap value can be made 4 GiB or more.
    ASSERT_EQ(sim_->overrideRegister(0, kSirm + 0x0C, 1), 0);
    EXPECT_GE(h.read64(kSirm + 0x08), 0x100000000ull);
}

TEST_F(CameraSimGenCp, HeldCommandReadsBackWhatWasWrittenUntilReleased) {
    Host& h = *host_;
    constexpr uint64_t kTriggerSoftware = 0x2070DC;  // allows value 8 only
    ASSERT_EQ(sim_->holdCommand(0, kTriggerSoftware, 1), 0);
    EXPECT_EQ(h.read32(kTriggerSoftware), 0u);        // nothing written yet
    EXPECT_EQ(h.write32(kTriggerSoftware, 3), 0x8002);
    EXPECT_EQ(h.read32(kTriggerSoftware), 0u);        // a refused write holds nothing
    EXPECT_EQ(h.write32(kTriggerSoftware, 8), 0);
    EXPECT_EQ(h.read32(kTriggerSoftware), 8u);
    EXPECT_EQ(h.read32(kTriggerSoftware), 8u);
    ASSERT_EQ(sim_->holdCommand(0, kTriggerSoftware, 0), 0);
    EXPECT_EQ(h.read32(kTriggerSoftware), 0u);
}

TEST_F(CameraSimGenCp, WriteCountCountsEveryWriteThatReachedTheQuadlet) {
    Host& h = *host_;
    EXPECT_EQ(sim_->registerWriteCount(0, kSharpness + 0x1C), 0u);
    h.read32(kSharpness + 0x1C);
    EXPECT_EQ(sim_->registerWriteCount(0, kSharpness + 0x1C), 0u);   // reads do not count
    EXPECT_EQ(h.write32(kSharpness + 0x1C, 3), 0);
    EXPECT_EQ(h.write32(kSharpness + 0x1C, 99), 0x8002);             // refused still reached it
    sim_->setGencpStatus(0, kSharpness + 0x1C, 4, 0x8006);
    EXPECT_EQ(h.write32(kSharpness + 0x1C, 4), 0x8006);
    sim_->setGencpStatus(0, kSharpness + 0x1C, 4, 0);
    uint32_t pair[2] = {0, 5};
    EXPECT_EQ(h.write(kSharpness + 0x18, pair, 8), 0x8004);           // maximum is read-only
    EXPECT_EQ(sim_->registerWriteCount(0, kSharpness + 0x1C), 4u);
    EXPECT_EQ(sim_->registerWriteCount(0, kSharpness + 0x14), 0u);
    h.close();
    ASSERT_EQ(sim_->reset(), 0);
    EXPECT_EQ(sim_->registerWriteCount(0, kSharpness + 0x1C), 0u);
}

TEST_F(CameraSimGenCp, UserDefinedNameAndTimestampAreWritable) {
    Host& h = *host_;
    char name[64] = "bench left";
    ASSERT_EQ(h.write(0x184, name, 64), 0);
    char back[64] = {};
    ASSERT_EQ(h.read(0x184, back, 64), 0);
    EXPECT_STREQ(back, "bench left");

    ASSERT_EQ(h.write32(0x1F8, 1), 0);  // latch
    const uint64_t t1 = h.read64(0x1F0);
    EXPECT_EQ(h.read64(0x1F0), t1) << "the latched time holds until the next latch";
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(h.write32(0x1F8, 1), 0);
    EXPECT_GT(h.read64(0x1F0), t1) << "a later latch takes a later time";
}

TEST_F(CameraSimGenCp, DroppedAcknowledgeLeavesTheNextCommandAnswered) {
    Host& h = *host_;
    sim_->dropAcks(0, 1);
    Ack ack;
    EXPECT_FALSE(h.transact(h.readMemCommand(0x1D8, 8), &ack, 300));
    auto command = h.readMemCommand(0x1D8, 8);
    ASSERT_TRUE(h.transact(command, &ack));
    EXPECT_EQ(ack.requestId, command[10] | (command[11] << 8));
    EXPECT_EQ(ack.status, 0);
    EXPECT_EQ(sim_->commandCount(0), 2u);
}

TEST_F(CameraSimGenCp, CommandWithoutAckRequestIsExecutedSilently) {
    Host& h = *host_;
    uint32_t value = 4096;
    auto command = h.writeMemCommand(kSirm + 0x1C, &value, 4);
    command[5] = 0;  // flags: no acknowledge
    int done = 0;
    ASSERT_EQ(libusb_bulk_transfer(h.handle(), 0x01, command.data(), int(command.size()), &done, 1000), 0);
    uint8_t buf[64];
    EXPECT_EQ(libusb_bulk_transfer(h.handle(), 0x81, buf, sizeof buf, &done, 200), LIBUSB_ERROR_TIMEOUT);
    EXPECT_EQ(h.read32(kSirm + 0x1C), 4096u);
}

TEST_F(CameraSimGenCp, PendingAcknowledgesPrecedeTheFinalOne) {
    Host& h = *host_;
    sim_->setPendingAcks(0, 1, 3, 5, 250);
    Ack ack;
    ASSERT_TRUE(h.transact(h.readMemCommand(0x1D8, 8), &ack));
    EXPECT_EQ(ack.pendingAcks, 3);
    EXPECT_EQ(ack.commandId, 0x0801);
    EXPECT_EQ(ack.status, 0);
    // Only the one command was affected.
    ASSERT_TRUE(h.transact(h.readMemCommand(0x1D8, 8), &ack));
    EXPECT_EQ(ack.pendingAcks, 0);
}

TEST_F(CameraSimGenCp, AckDelayHoldsTheAnswerBack) {
    Host& h = *host_;
    sim_->setAckDelay(0, 300);
    Ack ack;
    EXPECT_FALSE(h.transact(h.readMemCommand(0x1D8, 8), &ack, 100));
    // The late acknowledge still arrives, with the first request's id.
    uint8_t buf[1024];
    int done = 0;
    ASSERT_EQ(libusb_bulk_transfer(h.handle(), 0x81, buf, sizeof buf, &done, 2000), 0);
    EXPECT_EQ(done, 20);
}

TEST_F(CameraSimGenCp, WrongAcknowledgeLength) {
    Host& h = *host_;
    for (int delta : {4, -4}) {
        SCOPED_TRACE(delta);
        sim_->setAckLengthError(0, 1, delta);
        Ack ack;
        ASSERT_TRUE(h.transact(h.readMemCommand(0x1D8, 8), &ack));
        EXPECT_EQ(ack.scd.size(), size_t(8 + delta));
        EXPECT_EQ(ack.scdLength, 8 + delta);
    }
}

TEST_F(CameraSimGenCp, AcknowledgesFollowBulkPacketRules) {
    Host& h = *host_;
    int done = 0;
    // A 20-byte acknowledge into 16 bytes of room: overflow.
    auto command = h.readMemCommand(0x1D8, 8);
    ASSERT_EQ(libusb_bulk_transfer(h.handle(), 0x01, command.data(), int(command.size()), &done, 1000), 0);
    uint8_t small[16];
    EXPECT_EQ(libusb_bulk_transfer(h.handle(), 0x81, small, sizeof small, &done, 1000), LIBUSB_ERROR_OVERFLOW);
    EXPECT_EQ(done, 16);

    // A full-packet acknowledge (1024 bytes) does not end a larger transfer; the next
    // acknowledge's short packet does.
    auto big = h.readMemCommand(0, 1012);
    auto next = h.readMemCommand(0x1D8, 4);
    ASSERT_EQ(libusb_bulk_transfer(h.handle(), 0x01, big.data(), int(big.size()), &done, 1000), 0);
    ASSERT_EQ(libusb_bulk_transfer(h.handle(), 0x01, next.data(), int(next.size()), &done, 1000), 0);
    std::vector<uint8_t> room(4096);
    ASSERT_EQ(libusb_bulk_transfer(h.handle(), 0x81, room.data(), int(room.size()), &done, 2000), 0);
    EXPECT_EQ(done, 1024 + 16);
}

TEST_F(CameraSimGenCp, HaltedEndpointStallsUntilCleared) {
    Host& h = *host_;
    libusb_device_handle* d = h.handle();
    ASSERT_EQ(libusb_control_transfer(d, LIBUSB_RECIPIENT_ENDPOINT, LIBUSB_REQUEST_SET_FEATURE, 0, 0x81, nullptr, 0,
                                      1000),
              0);
    uint8_t status[2] = {};
    ASSERT_EQ(libusb_control_transfer(d, LIBUSB_ENDPOINT_IN | LIBUSB_RECIPIENT_ENDPOINT, LIBUSB_REQUEST_GET_STATUS, 0,
                                      0x81, status, 2, 1000),
              2);
    EXPECT_EQ(status[0], 1);
    uint8_t buf[1024];
    int done = 0;
    EXPECT_EQ(libusb_bulk_transfer(d, 0x81, buf, sizeof buf, &done, 1000), LIBUSB_ERROR_PIPE);
    ASSERT_EQ(libusb_clear_halt(d, 0x81), 0);
    EXPECT_EQ(host_->read64(0x1D8), 0x10000u);
}

}  // namespace
}  // namespace simtest

namespace simtest {
namespace {

TEST_F(CameraSimGenCp, SlowWriteIsAnsweredWithPendingAcksAndBusy) {
    Host& h = *host_;
    // Saving user set 1 keeps the camera busy for a while.
    ASSERT_EQ(h.write32(0x220040, 1), 0);  // user set selector
    int done = 0;
    uint32_t one = 1;
    auto load = h.writeMemCommand(0x220048, &one, 4);
    ASSERT_EQ(libusb_bulk_transfer(h.handle(), 0x01, load.data(), int(load.size()), &done, 1000), 0);
    // A second command while it runs gets BUSY; the save then finishes normally.
    auto probe = h.readMemCommand(0x1D8, 8);
    ASSERT_EQ(libusb_bulk_transfer(h.handle(), 0x01, probe.data(), int(probe.size()), &done, 1000), 0);
    int pending = 0;
    bool busySeen = false, loadDone = false;
    while (!loadDone) {
        uint8_t buf[1024];
        ASSERT_EQ(libusb_bulk_transfer(h.handle(), 0x81, buf, sizeof buf, &done, 5000), 0);
        uint16_t status, command, id;
        std::memcpy(&status, buf + 4, 2);
        std::memcpy(&command, buf + 6, 2);
        std::memcpy(&id, buf + 10, 2);
        if (command == 0x0805) {
            EXPECT_EQ(id, load[10] | (load[11] << 8));
            ++pending;
        } else if (id == (probe[10] | (probe[11] << 8))) {
            EXPECT_EQ(status, 0x8007);
            busySeen = true;
        } else {
            EXPECT_EQ(command, 0x0803);
            EXPECT_EQ(status, 0);
            loadDone = true;
        }
    }
    EXPECT_GE(pending, 1);
    EXPECT_TRUE(busySeen);
}

// A camera keeps the time-out its PENDING_ACKs announce however busy the host computer is.
// The thread that sends them shares the host's processors, so it must run at a real-time
// priority: as an ordinary thread a loaded host delays it past that time-out, and the host
// gives up on a camera that is still working. Skipped where the process may not use one.
TEST_F(CameraSimGenCp, ThePendingAckSenderRunsAtARealTimePriority) {
    bool mayUseRealTime = false;
    std::thread([&] {
        sched_param param{};
        param.sched_priority = 1;
        mayUseRealTime = pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
    }).join();
    if (!mayUseRealTime) GTEST_SKIP() << "this process may not use a real-time priority";
    int senders = 0;
    DIR* tasks = opendir("/proc/self/task");
    ASSERT_NE(tasks, nullptr);
    while (dirent* e = readdir(tasks)) {
        std::string name;
        std::getline(std::ifstream(std::string("/proc/self/task/") + e->d_name + "/comm"), name);
        if (name != "camsim control") continue;
        ++senders;
        EXPECT_EQ(sched_getscheduler(std::stoi(e->d_name)), SCHED_RR);
    }
    closedir(tasks);
    EXPECT_GE(senders, 1);
}


// A command held on its way to the camera goes on once the cable is pulled, and finds the
// camera gone; the commands before it pass the hold.
TEST_F(CameraSimGenCp, HeldCommandGoesOnAndFindsTheCameraGoneAfterAnUnplug) {
    Host& h = *host_;
    ASSERT_EQ(sim_->holdAt(0, CAMSIM_HOLD_COMMAND, 1), 0);
    Ack ack;
    ASSERT_TRUE(h.transact(h.readMemCommand(0x1D8, 8), &ack));
    int rc = 0;
    std::thread sender([&] {
        auto command = h.readMemCommand(0x1D8, 8);
        int done = 0;
        rc = libusb_bulk_transfer(h.handle(), 0x01, command.data(), int(command.size()), &done, 1000);
    });
    EXPECT_EQ(sim_->waitHeld(0, 30000), 1);
    EXPECT_EQ(sim_->commandCount(0), 1u);
    EXPECT_EQ(sim_->unplug(0), 0);
    sender.join();
    EXPECT_EQ(rc, LIBUSB_ERROR_NO_DEVICE);
}

// A held acknowledge goes out when released; the command itself has run.
TEST_F(CameraSimGenCp, HeldAcknowledgeGoesOutWhenReleased) {
    Host& h = *host_;
    ASSERT_EQ(sim_->holdAt(0, CAMSIM_HOLD_ACK, 0), 0);
    bool answered = false;
    Ack ack;
    std::thread sender([&] { answered = h.transact(h.readMemCommand(0x1D8, 8), &ack, 30000); });
    EXPECT_EQ(sim_->waitHeld(0, 30000), 1);
    EXPECT_EQ(sim_->commandCount(0), 1u);
    EXPECT_EQ(sim_->releaseHold(0), 0);
    sender.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(ack.status, 0);
}

// Handles the context's events on a thread of its own until Stop (or the end of its scope).
class EventThread {
public:
    explicit EventThread(libusb_context* ctx) : ctx_(ctx), thread_([this] {
        while (!stop_) {
            timeval tv{0, 100000};
            libusb_handle_events_timeout_completed(ctx_, &tv, nullptr);
        }
    }) {}
    ~EventThread() { Stop(); }
    void Stop() {
        if (!thread_.joinable()) return;
        stop_ = true;
        libusb_interrupt_event_handler(ctx_);
        thread_.join();
    }

private:
    libusb_context* ctx_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Waits up to 30 s for `count` to reach `n`.
void WaitForCount(const std::atomic<int>& count, int n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (count < n && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Held event handling keeps what arrives behind the round that waits, whatever wakes the
// event thread, until the test lets it go; a program's wake-ups of its event thread are counted.
TEST_F(CameraSimGenCp, HeldEventHandlingKeepsWhatArrivesBehindTheWaitingRound) {
    Host& h = *host_;
    ASSERT_EQ(sim_->holdEventHandling(1), 0);
    std::atomic<int> delivered{0};
    uint8_t buffer[1024];
    libusb_transfer* t = libusb_alloc_transfer(0);
    libusb_fill_bulk_transfer(
        t, h.handle(), 0x81, buffer, sizeof buffer,
        [](libusb_transfer* done) { ++*static_cast<std::atomic<int>*>(done->user_data); }, &delivered, 0);
    ASSERT_EQ(libusb_submit_transfer(t), 0);
    EventThread events(ctx_);
    EXPECT_EQ(sim_->waitEventRoundHeld(30000), 1);
    // An idle camera answers on the sender's thread: the acknowledge is queued on return.
    auto command = h.readMemCommand(0x1D8, 8);
    int done = 0;
    EXPECT_EQ(libusb_bulk_transfer(h.handle(), 0x01, command.data(), int(command.size()), &done, 1000), 0);
    const uint64_t interrupts = sim_->eventInterrupts();
    libusb_interrupt_event_handler(ctx_);
    EXPECT_EQ(sim_->eventInterrupts(), interrupts + 1);
    EXPECT_EQ(delivered.load(), 0);
    sim_->holdEventHandling(0);
    WaitForCount(delivered, 1);
    events.Stop();
    EXPECT_EQ(delivered.load(), 1);
    libusb_free_transfer(t);
}

// A test steps held event handling one round at a time: after a pass, the wait for a held round
// finds the next one, never the round let go, and that one holds what arrived behind it.
TEST_F(CameraSimGenCp, EachPassedRoundDeliversOnlyWhatItHadTaken) {
    Host& h = *host_;
    ASSERT_EQ(sim_->holdEventHandling(1), 0);
    std::atomic<int> delivered{0};
    uint8_t buffers[2][1024];
    libusb_transfer* transfers[2];
    for (int i = 0; i < 2; ++i) {
        transfers[i] = libusb_alloc_transfer(0);
        libusb_fill_bulk_transfer(
            transfers[i], h.handle(), 0x81, buffers[i], sizeof buffers[i],
            [](libusb_transfer* done) { ++*static_cast<std::atomic<int>*>(done->user_data); }, &delivered, 0);
        ASSERT_EQ(libusb_submit_transfer(transfers[i]), 0);
    }
    EventThread events(ctx_);
    EXPECT_EQ(sim_->waitEventRoundHeld(30000), 1);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // An idle camera answers on the sender's thread: the acknowledge is queued on return,
        // behind the round that waits.
        auto command = h.readMemCommand(0x1D8, 8);
        int done = 0;
        EXPECT_EQ(libusb_bulk_transfer(h.handle(), 0x01, command.data(), int(command.size()), &done, 1000), 0);
        sim_->passEventRound();
        EXPECT_EQ(sim_->waitEventRoundHeld(30000), 1);
        // The round let go delivered what it had taken before this acknowledge came.
        EXPECT_EQ(delivered.load(), round - 1);
    }
    sim_->holdEventHandling(0);
    WaitForCount(delivered, 2);
    events.Stop();
    EXPECT_EQ(delivered.load(), 2);
    for (libusb_transfer* t : transfers) libusb_free_transfer(t);
}

}  // namespace
}  // namespace simtest
