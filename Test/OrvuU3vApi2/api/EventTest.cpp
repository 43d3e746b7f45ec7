// Camera events through the event channel of a simulated camera.
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "TransportFixture.h"

namespace {

constexpr uint32_t kMaxEvent = 256;
enum { kEventFaultLengthTooLarge = 3 };

class EventChannel : public TransportTest {
protected:
    void Open() {
        hDev_ = InitAndOpen();
        U3vSysCreateSignal(&signal_);
        signalOpen_ = true;
        ASSERT_EQ(U3vEvtOpen(hDev_, &signal_, kMaxEvent, &hEvt_), U3V_API_STS_SUCCESS);
        EnableEvents(hDev_);
    }
    void TearDown() override {
        if (hEvt_ != 0) U3vEvtClose(hEvt_);
        TransportTest::TearDown();
        if (signalOpen_) U3vSysCloseSignal(&signal_);
    }
    _U3V_EVT_REQ* Next(int seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            _U3V_EVT_REQ* r = nullptr;
            if (U3vEvtGetRequest(hEvt_, &r) == U3V_API_STS_SUCCESS) return r;
            U3vSysWaitForSignal(&signal_, 100);
        }
        return nullptr;
    }
    U3V_HANDLE hDev_ = 0;
    U3V_HANDLE hEvt_ = 0;
    _U3V_SIG_HANDLE signal_;
    bool signalOpen_ = false;
};

TEST_F(EventChannel, InjectedEventFillsTheOldestRequest) {
    REQUIRE_SIMULATOR();
    Open();
    std::vector<uint8_t> first(kMaxEvent, 0xCD);
    std::vector<uint8_t> second(kMaxEvent, 0xCD);
    _U3V_EVT_REQ a{};
    _U3V_EVT_REQ b{};
    a.pData = first.data();
    b.pData = second.data();
    ASSERT_EQ(U3vEvtPutRequest(hEvt_, &a), U3V_API_STS_SUCCESS);
    ASSERT_EQ(U3vEvtPutRequest(hEvt_, &b), U3V_API_STS_SUCCESS);
    const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(sim_.inject_event(0, 0x9005, data, sizeof data), 0);
    _U3V_EVT_REQ* r = Next();
    ASSERT_EQ(r, &a);
    EXPECT_EQ(r->Status, U3V_REQ_STS_SUCCESS);
    EXPECT_EQ(r->prefix, 0x45563355u);
    EXPECT_EQ(r->event_id, 0x9005);
    EXPECT_EQ(r->length, 12 + sizeof data);
    EXPECT_EQ(0, memcmp(first.data(), data, sizeof data));
    // A header-only event copies no data.
    ASSERT_EQ(sim_.inject_event(0, 0x9006, nullptr, 0), 0);
    r = Next();
    ASSERT_EQ(r, &b);
    EXPECT_EQ(r->event_id, 0x9006);
    EXPECT_EQ(second[0], 0xCD);
}

TEST_F(EventChannel, AnnouncedLengthBeyondTheMaximumGivesBufferFull) {
    REQUIRE_SIMULATOR();
    Open();
    std::vector<uint8_t> data(kMaxEvent, 0xCD);
    _U3V_EVT_REQ a{};
    a.pData = data.data();
    ASSERT_EQ(U3vEvtPutRequest(hEvt_, &a), U3V_API_STS_SUCCESS);
    ASSERT_EQ(sim_.set_event_fault(0, kEventFaultLengthTooLarge, 1, 0), 0);
    const uint8_t payload[4] = {9, 9, 9, 9};
    ASSERT_EQ(sim_.inject_event(0, 0x9007, payload, sizeof payload), 0);
    _U3V_EVT_REQ* r = Next();
    ASSERT_EQ(r, &a);
    EXPECT_EQ(r->Status, U3V_REQ_STS_BUFFER_FULL);
    EXPECT_EQ(r->event_id, 0x9007);
    EXPECT_EQ(data[0], 0xCD);
}

TEST_F(EventChannel, EventWithoutRequestIsLostAndFlushCompletesTheQueue) {
    REQUIRE_SIMULATOR();
    Open();
    const uint64_t before = sim_.events_sent(0);
    ASSERT_EQ(sim_.inject_event(0, 1, nullptr, 0), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sim_.events_sent(0) == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(sim_.events_sent(0), before);
    // The camera delivers its transfers in the order they finish, so once the acknowledge of a
    // command sent after the event is in, the event-pump thread has taken the event as well.
    ReadWord(hDev_, kAbrmManufacturerName);

    _U3V_EVT_REQ a{};
    _U3V_EVT_REQ b{};
    ASSERT_EQ(U3vEvtPutRequest(hEvt_, &a), U3V_API_STS_SUCCESS);
    EXPECT_EQ(U3vSysWaitForSignal(&signal_, 100), U3V_API_STS_TIMEOUT);  // the lost event fills nothing
    ASSERT_EQ(U3vEvtPutRequest(hEvt_, &b), U3V_API_STS_SUCCESS);
    ASSERT_EQ(U3vEvtFlushRequest(hEvt_), U3V_API_STS_SUCCESS);
    EXPECT_EQ(U3vSysWaitForSignal(&signal_, 0), U3V_API_STS_TIMEOUT);
    _U3V_EVT_REQ* r = nullptr;
    ASSERT_EQ(U3vEvtGetRequest(hEvt_, &r), U3V_API_STS_SUCCESS);
    EXPECT_EQ(r, &a);
    EXPECT_EQ(a.Status, U3V_REQ_STS_FLUSH_REQUESTED);
    ASSERT_EQ(U3vEvtGetRequest(hEvt_, &r), U3V_API_STS_SUCCESS);
    EXPECT_EQ(r, &b);
    EXPECT_EQ(U3vEvtGetRequest(hEvt_, &r), U3V_API_STS_EMPTY_COMPLETE_QUEUE);
}

TEST_F(EventChannel, QueuedRequestTimesOutWithAnEventTimeout) {
    REQUIRE_SIMULATOR();
    Open();
    U3V_TIMEOUT_INFO timeouts{100, 1000, 150};
    ASSERT_EQ(U3vDevSetTimeout(hDev_, &timeouts), U3V_API_STS_SUCCESS);
    _U3V_EVT_REQ a{};
    ASSERT_EQ(U3vEvtPutRequest(hEvt_, &a), U3V_API_STS_SUCCESS);
    _U3V_EVT_REQ* r = Next();
    ASSERT_EQ(r, &a);
    EXPECT_EQ(a.Status, U3V_REQ_STS_REQUEST_TIMEOUT);
}

TEST_F(EventChannel, OpenRefusesBadArgumentsAndASecondChannel) {
    REQUIRE_SIMULATOR();
    Open();
    U3V_HANDLE h = 0;
    EXPECT_EQ(U3vEvtOpen(hDev_, &signal_, 0, &h), U3V_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(U3vEvtOpen(hDev_, nullptr, 64, &h), U3V_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(U3vEvtOpen(0, &signal_, 64, &h), U3V_API_STS_INVALID_DEVICE_HANDLE);
    EXPECT_EQ(U3vEvtOpen(hDev_, &signal_, 64, &h), U3V_API_STS_ALREADY_OPENED);
}

// The size bounds the data of an event: 0 would take none. Any other size opens, also one beyond
// what the camera sends, whose transfers stay those of the camera's largest write: were they
// sized from it, the last one would allocate 8 transfers of 4 GiB.
TEST_F(EventChannel, OpenRefusesOnlyAnEventSizeOfNoData) {
    REQUIRE_SIMULATOR();
    hDev_ = InitAndOpen();
    U3vSysCreateSignal(&signal_);
    signalOpen_ = true;
    uint32_t cameraLimit = 0;  // the event interface's maximum event transfer length
    ASSERT_EQ(sim_.read_memory(0, kEiControl + 4, &cameraLimit, 4), 0);
    ASSERT_GT(cameraLimit, 0u);
    ASSERT_EQ(U3vEvtOpen(hDev_, &signal_, 0, &hEvt_), U3V_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(hEvt_, 0u);
    for (uint32_t size : {1u, kU3vEventHeaderSize - 1, cameraLimit + 1}) {
        ASSERT_EQ(U3vEvtOpen(hDev_, &signal_, size, &hEvt_), U3V_API_STS_SUCCESS) << size;
        ASSERT_EQ(U3vEvtClose(hEvt_), U3V_API_STS_SUCCESS);
        hEvt_ = 0;
    }
    ASSERT_EQ(U3vEvtOpen(hDev_, &signal_, 0xFFFFFFFFu, &hEvt_), U3V_API_STS_SUCCESS);
    // The largest event the camera can send arrives whole.
    EnableEvents(hDev_);
    std::vector<uint8_t> data(cameraLimit, 0xCD);
    _U3V_EVT_REQ a{};
    a.pData = data.data();
    ASSERT_EQ(U3vEvtPutRequest(hEvt_, &a), U3V_API_STS_SUCCESS);
    const std::vector<uint8_t> sent(cameraLimit - 24, 0x5A);
    ASSERT_EQ(sim_.inject_event(0, 0x9008, sent.data(), static_cast<uint32_t>(sent.size())), 0);
    _U3V_EVT_REQ* r = Next();
    ASSERT_EQ(r, &a);
    EXPECT_EQ(r->Status, U3V_REQ_STS_SUCCESS);
    EXPECT_EQ(0, memcmp(data.data(), sent.data(), sent.size()));
    EXPECT_EQ(data[sent.size()], 0xCD);
}

// An event whose data is longer than the channel's maximum size fills the next request's
// header with the buffer-full status and no data, and the channel goes on receiving. More of
// them than the channel has transfers, then events that fit: on the smallest size a channel
// takes, 1 byte of data, events without data.
TEST_F(EventChannel, EventsLongerThanTheTransfersAreReportedAndTheChannelGoesOn) {
    REQUIRE_SIMULATOR();
    hDev_ = InitAndOpen();
    U3vSysCreateSignal(&signal_);
    signalOpen_ = true;
    ASSERT_EQ(U3vEvtOpen(hDev_, &signal_, 1, &hEvt_), U3V_API_STS_SUCCESS);
    EnableEvents(hDev_);
    constexpr uint16_t kOversized = 9, kFitting = 4;
    std::vector<_U3V_EVT_REQ> requests(kOversized + kFitting);
    std::vector<std::vector<uint8_t>> buffers(requests.size(), std::vector<uint8_t>(1, 0xCD));
    for (size_t i = 0; i < requests.size(); ++i) {
        requests[i].pData = buffers[i].data();
        ASSERT_EQ(U3vEvtPutRequest(hEvt_, &requests[i]), U3V_API_STS_SUCCESS);
    }
    const std::vector<uint8_t> data(40, 0x5A);
    for (uint16_t i = 0; i < kOversized; ++i)
        ASSERT_EQ(sim_.inject_event(0, 0x9100 + i, data.data(), static_cast<uint32_t>(data.size())), 0);
    for (uint16_t i = 0; i < kFitting; ++i) ASSERT_EQ(sim_.inject_event(0, 0x9200 + i, nullptr, 0), 0);
    for (uint16_t i = 0; i < kOversized + kFitting; ++i) {
        SCOPED_TRACE(i);
        _U3V_EVT_REQ* r = Next();
        ASSERT_EQ(r, &requests[i]);
        const bool oversized = i < kOversized;
        EXPECT_EQ(r->Status, oversized ? U3V_REQ_STS_BUFFER_FULL : U3V_REQ_STS_SUCCESS);
        EXPECT_EQ(r->event_id, oversized ? 0x9100 + i : 0x9200 + i - kOversized);
        EXPECT_EQ(r->length, oversized ? 12 + data.size() : 12);
        EXPECT_EQ(buffers[i][0], 0xCD);
    }
}

}  // namespace
