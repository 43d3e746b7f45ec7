// Event packets handed to queued requests, fed straight into an event channel without USB.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "U3V_TimerCtrl.h"
#include "U3vDeviceInfo.h"
#include "U3vEvent.h"

namespace {

constexpr uint32_t kMaxEvent = 64;

std::vector<uint8_t> EventPacket(uint16_t eventId, uint16_t lengthField, const std::vector<uint8_t>& data,
                                 uint32_t prefix = kU3vEventPrefix) {
    std::vector<uint8_t> p(24 + data.size());
    const uint16_t flags = 0x4000, command = 0x0C00, requestId = 0x1234, reserved = 0;
    const uint64_t timestamp = 0x0102030405060708ull;
    memcpy(p.data(), &prefix, 4);
    memcpy(p.data() + 4, &flags, 2);
    memcpy(p.data() + 6, &command, 2);
    memcpy(p.data() + 8, &lengthField, 2);
    memcpy(p.data() + 10, &requestId, 2);
    memcpy(p.data() + 12, &reserved, 2);
    memcpy(p.data() + 14, &eventId, 2);
    memcpy(p.data() + 16, &timestamp, 8);
    if (!data.empty()) memcpy(p.data() + 24, data.data(), data.size());
    return p;
}

struct Request {
    Request() { req.pData = data.data(); }
    std::vector<uint8_t> data = std::vector<uint8_t>(kMaxEvent, 0xCD);
    _U3V_EVT_REQ req{};
};

class EventDelivery : public ::testing::Test {
protected:
    void SetUp() override {
        orvu::SignalCreate(&signal_);
        Open(nullptr);
    }
    void TearDown() override {
        event_.reset();
        orvu::SignalClose(&signal_);
    }
    void Open(U3V_TimerCtrl* pool) {
        event_ = std::make_unique<U3V_Event>(record_, nullptr, pool);
        event_->SetParameters(&signal_, kMaxEvent);
    }
    void Feed(const std::vector<uint8_t>& p) { event_->OUVMakeEventData(p.data(), static_cast<uint32_t>(p.size())); }
    _U3V_EVT_REQ* Get() {
        _U3V_EVT_REQ* r = nullptr;
        return event_->GetRequest(&r) == U3V_API_STS_SUCCESS ? r : nullptr;
    }
    bool Signalled(int64_t ms = 0) { return orvu::SignalWait(&signal_, ms) == orvu::SignalWaitResult::Signalled; }

    std::shared_ptr<U3V_DeviceInfo> record_ = std::make_shared<U3V_DeviceInfo>(nullptr);
    std::unique_ptr<U3V_Event> event_;
    _U3V_SIG_HANDLE signal_;
};

TEST_F(EventDelivery, PacketHeaderGoesIntoTheRequestAndDataIntoItsBuffer) {
    Request r;
    ASSERT_EQ(event_->PutRequest(&r.req), U3V_API_STS_SUCCESS);
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8};
    const auto packet = EventPacket(0x9001, 12 + 8, data);
    Feed(packet);
    ASSERT_EQ(Get(), &r.req);
    EXPECT_TRUE(Signalled());
    EXPECT_EQ(r.req.Status, U3V_REQ_STS_SUCCESS);
    EXPECT_EQ(r.req.prefix, kU3vEventPrefix);
    EXPECT_EQ(r.req.event_id, 0x9001);
    EXPECT_EQ(r.req.req_id, 0x1234);
    EXPECT_EQ(r.req.length, 20);
    EXPECT_EQ(r.req.timestamp, 0x0102030405060708ull);
    EXPECT_EQ(0, memcmp(reinterpret_cast<const uint8_t*>(&r.req) + 4, packet.data(), 24));
    EXPECT_EQ(0, memcmp(r.data.data(), data.data(), data.size()));
    EXPECT_EQ(r.data[8], 0xCD);
}

TEST_F(EventDelivery, StatusFollowsTheAnnouncedDataSize) {
    struct Case {
        const char* name;
        uint16_t lengthField;
        size_t dataBytes;
        uint32_t status;
        bool overflowed = false;  // only the bytes given arrived of a longer packet
    } cases[] = {
        {"header only", 12, 0, U3V_REQ_STS_SUCCESS},
        {"exactly the maximum", 12 + kMaxEvent - 24, kMaxEvent - 24, U3V_REQ_STS_SUCCESS},
        {"announced beyond the maximum", 12 + kMaxEvent + 1, 8, U3V_REQ_STS_BUFFER_FULL},
        {"length below the header counts as too large", 4, 0, U3V_REQ_STS_BUFFER_FULL},
        {"cut short by an overflow of its transfer", 12 + 16, 8, U3V_REQ_STS_BUFFER_FULL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Request r;
        event_->PutRequest(&r.req);
        const auto packet = EventPacket(1, c.lengthField, std::vector<uint8_t>(c.dataBytes, 0x55));
        event_->OUVMakeEventData(packet.data(), static_cast<uint32_t>(packet.size()), c.overflowed);
        ASSERT_EQ(Get(), &r.req);
        EXPECT_EQ(r.req.Status, c.status);
        EXPECT_EQ(r.req.length, c.lengthField);
        if (c.dataBytes == 0 || c.status != U3V_REQ_STS_SUCCESS) {
            EXPECT_EQ(r.data[0], 0xCD);
        }
    }
}

TEST_F(EventDelivery, MalformedOrUnrequestedPacketsAreDropped) {
    Feed(EventPacket(1, 12, {}));  // no request queued: lost
    Request r;
    event_->PutRequest(&r.req);
    Feed(EventPacket(2, 12, {}, 0x12345678));                         // wrong prefix
    auto shortPacket = EventPacket(3, 12, {});
    shortPacket.resize(20);
    Feed(shortPacket);
    EXPECT_EQ(Get(), nullptr);
    EXPECT_FALSE(Signalled());
    Feed(EventPacket(4, 12, {}));
    ASSERT_EQ(Get(), &r.req);
    EXPECT_EQ(r.req.event_id, 4);
}

TEST_F(EventDelivery, FlushCompletesQueuedRequestsWithoutSignal) {
    Request a;
    Request b;
    event_->PutRequest(&a.req);
    event_->PutRequest(&b.req);
    event_->FlushRequest();
    EXPECT_FALSE(Signalled());
    ASSERT_EQ(Get(), &a.req);
    ASSERT_EQ(Get(), &b.req);
    EXPECT_EQ(a.req.Status, U3V_REQ_STS_FLUSH_REQUESTED);
    EXPECT_EQ(b.req.Status, U3V_REQ_STS_FLUSH_REQUESTED);
}

TEST_F(EventDelivery, QueuedRequestTimesOutOnlyWithAnEventTimeout) {
    Request waits;
    event_->PutRequest(&waits.req);
    EXPECT_FALSE(Signalled(200));  // EventTimeout 0: no timer
    event_.reset();

    U3V_TimerCtrl pool;
    ASSERT_EQ(pool.PoolCreate(), 0u);
    record_->EventTimeout = 30;
    Open(&pool);
    Request r;
    ASSERT_EQ(event_->PutRequest(&r.req), U3V_API_STS_SUCCESS);
    ASSERT_TRUE(Signalled(10000));
    ASSERT_EQ(Get(), &r.req);
    EXPECT_EQ(r.req.Status, U3V_REQ_STS_REQUEST_TIMEOUT);
    event_.reset();
}

}  // namespace
