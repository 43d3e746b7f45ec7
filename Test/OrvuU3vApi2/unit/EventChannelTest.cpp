// Event packets handed to queued requests, fed straight into an event channel without USB.
#include <gtest/gtest.h>

#include <algorithm>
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
    explicit Request(size_t size = kMaxEvent) : data(size, 0xCD) { req.pData = data.data(); }
    std::vector<uint8_t> data;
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
        {"a transfer of exactly the maximum", 12 + kMaxEvent - 24, kMaxEvent - 24, U3V_REQ_STS_SUCCESS},
        // The maximum bounds the data; the transfers hold it with its header.
        {"data of exactly the maximum", 12 + kMaxEvent, kMaxEvent, U3V_REQ_STS_SUCCESS},
        {"data one byte beyond the maximum", 12 + kMaxEvent + 1, kMaxEvent + 1, U3V_REQ_STS_BUFFER_FULL},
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

// The camera's writes as the transfers of a channel see them, with 1024-byte packets: a write
// ends with a short or zero-length packet, or with the last byte of the camera's maximum
// (after which no zero-length packet comes), whatever its event's length field says. Nothing of
// a write after its first transfer, nor a write that does not begin with an event, completes a
// request; and the event after it always does. Past the camera's maximum, where the rest of a
// write that broke it and the next event can share a transfer, only an event that ends the
// transfer where its length field says counts. A channel of size S has transfers of S + 24
// bytes in whole packets, at most the camera's maximum in whole packets: sizes 1000, 2024 and
// 4072 take transfers of 1024, 2048 and 4096 bytes.
TEST_F(EventDelivery, OnlyTheFirstTransferOfACameraWriteIsAnEvent) {
    constexpr int kFiller = -1;     // bytes that are no event header
    constexpr int kBadPrefix = -2;  // an event header with another prefix
    constexpr int kForged = 12;     // an event header of an event without data, inside a write
    constexpr uint32_t kWhole = U3V_REQ_STS_SUCCESS, kCut = U3V_REQ_STS_BUFFER_FULL;
    struct Transfer {
        uint32_t bytes;  // 0: a zero-length packet
        int head;        // kFiller, kBadPrefix, or an event header with this length field
        bool overflowed = false;
    };
    constexpr Transfer kZeroLength = {0, kFiller};
    const Transfer kRest = {1024, kForged};  // a full transfer further into the write
    struct Case {
        const char* name;
        uint32_t size;  // the channel's maximum event size
        std::vector<Transfer> write;
        std::vector<uint32_t> completes;  // the statuses of the requests that the write completes
        uint32_t cameraMaximum = 0x4000;
        // Bytes of the write, whole packets with this head, that share the next event's transfer.
        Transfer restBeforeNext = {0, kFiller};
    } cases[] = {
        {"a stray zero-length packet after a write that filled its transfer", 1000, {{1024, 1012}, kZeroLength}, {kWhole}},
        {"a zero-length packet ends an event that announces more", 1000, {{1024, 2012}, kZeroLength}, {kCut}},
        {"a zero-length packet ends a length field below 12", 1000, {{1024, 4}, kZeroLength}, {kCut}},
        {"a length field below 12, two full transfers", 1000, {{1024, 4}, kRest, kZeroLength}, {kCut}},
        {"a full transfer that is no event", 1000, {{1024, kFiller}, kRest, kZeroLength}, {}},
        {"a full transfer with another prefix", 1000, {{1024, kBadPrefix}, kRest, {500, kForged}}, {}},
        {"a short transfer with another prefix", 1000, {{500, kBadPrefix}}, {}},
        {"an announced end inside a later full transfer", 1000, {{1024, 1512}, kRest, {976, kForged}}, {kCut}},
        {"a whole event and more in a full transfer", 1000, {{1024, 112}, kRest, kZeroLength}, {kWhole}},
        {"a whole event and more in a short transfer", 1000, {{500, 112}}, {kWhole}},
        // The camera's maximum ends a write without a packet to tell.
        {"a whole event of the camera's maximum", 1000, {{1024, 1012}}, {kWhole}, 1024},
        {"a maximum write announcing more", 1000, {{1024, 2012}}, {kCut}, 1024},
        {"a maximum write with a length field below 12", 1000, {{1024, 4}}, {kCut}, 1024},
        {"a maximum write announcing its end at a later transfer's last byte", 1000, {{1024, 2036}, kRest}, {kCut}, 2048},
        {"a maximum write of four transfers, another prefix", 1000, {{1024, kBadPrefix}, kRest, kRest, kRest}, {}, 4096},
        {"a maximum write of four transfers, length field 4", 1000, {{1024, 4}, kRest, kRest, kRest}, {kCut}, 4096},
        {"a maximum write of four transfers, length field 0xFFFF", 1000, {{1024, 0xFFFF}, kRest, kRest, kRest}, {kCut},
         4096},
        {"a maximum write of two transfers, another prefix", 2024, {{2048, kBadPrefix}, {2048, kForged}}, {}, 4096},
        {"a maximum write of two transfers, length field 4", 2024, {{2048, 4}, {2048, kForged}}, {kCut}, 4096},
        {"a maximum write of two transfers, length field 0xFFFF", 2024, {{2048, 0xFFFF}, {2048, kForged}}, {kCut}, 4096},
        {"a maximum write in one transfer, another prefix", 4072, {{4096, kBadPrefix}}, {}, 4096},
        {"a maximum write in one transfer, length field 4", 4072, {{4096, 4}}, {kCut}, 4096},
        {"a maximum write in one transfer, length field 0xFFFF", 4072, {{4096, 0xFFFF}}, {kCut}, 4096},
        // An event that ends with its transfer while the write goes on: the rest is no event.
        {"a whole event whose write goes on to a zero-length packet", 1000, {{1024, 1012}, kRest, kZeroLength}, {kWhole}},
        {"a whole event whose write goes on to the camera's maximum", 1000, {{1024, 1012}, kRest}, {kWhole}, 2048},
        // Transfers are whole packets: one that a short packet ended is short of the size
        // rounded up, and a packet beyond the endpoint's size that overflowed one ends nothing.
        {"a 1000-byte transfer of a 976-byte channel ends in a short packet", 976, {{1000, 4}}, {kCut}},
        {"an overflowed transfer", 1000, {{1024, 1012, true}, {500, kForged}}, {kCut}},
        // Writes past the camera's maximum by whole packets, whose rest shares a transfer with
        // the next event: of a channel as large as the maximum...
        {"past a maximum of 2048 by a packet", 2048, {{2048, 12 + 3048}}, {kCut}, 2048, {1024, kFiller}},
        {"past a maximum of 4096 by a packet", 4096, {{4096, 12 + 5096}}, {kCut}, 4096, {1024, kFiller}},
        {"past a maximum of 0x4000 by a packet", 0x4000, {{0x4000, 12 + 17384}}, {kCut}, 0x4000, {1024, kFiller}},
        {"past the maximum by a packet that begins like an event", 2048, {{2048, 12 + 3048}}, {kCut}, 2048,
         {1024, kForged}},
        {"past the maximum by a packet, with a length field of 4", 2048, {{2048, 4}}, {kCut}, 2048, {1024, kForged}},
        // ...by more than a transfer, whose first packet begins like an event: a cut event, as
        // it may begin a write that the channel's size cannot take...
        {"past the maximum by a transfer and a packet", 2048, {{2048, 12 + 5096}, {2048, kForged}}, {kCut, kCut}, 2048,
         {1024, kFiller}},
        // ...of a smaller channel, reaching the maximum in a later transfer...
        {"past the maximum reached by a second transfer", 2024, {{2048, 12 + 5096}, {2048, kForged}}, {kCut}, 4096,
         {1024, kForged}},
        // ...and a write of the maximum itself whose last packet shares a transfer with the next
        // event, its transfers not dividing the maximum.
        {"a maximum write whose last packet comes with the next event", 3000, {{3072, 12 + 4072}}, {kCut}, 4096,
         {1024, kForged}},
    };
    const std::vector<uint8_t> next = {1, 2, 3, 4};
    auto fill = [](const Transfer& t) {
        std::vector<uint8_t> bytes(t.bytes, 0x5A);
        if (t.head != kFiller) {
            const auto head = EventPacket(0x7001, t.head == kBadPrefix ? 12 : uint16_t(t.head), {},
                                          t.head == kBadPrefix ? 0x58563355 : kU3vEventPrefix);
            std::copy(head.begin(), head.end(), bytes.begin());
        }
        return bytes;
    };
    // One row; a failed assertion ends only its row.
    auto check = [&](const Case& c) {
        SCOPED_TRACE(c.name);
        std::vector<Request> requests;
        requests.reserve(4);  // each request points into its own buffer: never moved
        // Made after the requests that it holds, so that it is closed before they go.
        U3V_Event channel(record_, nullptr, nullptr);
        channel.SetParameters(&signal_, c.size, c.cameraMaximum);
        auto get = [&channel]() -> _U3V_EVT_REQ* {
            _U3V_EVT_REQ* r = nullptr;
            return channel.GetRequest(&r) == U3V_API_STS_SUCCESS ? r : nullptr;
        };
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(channel.PutRequest(&requests.emplace_back(c.size).req), U3V_API_STS_SUCCESS);
        for (const Transfer& t : c.write) {
            const auto bytes = fill(t);
            channel.OUVMakeEventData(bytes.data(), t.bytes, t.overflowed);
        }
        auto last = fill(c.restBeforeNext);
        const auto good = EventPacket(0x7002, 12 + 4, next);
        last.insert(last.end(), good.begin(), good.end());
        channel.OUVMakeEventData(last.data(), static_cast<uint32_t>(last.size()));

        size_t at = 0;
        for (uint32_t status : c.completes) {
            ASSERT_EQ(get(), &requests[at].req) << "request " << at << " of the write";
            EXPECT_EQ(requests[at].req.event_id, 0x7001);
            EXPECT_EQ(requests[at].req.Status, status);
            if (status != kWhole) {
                EXPECT_EQ(requests[at].data[0], 0xCD) << "no data of a cut event";
            }
            ++at;
        }
        ASSERT_EQ(get(), &requests[at].req) << "the event after the write";
        EXPECT_EQ(requests[at].req.event_id, 0x7002);
        EXPECT_EQ(requests[at].req.Status, U3V_REQ_STS_SUCCESS);
        EXPECT_EQ(0, memcmp(requests[at].data.data(), next.data(), next.size()));
        EXPECT_EQ(get(), nullptr);
    };
    for (const Case& c : cases) check(c);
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
