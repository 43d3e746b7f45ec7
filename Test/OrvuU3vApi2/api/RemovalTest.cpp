// Unplugging a camera while it streams, re-plugging it, and dropping its record while other
// threads still use its handles.
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TransportFixture.h"

namespace {

class Removal : public TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        for (_U3V_SIG_HANDLE* s : {&removal_, &stream_, &event_}) U3vSysCreateSignal(s);
    }
    void TearDown() override {
        TransportTest::TearDown();
        for (_U3V_SIG_HANDLE* s : {&removal_, &stream_, &event_}) U3vSysCloseSignal(s);
    }
    // Opens the camera with stream and event channels and `requests` queued stream requests.
    // Frames get a stream time-out longer than an unplug can take: a loaded machine may bring
    // it later than the default, and the frame it cuts would end as a time-out instead.
    void OpenAll(int requests) {
        hDev_ = InitAndOpen(1, &removal_);
        U3V_TIMEOUT_INFO timeouts{};
        ASSERT_EQ(U3vDevGetTimeout(hDev_, &timeouts), U3V_API_STS_SUCCESS);
        timeouts.StreamTimeout = 60000;
        ASSERT_EQ(U3vDevSetTimeout(hDev_, &timeouts), U3V_API_STS_SUCCESS);
        payloadSize_ = sim_.payload_size(0);
        _U3V_STRM_BUF_INFO info{1, static_cast<uint32_t>(payloadSize_), 0, 0, 0};
        ASSERT_EQ(U3vStrmOpen(hDev_, &stream_, &info, &hStrm_), U3V_API_STS_SUCCESS);
        ASSERT_EQ(U3vEvtOpen(hDev_, &event_, 256, &hEvt_), U3V_API_STS_SUCCESS);
        for (int i = 0; i < requests; ++i) {
            payloads_.emplace_back(payloadSize_);
            streamRequests_.push_back(_U3V_STRM_REQ{0xFFFF, nullptr, payloads_.back().data(), nullptr, 0});
        }
        for (auto& r : streamRequests_) ASSERT_EQ(U3vStrmPutRequest(hStrm_, &r), U3V_API_STS_SUCCESS);
        for (auto& r : eventRequests_) ASSERT_EQ(U3vEvtPutRequest(hEvt_, &r), U3V_API_STS_SUCCESS);
        ConfigureStream(hDev_, payloadSize_);
    }

    _U3V_SIG_HANDLE removal_, stream_, event_;
    U3V_HANDLE hDev_ = 0, hStrm_ = 0, hEvt_ = 0;
    uint64_t payloadSize_ = 0;
    std::vector<std::vector<uint8_t>> payloads_;
    std::vector<_U3V_STRM_REQ> streamRequests_;
    _U3V_EVT_REQ eventRequests_[2] = {};
};

TEST_F(Removal, UnplugDuringStreamingCompletesEverythingAndRefusesFurtherWork) {
    REQUIRE_SIMULATOR();
    constexpr uint32_t kRequests = 4;
    streamRequests_.reserve(kRequests);
    ASSERT_NO_FATAL_FAILURE(OpenAll(kRequests));
    // One frame fewer than the requests: however late the unplug comes, it finds one pending
    // (a free-running camera may have filled them all by then).
    WriteWord(hDev_, kAcquisitionFrameCountValue, kRequests - 1);
    WriteWord(hDev_, kAcquisitionCommand, kAcquisitionStartMultiFrame);
    ASSERT_EQ(U3vSysWaitForSignal(&stream_, 20000), U3V_API_STS_SUCCESS);  // frames flow

    ASSERT_EQ(sim_.unplug(0), 0);
    ASSERT_EQ(U3vSysWaitForSignal(&removal_, 20000), U3V_API_STS_SUCCESS);
    EXPECT_EQ(U3vSysWaitForSignal(&removal_, 200), U3V_API_STS_TIMEOUT) << "removal signalled twice";

    // Every stream request comes back: whole frames before the unplug, status 8 after it.
    int removed = 0;
    for (size_t i = 0; i < streamRequests_.size(); ++i) {
        _U3V_STRM_REQ* r = nullptr;
        ASSERT_EQ(U3vStrmGetRequest(hStrm_, &r), U3V_API_STS_SUCCESS) << i;
        if (r->Status == U3V_REQ_STS_FLUSHED_BY_CAMERA_REMOVE) {
            ++removed;
        } else {
            EXPECT_EQ(r->Status, U3V_REQ_STS_SUCCESS);
        }
    }
    EXPECT_GE(removed, 1);
    for (auto& r : eventRequests_) {
        _U3V_EVT_REQ* e = nullptr;
        ASSERT_EQ(U3vEvtGetRequest(hEvt_, &e), U3V_API_STS_SUCCESS);
        EXPECT_EQ(e->Status, U3V_REQ_STS_FLUSHED_BY_CAMERA_REMOVE);
        (void)r;
    }
    EXPECT_EQ(U3vSysWaitForSignal(&event_, 0), U3V_API_STS_SUCCESS);

    uint32_t word = 0;
    uint64_t lost = 0;
    EXPECT_EQ(U3vDevReadMem(hDev_, kSiControl, 1, true, nullptr, &word), U3V_API_STS_DEVICE_NOT_RESPONDING);
    EXPECT_EQ(U3vStrmPutRequest(hStrm_, &streamRequests_[0]), U3V_API_STS_DEVICE_NOT_RESPONDING);
    EXPECT_EQ(U3vEvtPutRequest(hEvt_, &eventRequests_[0]), U3V_API_STS_DEVICE_NOT_RESPONDING);
    EXPECT_EQ(U3vStrmGetLostCount(hStrm_, &lost), U3V_API_STS_DEVICE_NOT_RESPONDING);
    EXPECT_EQ(U3vDevAbortPipe(hDev_, 1), U3V_API_STS_DEVICE_NOT_RESPONDING);
    U3V_HANDLE h = 0;
    EXPECT_EQ(U3vDevOpen(1, nullptr, &h), U3V_API_STS_DEVICE_NOT_RESPONDING);

    EXPECT_EQ(U3vStrmClose(hStrm_), U3V_API_STS_SUCCESS);
    EXPECT_EQ(U3vEvtClose(hEvt_), U3V_API_STS_SUCCESS);
    EXPECT_EQ(U3vDevClose(hDev_), U3V_API_STS_SUCCESS);
    EXPECT_EQ(U3vSysTerminate(), U3V_API_STS_SUCCESS);
}

TEST_F(Removal, UnplugInTheMiddleOfAFrameFlushesTheActiveRequest) {
    REQUIRE_SIMULATOR();
    ASSERT_NO_FATAL_FAILURE(OpenAll(2));
    std::thread unplugger([this] { sim_.unplug_mid_frame(0, 60000); });
    // One frame at a time, each started with both requests queued: however late the unplugging
    // thread arms its cut, the frame it cuts finds a request.
    std::vector<_U3V_STRM_REQ*> flushed;
    bool partial = false;
    bool removed = false;
    bool signalTaken = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!removed && std::chrono::steady_clock::now() < deadline) {
        // Either write may meet the unplug.
        _U3V_CTRL_HDR header{};
        uint16_t written = 0;
        uint32_t value = 1;
        U3vDevWriteMem(hDev_, kAcquisitionFrameCountValue, 1, &value, true, &header, &written);
        value = kAcquisitionStartMultiFrame;
        U3vDevWriteMem(hDev_, kAcquisitionCommand, 1, &value, true, &header, &written);
        _U3V_STRM_REQ* r = nullptr;
        while (std::chrono::steady_clock::now() < deadline) {
            if (U3vStrmGetRequest(hStrm_, &r) == U3V_API_STS_SUCCESS) break;
            r = nullptr;
            signalTaken = U3vSysWaitForSignal(&removal_, 0) == U3V_API_STS_SUCCESS;
            removed = signalTaken;
            if (removed) break;
            U3vSysWaitForSignal(&stream_, 100);
        }
        if (r == nullptr) break;
        if (r->Status != U3V_REQ_STS_SUCCESS) {
            flushed.push_back(r);
            break;
        }
        removed = U3vStrmPutRequest(hStrm_, r) != U3V_API_STS_SUCCESS;
    }
    unplugger.join();
    if (!signalTaken) {
        ASSERT_EQ(U3vSysWaitForSignal(&removal_, 30000), U3V_API_STS_SUCCESS) << "the camera was not unplugged";
    }
    for (_U3V_STRM_REQ* r = nullptr; U3vStrmGetRequest(hStrm_, &r) == U3V_API_STS_SUCCESS;) flushed.push_back(r);
    for (_U3V_STRM_REQ* r : flushed) {
        EXPECT_EQ(r->Status, U3V_REQ_STS_FLUSHED_BY_CAMERA_REMOVE);
        if (r->PayloadSize > 0) {
            partial = true;
            EXPECT_LT(r->PayloadSize, payloadSize_);
        }
    }
    EXPECT_TRUE(partial) << "the frame cut by the unplug came back with its bytes so far";
}

TEST_F(Removal, ReplugGivesANewRecordAndTheOldHandlesCloseWithoutTouchingIt) {
    REQUIRE_SIMULATOR();
    OpenAll(0);
    ASSERT_EQ(sim_.unplug(0), 0);
    ASSERT_EQ(U3vSysWaitForSignal(&removal_, 20000), U3V_API_STS_SUCCESS);
    EXPECT_EQ(DeviceCount(), 0u);
    // The application still holds the device handle; the camera behind it is gone.
    uint32_t word = 0;
    EXPECT_EQ(U3vDevReadMem(hDev_, kSiControl, 1, true, nullptr, &word), U3V_API_STS_INVALID_DEVICE_HANDLE);
    EXPECT_EQ(U3vDevReset(hDev_), U3V_API_STS_DEVICE_NOT_RESPONDING);

    ASSERT_EQ(sim_.plug(0), 0);
    ASSERT_EQ(DeviceCount(), 1u);
    _U3V_SIG_HANDLE frames;
    U3vSysCreateSignal(&frames);
    U3V_HANDLE hDev = 0, hStrm = 0;
    ASSERT_EQ(U3vDevOpen(1, &removal_, &hDev), U3V_API_STS_SUCCESS);
    _U3V_STRM_BUF_INFO info{1, static_cast<uint32_t>(payloadSize_), 0, 0, 0};
    ASSERT_EQ(U3vStrmOpen(hDev, &frames, &info, &hStrm), U3V_API_STS_SUCCESS);
    EXPECT_NE(hDev, hDev_);
    EXPECT_NE(hStrm, hStrm_);

    // Closing the old handles leaves the new open alone; the device handle closes once.
    EXPECT_EQ(U3vStrmClose(hStrm_), U3V_API_STS_INVALID_STREAM_HANDLE);
    EXPECT_EQ(U3vEvtClose(hEvt_), U3V_API_STS_INVALID_EVENT_HANDLE);
    EXPECT_EQ(U3vDevClose(hDev_), U3V_API_STS_SUCCESS);
    EXPECT_EQ(U3vDevClose(hDev_), U3V_API_STS_INVALID_DEVICE_HANDLE);

    char maker[65] = {};
    EXPECT_EQ(U3vDevReadMem(hDev, kAbrmManufacturerName, 16, true, nullptr, maker), U3V_API_STS_SUCCESS);
    EXPECT_STRNE(maker, "");
    std::vector<uint8_t> payload(payloadSize_);
    _U3V_STRM_REQ request{0xFFFF, nullptr, payload.data(), nullptr, 0};
    ASSERT_EQ(U3vStrmPutRequest(hStrm, &request), U3V_API_STS_SUCCESS);
    ConfigureStream(hDev, payloadSize_);
    StartAcquisition(hDev);
    ASSERT_EQ(U3vSysWaitForSignal(&frames, 20000), U3V_API_STS_SUCCESS);
    _U3V_STRM_REQ* done = nullptr;
    ASSERT_EQ(U3vStrmGetRequest(hStrm, &done), U3V_API_STS_SUCCESS);
    EXPECT_EQ(done->Status, U3V_REQ_STS_SUCCESS);
    EXPECT_EQ(U3vSysWaitForSignal(&removal_, 0), U3V_API_STS_TIMEOUT);
    EXPECT_EQ(U3vDevClose(hDev), U3V_API_STS_SUCCESS);
    U3vSysCloseSignal(&frames);
}

TEST_F(Removal, DroppingARecordWhileAnotherThreadUsesItIsSafe) {
    REQUIRE_SIMULATOR();
    OpenAll(2);
    ASSERT_EQ(sim_.set_ack_delay(0, 30), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> finished{0};
    std::vector<std::thread> users;
    for (int t = 0; t < 3; ++t) {
        users.emplace_back([&, t] {
            uint32_t word = 0;
            _U3V_STRM_REQ* r = nullptr;
            uint64_t lost = 0;
            while (!stop) {
                if (t == 0 && U3vDevReadMem(hDev_, kSiControl, 1, true, nullptr, &word) != U3V_API_STS_SUCCESS) break;
                if (t == 1 && U3vStrmGetRequest(hStrm_, &r) == U3V_API_STS_INVALID_STREAM_HANDLE) break;
                if (t == 2 && U3vStrmGetLostCount(hStrm_, &lost) == U3V_API_STS_INVALID_STREAM_HANDLE) break;
            }
            ++finished;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(sim_.unplug(0), 0);
    EXPECT_EQ(DeviceCount(), 0u);  // drops the record and closes its channels
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (finished < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    for (auto& u : users) u.join();
    EXPECT_EQ(finished.load(), 3);
    EXPECT_EQ(U3vStrmClose(hStrm_), U3V_API_STS_INVALID_STREAM_HANDLE);
}

// The unplug comes while the control channel is at one exact point of its work, held there by
// the simulator. Whatever it was doing, the removal signal goes up, the call in progress ends
// as for a removed camera, and so does every later one.
struct Moment {
    const char* name;
    enum Work { ReadValid, ReadRefused, AbortControlPipe } work;
    int point;          // where the simulator holds the channel
    uint32_t skip;      // calls that pass that point first
    bool pendingAck;    // the camera sends a PENDING_ACK before the held acknowledge
    bool catchingUp;    // the unplug comes while the caller waits for the event thread
};

void PrintTo(const Moment& m, std::ostream* os) { *os << m.name; }

class RemovalAt : public Removal, public ::testing::WithParamInterface<Moment> {};

constexpr uint64_t kRefusedAddress = 0x20001C;  // answered with a GenCP error every time

TEST_P(RemovalAt, SetsTheRemovalSignalAndEveryCallAnswersAsForARemovedCamera) {
    REQUIRE_SIMULATOR();
    const Moment& m = GetParam();
    hDev_ = InitAndOpen(1, &removal_);
    // Nothing times out on its own while the test holds the channel, except where the
    // deadline passing is the point.
    U3V_TIMEOUT_INFO timeouts{m.catchingUp ? 100u : 60000u, 1000, 0};
    ASSERT_EQ(U3vDevSetTimeout(hDev_, &timeouts), U3V_API_STS_SUCCESS);
    ASSERT_EQ(sim_.set_gencp_status(0, kRefusedAddress, 4, 0x8003), 0);
    if (m.pendingAck) {
        ASSERT_EQ(sim_.set_pending_acks(0, 1, 1, 0, 1000), 0);
    }
    EventHandlingHeld eventThread(sim_);
    if (m.catchingUp) {
        ASSERT_EQ(sim_.wait_event_round_held(30000), 1);
    } else {
        eventThread.Release();
    }
    const uint64_t interrupts = sim_.event_interrupts();
    ASSERT_EQ(sim_.hold_at(0, m.point, m.skip), 0);

    U3V_API_STATUS status = 0xFFFF;
    std::thread work([&] {
        uint32_t word = 0;
        _U3V_CTRL_HDR header{};
        if (m.work == Moment::AbortControlPipe)
            status = U3vDevAbortPipe(hDev_, 0);
        else
            status = U3vDevReadMem(hDev_, m.work == Moment::ReadRefused ? kRefusedAddress : kSiControl, 1, true,
                                   &header, &word);
    });
    EXPECT_EQ(sim_.wait_held(0, 30000), 1) << "the channel never got there";
    if (m.catchingUp) {
        EXPECT_EQ(sim_.wait_event_interrupts(interrupts + 1, 30000), 1);
    }
    EXPECT_EQ(sim_.unplug(0), 0);  // also lets the held call go on
    eventThread.Release();
    EXPECT_EQ(U3vSysWaitForSignal(&removal_, 20000), U3V_API_STS_SUCCESS) << "no removal signal";
    work.join();
    EXPECT_EQ(status, m.work == Moment::AbortControlPipe ? U3V_API_STS_SUCCESS : U3V_API_STS_DEVICE_NOT_RESPONDING);

    uint32_t word = 0;
    EXPECT_EQ(U3vDevReadMem(hDev_, kSiControl, 1, true, nullptr, &word), U3V_API_STS_DEVICE_NOT_RESPONDING);
    EXPECT_EQ(U3vDevReadMem(hDev_, kRefusedAddress, 1, true, nullptr, &word), U3V_API_STS_DEVICE_NOT_RESPONDING);
    EXPECT_EQ(U3vDevResetPipe(hDev_, 0), U3V_API_STS_DEVICE_NOT_RESPONDING);
    EXPECT_EQ(U3vDevClose(hDev_), U3V_API_STS_SUCCESS);
}

// The acknowledge reader has three transfers; a pipe reset cancels them in turn.
constexpr uint32_t kLastReaderTransfer = 2;

INSTANTIATE_TEST_SUITE_P(
    Moments, RemovalAt,
    ::testing::Values(
        Moment{"WaitingForTheAcknowledge", Moment::ReadValid, CAMSIM_HOLD_ACK, 0, false, false},
        Moment{"WaitingAfterAPendingAcknowledge", Moment::ReadValid, CAMSIM_HOLD_ACK, 0, true, false},
        Moment{"CatchingUpWithTheEventThreadAfterTheDeadline", Moment::ReadValid, CAMSIM_HOLD_ACK, 0, false, true},
        Moment{"SendingTheRetry", Moment::ReadRefused, CAMSIM_HOLD_COMMAND, 1, false, false},
        Moment{"StoppingTheReaderForAPipeReset", Moment::ReadRefused, CAMSIM_HOLD_ACK_CANCEL, kLastReaderTransfer,
               false, false},
        Moment{"ClearingTheHaltOfThePipe", Moment::ReadRefused, CAMSIM_HOLD_CLEAR_HALT, 0, false, false},
        Moment{"StartingTheNewReader", Moment::ReadRefused, CAMSIM_HOLD_ACK_ARM, 0, false, false},
        Moment{"StartingTheNewReaderWithOneTransferOut", Moment::ReadRefused, CAMSIM_HOLD_ACK_ARM, 1, false, false},
        Moment{"AbortingTheControlPipe", Moment::AbortControlPipe, CAMSIM_HOLD_ACK_CANCEL, kLastReaderTransfer, false,
               false}),
    [](const ::testing::TestParamInfo<Moment>& info) { return std::string(info.param.name); });

// The application lists the cameras after the unplug, before the event thread has delivered
// what the control channel would have noticed it by: the listing drops the camera's record and
// closes its channels, and must not take the removal signal with them.
TEST_F(Removal, ListingTheCamerasBeforeTheUnplugIsDeliveredStillSetsTheRemovalSignal) {
    REQUIRE_SIMULATOR();
    hDev_ = InitAndOpen(1, &removal_);
    EventHandlingHeld eventThread(sim_);
    ASSERT_EQ(sim_.wait_event_round_held(30000), 1);
    ASSERT_EQ(sim_.unplug(0), 0);
    EXPECT_EQ(DeviceCount(), 0u);
    eventThread.Release();
    EXPECT_EQ(U3vSysWaitForSignal(&removal_, 20000), U3V_API_STS_SUCCESS);
    uint32_t word = 0;
    EXPECT_NE(U3vDevReadMem(hDev_, kSiControl, 1, true, nullptr, &word), U3V_API_STS_SUCCESS);
    EXPECT_EQ(U3vDevClose(hDev_), U3V_API_STS_SUCCESS);
}

// The cable comes and goes every few milliseconds while a loop opens and closes the camera.
// An open may fail in many ways, but never as "already opened": the loop holds nothing
// between its rounds, and an open that fails must leave nothing open behind it.
TEST_F(Removal, OpensDuringAPlugStormNeverFindTheCameraAlreadyOpen) {
    REQUIRE_SIMULATOR();
    ASSERT_EQ(U3vSysInitialize(), U3V_API_STS_SUCCESS);
    std::atomic<bool> stop{false};
    std::thread cable([&] {
        uint32_t seed = 12345;
        auto next = [&seed](uint32_t range) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % range;
        };
        while (!stop) {
            sim_.unplug(0);
            std::this_thread::sleep_for(std::chrono::microseconds(next(200)));
            sim_.plug(0);
            std::this_thread::sleep_for(std::chrono::microseconds(next(1500)));
        }
    });
    std::map<U3V_API_STATUS, int> answers;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        U3V_HANDLE hDev = 0;
        const U3V_API_STATUS status = U3vDevOpen(1, nullptr, &hDev);
        ++answers[status];
        if (status == U3V_API_STS_SUCCESS) {
            EXPECT_EQ(U3vDevClose(hDev), U3V_API_STS_SUCCESS);
        } else {
            uint32_t count = 0;
            U3vSysGetNumOfDevices(&count);  // the camera may be a new device by now
        }
    }
    stop = true;
    cable.join();
    std::ostringstream seen;
    for (const auto& [status, times] : answers) seen << " " << status << " x" << times;
    EXPECT_EQ(answers.count(U3V_API_STS_ALREADY_OPENED), 0u) << "answers:" << seen.str();
    EXPECT_GT(answers[U3V_API_STS_SUCCESS], 0) << "answers:" << seen.str();
}

}  // namespace
