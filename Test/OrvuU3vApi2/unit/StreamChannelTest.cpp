// Assembly of leader, payload and trailer transfers into queued requests, fed straight into
// a stream channel that has no USB device behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "DeadlineDriver.h"
#include "U3vDeviceInfo.h"
#include "U3vStream.h"
#include "U3vStreamPacket.h"

namespace {

constexpr uint32_t kMaxPayload = 1024;

constexpr uint32_t kMono8 = 0x01080001;
constexpr uint32_t kMono12p = 0x010C0047;

constexpr uint16_t kImageType = 0x0001;
constexpr uint16_t kChunkType = 0x4000;
constexpr uint16_t kImageChunkType = 0x4001;

// The image a leader describes: pixel format, size x, size y, padding x, and the payload type.
struct Image {
    uint32_t format, width, height;
    uint16_t padding;
    uint16_t type = kImageType;
};

// A leader of `length` bytes (at most 52) whose own size field says `announced`; without an
// image it describes none (all image fields 0).
std::vector<uint8_t> Leader(uint64_t blockId, uint32_t length = 52, Image image = {0, 0, 0, 0},
                            uint16_t announced = 52) {
    std::vector<uint8_t> p(52);
    for (uint32_t i = 0; i < 28; ++i) p[i] = static_cast<uint8_t>(0x80 + i);
    const uint32_t magic = kU3vLeaderMagic;
    memcpy(p.data(), &magic, 4);
    memcpy(p.data() + 6, &announced, 2);
    memcpy(p.data() + 8, &blockId, 8);
    memcpy(p.data() + 18, &image.type, 2);
    memcpy(p.data() + 28, &image.format, 4);
    memcpy(p.data() + 32, &image.width, 4);
    memcpy(p.data() + 36, &image.height, 4);
    memcpy(p.data() + 48, &image.padding, 2);
    p.resize(length);
    return p;
}

// A trailer of `length` bytes (28 or 32) that says so; its SizeY (the lines sent) is by default
// no fewer than any leader's height.
std::vector<uint8_t> Trailer(uint64_t blockId, uint16_t status, uint64_t validSize, uint32_t sizeY = UINT32_MAX,
                             uint16_t length = 32) {
    std::vector<uint8_t> p(32, 0);
    const uint32_t magic = kU3vTrailerMagic;
    memcpy(p.data(), &magic, 4);
    memcpy(p.data() + 6, &length, 2);
    memcpy(p.data() + 8, &blockId, 8);
    memcpy(p.data() + 16, &status, 2);
    memcpy(p.data() + 20, &validSize, 8);
    memcpy(p.data() + 28, &sizeY, 4);
    p.resize(length);
    return p;
}

std::vector<uint8_t> Payload(uint32_t length, uint8_t seed) {
    std::vector<uint8_t> p(length);
    for (uint32_t i = 0; i < length; ++i) p[i] = static_cast<uint8_t>(seed + i * 7);
    return p;
}

struct Request {
    Request() {
        req.pLeader = leader.data();
        req.pPayload = payload.data();
        req.pTrailer = trailer.data();
        req.Status = 0xDEAD;
        req.PayloadSize = 0xDEAD;
    }
    std::vector<uint8_t> leader = std::vector<uint8_t>(52, 0xCD);
    std::vector<uint8_t> payload = std::vector<uint8_t>(kMaxPayload, 0);
    std::vector<uint8_t> trailer = std::vector<uint8_t>(32, 0xCD);
    _U3V_STRM_REQ req{};
};

class StreamAssembly : public ::testing::Test {
protected:
    void SetUp() override {
        orvu::SignalCreate(&signal_);
        record_->StreamTimeout = 0;
        Open(nullptr);
    }
    void TearDown() override {
        stream_.reset();
        orvu::SignalClose(&signal_);
    }
    void Open(U3V_DeadlineList* deadlines) {
        stream_ = std::make_unique<U3V_Stream>(record_, nullptr, deadlines);
        _U3V_STRM_BUF_INFO info{1, kMaxPayload, 65536, 52, 32};
        stream_->SetParameters(&signal_, info);
    }
    void Feed(const std::vector<uint8_t>& p) { stream_->OnTransferData(p.data(), static_cast<uint32_t>(p.size())); }
    _U3V_STRM_REQ* Get() {
        _U3V_STRM_REQ* r = nullptr;
        return stream_->GetRequest(&r) == U3V_API_STS_SUCCESS ? r : nullptr;
    }
    bool Signalled(int64_t ms = 0) { return orvu::SignalWait(&signal_, ms) == orvu::SignalWaitResult::Signalled; }

    std::shared_ptr<U3V_DeviceInfo> record_ = std::make_shared<U3V_DeviceInfo>(nullptr);
    std::unique_ptr<U3V_Stream> stream_;
    _U3V_SIG_HANDLE signal_;
};

TEST_F(StreamAssembly, WholeFrameLandsInTheRequestAndSetsTheSignalOnce) {
    Request r;
    ASSERT_EQ(stream_->PutRequest(&r.req), U3V_API_STS_SUCCESS);
    const auto leader = Leader(5);
    const auto a = Payload(1000, 1);
    const auto b = Payload(24, 9);
    const auto trailer = Trailer(5, 0, 1024);
    Feed(leader);
    Feed(a);
    Feed(b);
    EXPECT_FALSE(Signalled());
    Feed(trailer);
    ASSERT_EQ(Get(), &r.req);
    EXPECT_EQ(r.req.Status, U3V_REQ_STS_SUCCESS);
    EXPECT_EQ(r.req.PayloadSize, 1024u);
    EXPECT_EQ(0, memcmp(r.payload.data(), a.data(), a.size()));
    EXPECT_EQ(0, memcmp(r.payload.data() + 1000, b.data(), b.size()));
    EXPECT_EQ(r.leader, leader);
    EXPECT_EQ(r.trailer, trailer);
    EXPECT_TRUE(Signalled());
    EXPECT_FALSE(Signalled());
    EXPECT_EQ(Get(), nullptr);
}

struct FailureCase {
    const char* name;
    std::function<void(StreamAssembly*, std::function<void(const std::vector<uint8_t>&)>)> feed;
    uint32_t status;
    uint32_t payloadSize;
};

TEST_F(StreamAssembly, EachFailureOfTheTableGivesItsStatusAndSize) {
    using FeedFn = std::function<void(const std::vector<uint8_t>&)>;
    const FailureCase cases[] = {
        {"payload exactly fills the buffer",
         [](StreamAssembly*, FeedFn f) { f(Leader(1)); f(Payload(kMaxPayload, 3)); f(Trailer(1, 0, kMaxPayload)); },
         U3V_REQ_STS_SUCCESS, kMaxPayload},
        // A buffer overflow is never whole, whatever the image the leader describes.
        {"one byte beyond the buffer completes at once",
         [](StreamAssembly*, FeedFn f) { f(Leader(1)); f(Payload(kMaxPayload + 1, 3)); },
         U3V_REQ_STS_BUFFER_FULL, kMaxPayload},
        {"beyond the buffer after a whole image",
         [](StreamAssembly*, FeedFn f) { f(Leader(1, 52, {kMono8, 32, 10, 0})); f(Payload(kMaxPayload + 1, 3)); },
         U3V_REQ_STS_BUFFER_FULL, kMaxPayload},
        {"trailer status not zero",
         [](StreamAssembly*, FeedFn f) { f(Leader(1)); f(Payload(100, 3)); f(Trailer(1, 0xA101, 100)); },
         U3V_REQ_STS_PACKET_STATUS_ERROR, 100},
        {"fewer bytes than the trailer says",
         [](StreamAssembly*, FeedFn f) { f(Leader(1)); f(Payload(99, 3)); f(Trailer(1, 0, 100)); },
         U3V_REQ_STS_UNEXPECTED_BUFFER_SIZE, 99},
        {"trailer of another block",
         [](StreamAssembly*, FeedFn f) { f(Leader(1)); f(Payload(100, 3)); f(Trailer(2, 0, 100)); },
         U3V_REQ_STS_MISSING_PACKETS, 100},
        {"next leader before the trailer",
         [](StreamAssembly*, FeedFn f) { f(Leader(1)); f(Payload(100, 3)); f(Leader(2)); },
         U3V_REQ_STS_MISSING_PACKETS, 0},
        {"payload beginning with the leader magic is still payload",
         [](StreamAssembly*, FeedFn f) {
             f(Leader(1));
             auto p = Payload(512, 3);
             const uint32_t magic = kU3vLeaderMagic;
             const uint16_t announced = 52;  // as if it were a leader, but the transfer is longer
             memcpy(p.data(), &magic, 4);
             memcpy(p.data() + 6, &announced, 2);
             f(p);
             f(Payload(512, 4));
             f(Trailer(1, 0, 1024));
         },
         U3V_REQ_STS_SUCCESS, 1024},
        {"inside a block, what would be a broken leader is payload",
         [](StreamAssembly*, FeedFn f) {
             f(Leader(1));
             f(Payload(100, 3));
             f(Leader(2, 10));
             f(Trailer(1, 0, 110));
         },
         U3V_REQ_STS_SUCCESS, 110},
        // A leader too short for its fields, or announcing too little, still starts the
        // camera's next block: the block is taken and reported incomplete, never lost unseen.
        {"leader of 10 bytes",
         [](StreamAssembly*, FeedFn f) { f(Leader(1, 10)); f(Payload(100, 3)); f(Trailer(1, 0, 100)); },
         U3V_REQ_STS_MISSING_PACKETS, 100},
        {"leader announcing 8 bytes",
         [](StreamAssembly*, FeedFn f) { f(Leader(1, 52, {}, 8)); f(Payload(100, 3)); f(Trailer(1, 0, 100)); },
         U3V_REQ_STS_MISSING_PACKETS, 100},
        {"leader of the magic alone",
         [](StreamAssembly*, FeedFn f) { f(Leader(1, 4)); f(Payload(100, 3)); f(Trailer(1, 0, 100)); },
         U3V_REQ_STS_MISSING_PACKETS, 100},
        // The image the leader describes against the bytes that came for it.
        {"payload exactly the image",
         [](StreamAssembly*, FeedFn f) {
             f(Leader(1, 52, {kMono8, 32, 10, 0}));
             f(Payload(320, 3));
             f(Trailer(1, 0, 320));
         },
         U3V_REQ_STS_SUCCESS, 320},
        {"payload one byte short of the image, the trailer owning up to it",
         [](StreamAssembly*, FeedFn f) {
             f(Leader(1, 52, {kMono8, 32, 10, 0}));
             f(Payload(319, 3));
             f(Trailer(1, 0, 319));
         },
         U3V_REQ_STS_MISSING_PACKETS, 319},
        {"no payload at all for an image",
         [](StreamAssembly*, FeedFn f) { f(Leader(1, 52, {kMono8, 32, 10, 0})); f(Trailer(1, 0, 0)); },
         U3V_REQ_STS_MISSING_PACKETS, 0},
        {"line padding belongs to the image",
         [](StreamAssembly*, FeedFn f) {
             f(Leader(1, 52, {kMono8, 30, 10, 2}));
             f(Payload(310, 3));
             f(Trailer(1, 0, 310));
         },
         U3V_REQ_STS_MISSING_PACKETS, 310},
        {"packed pixels run on across lines",  // 5 x 2 pixels of 12 bits: 15 bytes
         [](StreamAssembly*, FeedFn f) {
             f(Leader(1, 52, {kMono12p, 5, 2, 0}));
             f(Payload(15, 3));
             f(Trailer(1, 0, 15));
         },
         U3V_REQ_STS_SUCCESS, 15},
        {"payload beyond the image (chunk data) is whole",
         [](StreamAssembly*, FeedFn f) {
             f(Leader(1, 52, {kMono8, 32, 10, 0}));
             f(Payload(400, 3));
             f(Trailer(1, 0, 400));
         },
         U3V_REQ_STS_SUCCESS, 400},
        {"overflow of a buffer the image does not fit",
         [](StreamAssembly*, FeedFn f) { f(Leader(1, 52, {kMono8, 64, 32, 0})); f(Payload(kMaxPayload + 1, 3)); },
         U3V_REQ_STS_BUFFER_FULL, kMaxPayload},
        // A frame of variable height: the trailer's SizeY gives the lines the camera sent.
        {"trailer with fewer lines than the leader",
         [](StreamAssembly*, FeedFn f) {
             f(Leader(1, 52, {kMono8, 32, 10, 0}));
             f(Payload(160, 3));
             f(Trailer(1, 0, 160, 5));
         },
         U3V_REQ_STS_SUCCESS, 160},
        {"payload short of the lines the trailer says",
         [](StreamAssembly*, FeedFn f) {
             f(Leader(1, 52, {kMono8, 32, 10, 0}));
             f(Payload(159, 3));
             f(Trailer(1, 0, 159, 5));
         },
         U3V_REQ_STS_MISSING_PACKETS, 159},
        {"trailer with more lines than the leader: the leader's count",
         [](StreamAssembly*, FeedFn f) {
             f(Leader(1, 52, {kMono8, 32, 10, 0}));
             f(Payload(160, 3));
             f(Trailer(1, 0, 160, 20));
         },
         U3V_REQ_STS_MISSING_PACKETS, 160},
        {"trailer too short to say its lines",
         [](StreamAssembly*, FeedFn f) {
             f(Leader(1, 52, {kMono8, 32, 10, 0}));
             f(Payload(160, 3));
             f(Trailer(1, 0, 160, 5, 28));
         },
         U3V_REQ_STS_MISSING_PACKETS, 160},
        // Only a payload type that carries an image declares one.
        {"chunk data with image fields left in its leader",
         [](StreamAssembly*, FeedFn f) {
             f(Leader(1, 52, {kMono8, 32, 10, 0, kChunkType}));
             f(Payload(64, 3));
             f(Trailer(1, 0, 64, 77));  // its chunk layout id where an image's SizeY would be
         },
         U3V_REQ_STS_SUCCESS, 64},
        {"image with chunk data short of its image",
         [](StreamAssembly*, FeedFn f) {
             f(Leader(1, 52, {kMono8, 32, 10, 0, kImageChunkType}));
             f(Payload(300, 3));
             f(Trailer(1, 0, 300));
         },
         U3V_REQ_STS_MISSING_PACKETS, 300},
        {"image too large for 64 bits",
         [](StreamAssembly*, FeedFn f) {
             f(Leader(1, 52, {0x01FF0000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF}));
             f(Payload(100, 3));
             f(Trailer(1, 0, 100));
         },
         U3V_REQ_STS_MISSING_PACKETS, 100},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open(nullptr);
        Request first;
        Request second;
        ASSERT_EQ(stream_->PutRequest(&first.req), U3V_API_STS_SUCCESS);
        ASSERT_EQ(stream_->PutRequest(&second.req), U3V_API_STS_SUCCESS);
        c.feed(this, [this](const std::vector<uint8_t>& p) { Feed(p); });
        ASSERT_EQ(Get(), &first.req);
        EXPECT_EQ(first.req.Status, c.status);
        EXPECT_EQ(first.req.PayloadSize, c.payloadSize);
        EXPECT_TRUE(Signalled());
        // Nothing of the block completes the next request.
        EXPECT_EQ(Get(), nullptr);
        while (Signalled()) {
        }
        stream_.reset();  // before this round's requests go out of scope
    }
}

TEST_F(StreamAssembly, OverflowDropsTheRestOfTheBlockAndItsTrailer) {
    Request first;
    Request second;
    stream_->PutRequest(&first.req);
    stream_->PutRequest(&second.req);
    Feed(Leader(1));
    Feed(Payload(kMaxPayload - 10, 1));
    Feed(Payload(20, 2));  // ten bytes too many
    Feed(Payload(50, 3));
    Feed(Trailer(1, 0, kMaxPayload + 60));
    ASSERT_EQ(Get(), &first.req);
    EXPECT_EQ(first.req.Status, U3V_REQ_STS_BUFFER_FULL);
    EXPECT_EQ(first.req.PayloadSize, kMaxPayload);
    EXPECT_EQ(Get(), nullptr);
    // The block was reported; its dropped rest is no lost block.
    EXPECT_EQ(stream_->LostCount(), 0u);
    // The next block goes whole into the second request.
    Feed(Leader(2));
    Feed(Payload(64, 4));
    Feed(Trailer(2, 0, 64));
    ASSERT_EQ(Get(), &second.req);
    EXPECT_EQ(second.req.Status, U3V_REQ_STS_SUCCESS);
    EXPECT_EQ(second.req.PayloadSize, 64u);
}

TEST_F(StreamAssembly, BlockWithoutQueuedRequestIsCountedLostAndDisturbsNothing) {
    Feed(Leader(1));
    Feed(Payload(100, 1));
    Feed(Trailer(1, 0, 100));
    EXPECT_EQ(stream_->LostCount(), 1u);
    EXPECT_EQ(Get(), nullptr);
    EXPECT_FALSE(Signalled());
    // So is a block whose leader is broken.
    Feed(Leader(2, 10));
    Feed(Payload(100, 1));
    Feed(Trailer(2, 0, 100));
    EXPECT_EQ(stream_->LostCount(), 2u);
    EXPECT_EQ(Get(), nullptr);
    EXPECT_FALSE(Signalled());

    Request r;
    stream_->PutRequest(&r.req);
    Feed(Leader(3));
    Feed(Payload(100, 2));
    Feed(Trailer(3, 0, 100));
    ASSERT_EQ(Get(), &r.req);
    EXPECT_EQ(r.req.Status, U3V_REQ_STS_SUCCESS);
    EXPECT_EQ(stream_->LostCount(), 2u);
}

// Every second block with a broken leader: each block still completes its own request, the
// broken ones as incomplete, and none runs into the next.
TEST_F(StreamAssembly, BrokenLeadersBetweenWholeBlocksEachCompleteTheirOwnRequest) {
    std::vector<std::unique_ptr<Request>> requests;
    for (int i = 0; i < 6; ++i) {
        requests.push_back(std::make_unique<Request>());
        ASSERT_EQ(stream_->PutRequest(&requests.back()->req), U3V_API_STS_SUCCESS);
    }
    for (uint64_t block = 1; block <= 6; ++block) {
        const Image image{kMono8, 32, 10, 0};
        Feed(block % 2 == 0 ? Leader(block, 52, image, 8) : Leader(block, 52, image));
        Feed(Payload(320, static_cast<uint8_t>(block)));
        Feed(Trailer(block, 0, 320));
    }
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(Get(), &requests[i]->req);
        EXPECT_EQ(requests[i]->req.Status, i % 2 == 1 ? U3V_REQ_STS_MISSING_PACKETS : U3V_REQ_STS_SUCCESS);
        EXPECT_EQ(requests[i]->req.PayloadSize, 320u);
    }
    EXPECT_EQ(stream_->LostCount(), 0u);
    stream_.reset();
}

TEST_F(StreamAssembly, FlushCompletesActiveThenQueuedWithoutSignal) {
    Request active;
    Request queued;
    stream_->PutRequest(&active.req);
    stream_->PutRequest(&queued.req);
    Feed(Leader(1));
    Feed(Payload(300, 1));
    ASSERT_EQ(stream_->FlushRequest(), U3V_API_STS_SUCCESS);
    EXPECT_FALSE(Signalled());
    ASSERT_EQ(Get(), &active.req);
    EXPECT_EQ(active.req.Status, U3V_REQ_STS_FLUSH_REQUESTED);
    EXPECT_EQ(active.req.PayloadSize, 300u);
    ASSERT_EQ(Get(), &queued.req);
    EXPECT_EQ(queued.req.Status, U3V_REQ_STS_FLUSH_REQUESTED);
    EXPECT_EQ(queued.req.PayloadSize, 0u);
}

TEST_F(StreamAssembly, RemovalFlushSetsTheSignalForEveryRequest) {
    Request a;
    Request b;
    stream_->PutRequest(&a.req);
    stream_->PutRequest(&b.req);
    stream_->FlushRequest(U3V_REQ_STS_FLUSHED_BY_CAMERA_REMOVE, true);
    EXPECT_TRUE(Signalled());
    ASSERT_EQ(Get(), &a.req);
    ASSERT_EQ(Get(), &b.req);
    EXPECT_EQ(a.req.Status, U3V_REQ_STS_FLUSHED_BY_CAMERA_REMOVE);
    EXPECT_EQ(b.req.Status, U3V_REQ_STS_FLUSHED_BY_CAMERA_REMOVE);
}

// A leader shorter than the buffer leaves the rest of it empty, not holding what was there.
TEST_F(StreamAssembly, ShortLeaderTransferCopiesOnlyTheBytesReceived) {
    Request r;
    stream_->PutRequest(&r.req);
    const auto leader = Leader(1, 32);
    Feed(leader);
    Feed(Payload(10, 1));
    Feed(Trailer(1, 0, 10));
    ASSERT_EQ(Get(), &r.req);
    EXPECT_EQ(0, memcmp(r.leader.data(), leader.data(), 32));
    for (size_t i = 32; i < 52; ++i) EXPECT_EQ(r.leader[i], 0) << i;
}

// A request that served a whole block and is queued again: whatever ends its next block, its
// leader and trailer buffers hold that block's or nothing, never the earlier block's.
TEST_F(StreamAssembly, ABlockEndedWithoutItsTrailerCarriesNoEarlierTrailer) {
    using FeedFn = std::function<void(const std::vector<uint8_t>&)>;
    struct Ending {
        const char* name;
        std::function<void(FeedFn)> end;
        bool leaderCame;
    } endings[] = {
        {"buffer overflow", [](FeedFn f) { f(Leader(2)); f(Payload(kMaxPayload + 1, 1)); }, true},
        {"next leader", [](FeedFn f) { f(Leader(2)); f(Payload(10, 1)); f(Leader(3)); }, true},
        {"flush while active", [this](FeedFn f) { f(Leader(2)); f(Payload(10, 1)); stream_->FlushRequest(); }, true},
        {"flush while queued", [this](FeedFn) { stream_->FlushRequest(); }, false},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        Open(nullptr);
        Request r;
        ASSERT_EQ(stream_->PutRequest(&r.req), U3V_API_STS_SUCCESS);
        Feed(Leader(1));
        Feed(Payload(10, 1));
        Feed(Trailer(1, 0, 10));
        ASSERT_EQ(Get(), &r.req);
        ASSERT_EQ(r.trailer, Trailer(1, 0, 10));
        ASSERT_EQ(stream_->PutRequest(&r.req), U3V_API_STS_SUCCESS);
        e.end([this](const std::vector<uint8_t>& p) { Feed(p); });
        ASSERT_EQ(Get(), &r.req);
        EXPECT_NE(r.req.Status, U3V_REQ_STS_SUCCESS);
        EXPECT_EQ(r.trailer, std::vector<uint8_t>(32, 0));
        EXPECT_EQ(r.leader, e.leaderCame ? Leader(2) : std::vector<uint8_t>(52, 0));
        stream_.reset();
    }
}

// Data that comes with no leader before it is a block the application never gets: it is
// dropped and counted lost, once per block, and only then.
TEST_F(StreamAssembly, BlocksWithoutALeaderAreCountedLostOnce) {
    using FeedFn = std::function<void(const std::vector<uint8_t>&)>;
    struct LostCase {
        const char* name;
        std::function<void(FeedFn)> feed;
        uint64_t lost;
    } cases[] = {
        {"payload and trailer", [](FeedFn f) { f(Payload(100, 1)); f(Payload(50, 2)); f(Trailer(1, 0, 150)); }, 1},
        {"a trailer alone", [](FeedFn f) { f(Trailer(1, 0, 0)); }, 1},
        {"payload alone, then the next leader", [](FeedFn f) { f(Payload(100, 1)); }, 1},
        {"two blocks", [](FeedFn f) { f(Payload(10, 1)); f(Trailer(1, 0, 10)); f(Payload(10, 1)); f(Trailer(2, 0, 10)); },
         2},
        // Blocks already reported (or counted) are not counted again for their dropped rest.
        {"after an overflow", [](FeedFn f) { f(Leader(1)); f(Payload(kMaxPayload + 1, 1)); f(Payload(10, 2)); f(Trailer(1, 0, kMaxPayload + 11)); },
         0},
        {"a trailer after the next leader ended the block", [](FeedFn f) { f(Leader(1)); f(Payload(10, 1)); f(Leader(2)); f(Trailer(2, 0, 0)); }, 0},
    };
    for (const LostCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open(nullptr);
        Request spare;
        Request whole;
        ASSERT_EQ(stream_->PutRequest(&spare.req), U3V_API_STS_SUCCESS);
        ASSERT_EQ(stream_->PutRequest(&whole.req), U3V_API_STS_SUCCESS);
        const bool usesRequests = c.lost == 0;
        c.feed([this](const std::vector<uint8_t>& p) { Feed(p); });
        EXPECT_EQ(stream_->LostCount(), c.lost);
        if (usesRequests) {
            while (Get() != nullptr) {
            }
            stream_.reset();
            continue;
        }
        // Nothing completed, and the next whole block takes the first request.
        EXPECT_EQ(Get(), nullptr);
        EXPECT_FALSE(Signalled());
        Feed(Leader(9));
        Feed(Payload(10, 1));
        Feed(Trailer(9, 0, 10));
        ASSERT_EQ(Get(), &spare.req);
        EXPECT_EQ(spare.req.Status, U3V_REQ_STS_SUCCESS);
        EXPECT_EQ(stream_->LostCount(), c.lost);
        while (Signalled()) {
        }
        stream_.reset();
    }
}

// Payload is copied without the stream lock; a flush from another thread must still never
// hand back a request that a copy is writing into. Each request handed back gets a mark in
// its payload, which must still be there when it is queued again.
TEST_F(StreamAssembly, FlushDuringPayloadCopiesNeverHandsBackARequestBeingWritten) {
    constexpr uint32_t kBig = 1 << 20;  // long copies, so that flushes often meet one
    stream_->SetParameters(&signal_, _U3V_STRM_BUF_INFO{1, kBig, 65536, 52, 32});
    std::vector<std::vector<uint8_t>> buffers(4, std::vector<uint8_t>(kBig));
    std::vector<_U3V_STRM_REQ> requests(buffers.size());
    for (size_t i = 0; i < buffers.size(); ++i) {
        requests[i] = _U3V_STRM_REQ{0, nullptr, buffers[i].data(), nullptr, 0};
        ASSERT_EQ(stream_->PutRequest(&requests[i]), U3V_API_STS_SUCCESS);
    }
    std::atomic<bool> stop{false};
    std::thread pump([&] {
        const auto half = Payload(kBig / 2, 1);
        for (uint64_t block = 1; !stop; ++block) {
            Feed(Leader(block));
            Feed(half);
            Feed(half);
            Feed(Trailer(block, 0, kBig));
        }
    });
    // Compared whole with memcmp: a sanitizer checks a range once, not every byte.
    const std::vector<uint8_t> mark(kBig, 0xEE);
    int overwritten = 0;
    for (int round = 0; round < 300; ++round) {
        stream_->FlushRequest();
        std::vector<_U3V_STRM_REQ*> back;
        for (_U3V_STRM_REQ* r = Get(); r != nullptr; r = Get()) {
            memset(r->pPayload, 0xEE, kBig);
            back.push_back(r);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        for (_U3V_STRM_REQ* r : back) {
            if (memcmp(r->pPayload, mark.data(), kBig) != 0) ++overwritten;
            stream_->PutRequest(r);
        }
    }
    stop = true;
    pump.join();
    EXPECT_EQ(overwritten, 0);
    stream_.reset();
}

TEST_F(StreamAssembly, ActiveRequestTimesOutOnlyWithAStreamTimeout) {
    DeadlineDriver pump;
    record_->StreamTimeout = 30;
    Open(&pump.list);
    Request queuedOnly;
    Request active;
    stream_->PutRequest(&active.req);
    const auto leaderTime = std::chrono::steady_clock::now();
    Feed(Leader(1));
    Feed(Payload(10, 1));
    stream_->PutRequest(&queuedOnly.req);
    ASSERT_TRUE(Signalled(10000));
    // Never before the time-out, counted from the leader.
    EXPECT_GE(std::chrono::steady_clock::now() - leaderTime, std::chrono::milliseconds(30));
    ASSERT_EQ(Get(), &active.req);
    EXPECT_EQ(active.req.Status, U3V_REQ_STS_REQUEST_TIMEOUT);
    EXPECT_EQ(active.req.PayloadSize, 0u);
    // A queued request has no leader yet and no time-out.
    EXPECT_FALSE(Signalled(200));

    record_->StreamTimeout = 0;
    Feed(Leader(2));
    EXPECT_FALSE(Signalled(200));
    stream_.reset();
}

// A time-out of a stream that the pump is running: it waits, once it runs, until the test lets
// it go, and then works on its stream as the stream's own time-out does.
struct RunningTimeOut {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, release = false, finished = false;

    static RunningTimeOut* current;
    static void Callback(uint32_t, void* context) {
        RunningTimeOut* self = current;
        std::unique_lock<std::mutex> lock(self->mutex);
        self->entered = true;
        self->changed.notify_all();
        self->changed.wait(lock, [self] { return self->release; });
        static_cast<U3V_Stream*>(context)->LostCount();
        self->finished = true;
        self->changed.notify_all();
    }
    bool WaitUntil(const bool& flag) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return flag; });
    }
};
RunningTimeOut* RunningTimeOut::current = nullptr;

// The pump may have taken one of the stream's time-outs off the list just before the close
// cancels them all (the flush cancels the armed ones): the close must not return, and the stream
// must not go, until that callback is done with it. A callback on the stream, held once it runs,
// stands for that time-out, which cannot itself be held before it reaches the stream.
TEST_F(StreamAssembly, CloseWaitsForATimeOutOfTheStreamThatIsRunning) {
    RunningTimeOut running;  // outlives the pump, which finishes the callback when it goes
    RunningTimeOut::current = &running;
    DeadlineDriver pump;
    Open(&pump.list);
    ASSERT_NE(pump.list.Arm(stream_.get(), &RunningTimeOut::Callback, 0), 0u);
    ASSERT_TRUE(running.WaitUntil(running.entered));
    std::atomic<bool> started{false}, closed{false};
    bool finishedFirst = false;
    std::thread closer([&] {
        started = true;
        stream_->CloseStream();
        std::lock_guard<std::mutex> lock(running.mutex);
        finishedFirst = running.finished;
        closed = true;
    });
    // A close that does not wait returns while the callback is held; one that waits returns only
    // after the release, whenever it comes. (However late the closing thread starts.)
    for (int i = 0; i < 10000 && !started; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < 100 && !closed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        std::lock_guard<std::mutex> lock(running.mutex);
        running.release = true;
    }
    running.changed.notify_all();
    closer.join();
    EXPECT_TRUE(finishedFirst) << "the close returned while a time-out of the stream was running";
    EXPECT_TRUE(running.WaitUntil(running.finished));
    stream_.reset();
}

}  // namespace
