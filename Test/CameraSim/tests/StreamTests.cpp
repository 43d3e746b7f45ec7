// The stream interface: block framing as the SIRM registers say, payload contents,
// and the stream faults tests can switch on.
#include <chrono>
#include <cstring>

#include "SimHarness.h"

namespace simtest {
namespace {

constexpr uint64_t kWidth = 0x202098;
constexpr uint64_t kHeight = 0x2020A0;
constexpr uint64_t kPixelFormat = 0x220000;
constexpr uint32_t kMono8 = 0x01080001;
constexpr uint32_t kMono16 = 0x01100007;
constexpr uint64_t kTriggerMode = 0x20703C;
constexpr uint64_t kTriggerSoftware = 0x2070DC;

struct Leader {
    uint32_t magic;
    uint16_t reserved0, size;
    uint64_t blockId;
    uint16_t reserved1, payloadType;
    uint64_t timestamp;
    uint32_t pixelFormat, sizeX, sizeY, offsetX, offsetY;
    uint16_t paddingX, reserved2;
} __attribute__((packed));
static_assert(sizeof(Leader) == 52, "leader");

struct Trailer {
    uint32_t magic;
    uint16_t reserved0, size;
    uint64_t blockId;
    uint16_t status, reserved1;
    uint64_t validPayloadSize;
    uint32_t sizeY;
} __attribute__((packed));
static_assert(sizeof(Trailer) == 32, "trailer");

class CameraSimStream : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        host_ = std::make_unique<Host>(ctx_);
        ASSERT_TRUE(host_->open());
        ASSERT_EQ(libusb_claim_interface(host_->handle(), 2), 0);
    }
    void TearDown() override {
        if (host_ && host_->handle()) {
            host_->write32(kAcquisitionCommand, 0);
            host_->write32(kSirm + 0x04, 0);
        }
        host_.reset();
        SimTest::TearDown();
    }
    void setGeometry(uint32_t width, uint32_t height, uint32_t format) {
        ASSERT_EQ(host_->write32(kPixelFormat, format), 0);
        ASSERT_EQ(host_->write32(kWidth, width), 0);
        ASSERT_EQ(host_->write32(kHeight, height), 0);
    }
    void start() {
        ASSERT_EQ(host_->write32(kSirm + 0x04, 1), 0);
        ASSERT_EQ(host_->write32(kAcquisitionCommand, 8), 0);
    }
    // One bulk IN transfer of `room` bytes on the stream endpoint. Data that is due may wait
    // long for its first rendering on a loaded machine or under a sanitizer (seconds for a
    // large frame): the default deadline only ends a test whose data never comes.
    int receive(int room, std::vector<uint8_t>* out, unsigned timeoutMs = 30000) {
        out->assign(size_t(room), 0);
        int done = 0;
        int r = libusb_bulk_transfer(host_->handle(), 0x83, out->data(), room, &done, timeoutMs);
        out->resize(size_t(done));
        return r;
    }
    uint64_t payloadSize() { return host_->read64(kSirm + 0x08); }
    std::unique_ptr<Host> host_;
};

Leader asLeader(const std::vector<uint8_t>& b) {
    Leader l{};
    std::memcpy(&l, b.data(), std::min(b.size(), sizeof l));
    return l;
}
Trailer asTrailer(const std::vector<uint8_t>& b) {
    Trailer t{};
    std::memcpy(&t, b.data(), std::min(b.size(), sizeof t));
    return t;
}

struct Geometry {
    const char* name;
    uint32_t width, height, format;
    // SIRM as the host programs it.
    uint32_t transferSize, count, final1, final2;
    // Host transfer sizes for the payload, in order (the leader and trailer get 1024).
    std::vector<int> rooms;
    std::vector<int> expectedLengths;
};

TEST_F(CameraSimStream, BlocksFollowTheStreamRegisters) {
    const Geometry cases[] = {
        // 307200 bytes: four 64 KiB transfers, then 45056 split as 45024 + 32.
        {"VGA mono8, split remainder", 640, 480, kMono8, 65536, 4, 45024, 32,
         {65536, 65536, 65536, 65536, 46080, 1024},
         {65536, 65536, 65536, 65536, 45024, 32}},
        // 25600 bytes, a multiple of the packet size, in one final transfer.
        {"final transfer of whole packets", 256, 100, kMono8, 65536, 0, 25600, 0, {25600}, {25600}},
        // 480 bytes of 16-bit pixels in one short final transfer.
        {"small mono16", 24, 10, kMono16, 1024, 0, 480, 0, {1024}, {480}},
        // Payload transfers that are not whole packets end with a short packet each.
        {"odd transfer size", 64, 30, kMono8, 1000, 1, 920, 0, {1024, 1024}, {1000, 920}},
    };
    for (const Geometry& g : cases) {
        SCOPED_TRACE(g.name);
        host_->write32(kAcquisitionCommand, 0);
        setGeometry(g.width, g.height, g.format);
        host_->programStream(g.transferSize, g.count, g.final1, g.final2);
        const uint64_t payload = payloadSize();
        ASSERT_EQ(payload, uint64_t(g.width) * g.height * ((g.format >> 16) & 0xFF) / 8);
        start();

        std::vector<uint8_t> leaderBytes, trailerBytes, part, image;
        // Frames already on their way before this geometry are skipped.
        do {
            ASSERT_EQ(receive(1024, &leaderBytes), 0);
        } while (leaderBytes.size() != 52 || asLeader(leaderBytes).sizeX != g.width ||
                 asLeader(leaderBytes).pixelFormat != g.format);
        const Leader leader = asLeader(leaderBytes);
        EXPECT_EQ(leader.magic, 0x4C563355u);
        EXPECT_EQ(leader.size, 52);
        EXPECT_EQ(leader.payloadType, 1);
        EXPECT_EQ(leader.sizeY, g.height);
        for (size_t i = 0; i < g.rooms.size(); ++i) {
            ASSERT_EQ(receive(g.rooms[i], &part), 0) << "transfer " << i;
            EXPECT_EQ(int(part.size()), g.expectedLengths[i]) << "transfer " << i;
            image.insert(image.end(), part.begin(), part.end());
        }
        ASSERT_EQ(receive(1024, &trailerBytes), 0);
        ASSERT_EQ(trailerBytes.size(), 32u);
        const Trailer trailer = asTrailer(trailerBytes);
        EXPECT_EQ(trailer.magic, 0x54563355u);
        EXPECT_EQ(trailer.blockId, leader.blockId);
        EXPECT_EQ(trailer.status, 0);
        EXPECT_EQ(trailer.validPayloadSize, payload);
        EXPECT_EQ(trailer.sizeY, g.height);

        ASSERT_EQ(image.size(), payload);
        std::vector<uint8_t> expected(payload);
        ASSERT_EQ(sim_->renderFrame(0, leader.blockId, expected.data(), expected.size()), int64_t(payload));
        EXPECT_TRUE(image == expected) << "payload differs from the rendered frame";
        EXPECT_EQ(sim_->stampedBlockId(image.data(), image.size()), leader.blockId);
    }
}

TEST_F(CameraSimStream, HostTransferLargerThanAWholePacketFinalTakesTheTrailerToo) {
    // The device sends exactly 25600 payload bytes (whole packets, no short packet);
    // a host that does not size its transfer by SIRM gets the trailer glued on.
    setGeometry(256, 100, kMono8);
    host_->programStream(65536, 0, 25600, 0);
    start();
    std::vector<uint8_t> leader, merged;
    ASSERT_EQ(receive(1024, &leader), 0);
    ASSERT_EQ(leader.size(), 52u);
    ASSERT_EQ(receive(65536, &merged), 0);
    ASSERT_EQ(merged.size(), 25600u + 32u);
    EXPECT_EQ(asTrailer(std::vector<uint8_t>(merged.begin() + 25600, merged.end())).magic, 0x54563355u);
}

TEST_F(CameraSimStream, TransferRegistersTooSmallTruncateThePayload) {
    setGeometry(640, 480, kMono8);
    host_->programStream(1024, 1, 0, 0);
    start();
    std::vector<uint8_t> leader, part, trailer;
    ASSERT_EQ(receive(1024, &leader), 0);
    ASSERT_EQ(receive(1024, &part), 0);
    EXPECT_EQ(part.size(), 1024u);
    ASSERT_EQ(receive(1024, &trailer), 0);
    ASSERT_EQ(trailer.size(), 32u);
    EXPECT_EQ(asTrailer(trailer).validPayloadSize, 1024u);
    EXPECT_NE(asTrailer(trailer).status, 0);
}

TEST_F(CameraSimStream, NoFramesWithoutStreamEnableOrAcquisitionStart) {
    setGeometry(64, 10, kMono8);
    host_->programStream(1024, 0, 640, 0);
    std::vector<uint8_t> b;
    ASSERT_EQ(host_->write32(kAcquisitionCommand, 8), 0);  // acquiring, SI Control off
    EXPECT_EQ(receive(1024, &b, 300), LIBUSB_ERROR_TIMEOUT);
    ASSERT_EQ(host_->write32(kAcquisitionCommand, 0), 0);
    ASSERT_EQ(host_->write32(kSirm + 0x04, 1), 0);        // SI Control on, not acquiring
    EXPECT_EQ(receive(1024, &b, 300), LIBUSB_ERROR_TIMEOUT);
    ASSERT_EQ(host_->write32(kAcquisitionCommand, 8), 0);
    EXPECT_EQ(receive(1024, &b), 0);
    EXPECT_EQ(b.size(), 52u);
}

TEST_F(CameraSimStream, StreamFaults) {
    setGeometry(64, 10, kMono8);  // 640-byte payload in one short transfer
    host_->programStream(1024, 0, 640, 0);
    const uint32_t leaderMagic = 0x4C563355, trailerMagic = 0x54563355;
    auto magic = [](const std::vector<uint8_t>& b) {
        uint32_t m = 0;
        std::memcpy(&m, b.data(), std::min<size_t>(4, b.size()));
        return m;
    };
    struct Case {
        int fault;
        uint64_t param;
        // Transfers of one faulty block: lengths and the checks on them.
        std::vector<size_t> lengths;
        uint16_t trailerStatus;
        int64_t trailerIdDelta;
        uint64_t validSize;
    } cases[] = {
        {CAMSIM_STREAM_TRAILER_STATUS, 0xA100, {52, 640, 32}, 0xA100, 0, 640},
        {CAMSIM_STREAM_BLOCK_ID_MISMATCH, 0, {52, 640, 32}, 0, 1, 640},
        {CAMSIM_STREAM_SHORT_PAYLOAD, 100, {52, 540, 32}, 0, 0, 540},
        {CAMSIM_STREAM_LONG_PAYLOAD, 64, {52, 640, 64, 32}, 0, 0, 704},
        {CAMSIM_STREAM_WRONG_VALID_SIZE, 8, {52, 640, 32}, 0, 0, 648},
        {CAMSIM_STREAM_LEADER_MAGIC_IN_PAYLOAD, 0, {52, 640, 32}, 0, 0, 640},
        {CAMSIM_STREAM_MISSING_TRAILER, 0, {52, 640}, 0, 0, 0},
        {CAMSIM_STREAM_MISSING_LEADER, 0, {640, 32}, 0, 0, 640},
        {CAMSIM_STREAM_SHORT_LEADER, 0, {10, 640, 32}, 0, 0, 640},
        {CAMSIM_STREAM_LEADER_SIZE_FIELD, 0, {52, 640, 32}, 0, 0, 640},
        {CAMSIM_STREAM_SHORT_HEIGHT, 4, {52, 256, 32}, 0, 0, 256},
        {CAMSIM_STREAM_CHUNK_DATA, 100, {52, 100, 32}, 0, 0, 100},
    };
    // One frame per software trigger: the fault is set before its frame exists, so the block
    // that follows the trigger is the faulty one whatever the timing.
    ASSERT_EQ(host_->write32(kTriggerMode, 1), 0);
    start();
    std::vector<uint8_t> b;
    auto triggeredBlock = [&](size_t transfers, std::vector<std::vector<uint8_t>>* block) {
        block->clear();
        ASSERT_EQ(host_->write32(kTriggerSoftware, 8), 0);
        for (size_t i = 0; i < transfers; ++i) {
            ASSERT_EQ(receive(1024, &b), 0) << "transfer " << i;
            block->push_back(b);
        }
    };
    auto expectFaulty = [&](const Case& c, const std::vector<std::vector<uint8_t>>& block) {
        for (size_t i = 0; i < c.lengths.size(); ++i) EXPECT_EQ(block[i].size(), c.lengths[i]) << i;
        if (c.fault == CAMSIM_STREAM_MISSING_TRAILER) return;
        const Trailer t = asTrailer(block.back());
        EXPECT_EQ(t.magic, trailerMagic);
        EXPECT_EQ(t.status, c.trailerStatus);
        EXPECT_EQ(t.validPayloadSize, c.validSize);
        if (c.fault != CAMSIM_STREAM_MISSING_LEADER && c.fault != CAMSIM_STREAM_SHORT_LEADER) {
            EXPECT_EQ(int64_t(t.blockId - asLeader(block[0]).blockId), c.trailerIdDelta);
        }
        if (c.fault == CAMSIM_STREAM_MISSING_LEADER) {
            EXPECT_NE(magic(block[0]), leaderMagic);
        }
        if (c.fault == CAMSIM_STREAM_SHORT_LEADER) {
            EXPECT_EQ(magic(block[0]), leaderMagic);
        }
        if (c.fault == CAMSIM_STREAM_LEADER_SIZE_FIELD) {
            EXPECT_EQ(asLeader(block[0]).size, 8);
        }
        // A variable-height frame: the leader keeps the full height, the trailer has the lines sent.
        if (c.fault == CAMSIM_STREAM_SHORT_HEIGHT) {
            EXPECT_EQ(asLeader(block[0]).sizeY, 10u);
            EXPECT_EQ(t.sizeY, 4u);
        }
        if (c.fault == CAMSIM_STREAM_CHUNK_DATA) {
            EXPECT_EQ(t.sizeY, 0x1000u);  // the chunk layout id
        }
        if (block[0].size() == 52) {
            EXPECT_EQ(asLeader(block[0]).payloadType, c.fault == CAMSIM_STREAM_CHUNK_DATA ? 0x4000 : 1);
        }
        if (c.fault == CAMSIM_STREAM_LEADER_MAGIC_IN_PAYLOAD) {
            EXPECT_EQ(magic(block[1]), leaderMagic);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_EQ(sim_->setStreamFault(0, c.fault, 1, c.param), CAMSIM_OK);
        std::vector<std::vector<uint8_t>> block;
        triggeredBlock(c.lengths.size(), &block);
        if (HasFatalFailure()) return;
        expectFaulty(c, block);
        // The fault takes one frame: the next is clean and framed from its leader on.
        triggeredBlock(3, &block);
        if (HasFatalFailure()) return;
        EXPECT_EQ(block[0].size(), 52u);
        EXPECT_EQ(magic(block[0]), leaderMagic);
        EXPECT_EQ(block[1].size(), 640u);
        ASSERT_EQ(block[2].size(), 32u);
        EXPECT_EQ(magic(block[2]), trailerMagic);
        EXPECT_EQ(asTrailer(block[2]).status, 0);
        EXPECT_EQ(asTrailer(block[2]).blockId, asLeader(block[0]).blockId);
    }
}

TEST_F(CameraSimStream, SoftwareTriggerSendsOneFramePerTrigger) {
    setGeometry(64, 10, kMono8);
    host_->programStream(1024, 0, 640, 0);
    ASSERT_EQ(host_->write32(kTriggerMode, 1), 0);  // software source by default
    start();
    std::vector<uint8_t> b;
    EXPECT_EQ(receive(1024, &b, 300), LIBUSB_ERROR_TIMEOUT);
    const uint64_t before = sim_->framesSent(0);
    ASSERT_EQ(host_->write32(kTriggerSoftware, 8), 0);
    ASSERT_EQ(receive(1024, &b), 0);
    EXPECT_EQ(b.size(), 52u);
    ASSERT_EQ(receive(1024, &b), 0);
    ASSERT_EQ(receive(1024, &b), 0);
    EXPECT_EQ(b.size(), 32u);
    EXPECT_EQ(receive(1024, &b, 300), LIBUSB_ERROR_TIMEOUT);
    EXPECT_EQ(sim_->framesSent(0), before + 1);
}

}  // namespace
}  // namespace simtest

namespace simtest {
namespace {

TEST_F(CameraSimStream, LineEdgeTriggersAFrame) {
    setGeometry(64, 10, kMono8);
    host_->programStream(1024, 0, 640, 0);
    ASSERT_EQ(host_->write32(kTriggerMode, 1), 0);
    ASSERT_EQ(host_->write32(0x20707C, 0), 0);   // trigger source: line 0
    start();
    std::vector<uint8_t> b;
    EXPECT_EQ(receive(1024, &b, 300), LIBUSB_ERROR_TIMEOUT);
    ASSERT_EQ(sim_->lineEdge(0, 0, 1), CAMSIM_OK);  // rising edge, the default activation
    ASSERT_EQ(receive(1024, &b), 0);
    EXPECT_EQ(b.size(), 52u);
}

TEST_F(CameraSimStream, ClosingAHandleDropsItsPendingTransfers) {
    // A transfer left pending at close never completes, and the stream goes on for
    // other handles.
    std::vector<uint8_t> buf(1024);
    bool called = false;
    libusb_transfer* t = libusb_alloc_transfer(0);
    libusb_fill_bulk_transfer(
        t, host_->handle(), 0x83, buf.data(), 1024, [](libusb_transfer* x) { *static_cast<bool*>(x->user_data) = true; },
        &called, 0);
    ASSERT_EQ(libusb_submit_transfer(t), 0);
    host_->close();
    libusb_free_transfer(t);
    host_ = std::make_unique<Host>(ctx_);
    ASSERT_TRUE(host_->open());
    ASSERT_EQ(libusb_claim_interface(host_->handle(), 2), 0);
    setGeometry(64, 10, kMono8);
    host_->programStream(1024, 0, 640, 0);
    start();
    std::vector<uint8_t> b;
    ASSERT_EQ(receive(1024, &b), 0);
    EXPECT_EQ(b.size(), 52u);
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace simtest

namespace simtest {
namespace {

TEST_F(CameraSimStream, LeaderCarriesRegionAndDeviceTimestamps) {
    setGeometry(256, 100, kMono8);
    ASSERT_EQ(host_->write32(0x202094, 16), 0);  // OffsetX
    ASSERT_EQ(host_->write32(0x20209C, 6), 0);   // OffsetY
    host_->programStream(65536, 0, 25600, 0);
    start();
    std::vector<uint8_t> b;
    std::vector<Leader> leaders;
    while (leaders.size() < 2) {
        ASSERT_EQ(receive(65536, &b), 0);
        if (b.size() == 52) leaders.push_back(asLeader(b));
    }
    ASSERT_EQ(host_->write32(0x1F8, 1), 0);  // latch the device clock
    const uint64_t now = host_->read64(0x1F0);
    for (const Leader& l : leaders) {
        EXPECT_EQ(l.offsetX, 16u);
        EXPECT_EQ(l.offsetY, 6u);
        EXPECT_EQ(l.sizeX, 256u);
        EXPECT_EQ(l.paddingX, 0);
        EXPECT_LE(l.timestamp, now);
    }
    EXPECT_EQ(leaders[1].blockId, leaders[0].blockId + 1);
    EXPECT_GT(leaders[1].timestamp, leaders[0].timestamp);
}

}  // namespace
}  // namespace simtest

namespace simtest {
namespace {

// The stream sends out of its own cached image; every frame must still be the image of
// its block id under the settings in force, also right after a setting changes.
TEST_F(CameraSimStream, LargeFramesMatchTheirImageAcrossSettingChanges) {
    setGeometry(1920, 1200, kMono8);
    const uint64_t payload = payloadSize();
    ASSERT_GE(payload, 2u << 20);
    host_->programStream(65536, uint32_t(payload / 65536), uint32_t(payload % 65536), 0);
    ASSERT_EQ(host_->write32(kTriggerMode, 1), 0);
    start();
    uint32_t lastPattern = 0;
    std::vector<uint8_t> image(payload), expected(payload), b;
    auto receiveFrame = [&](Leader* leader) {
        do {
            ASSERT_EQ(receive(1024, &b), 0);
        } while (b.size() != 52);
        *leader = asLeader(b);
        size_t at = 0;
        while (at < payload) {
            // Sized as SIRM says: the final transfer (whole packets here) gets exactly its size.
            ASSERT_EQ(receive(int(std::min<uint64_t>(65536, payload - at)), &b), 0);
            ASSERT_LE(at + b.size(), payload);
            std::memcpy(image.data() + at, b.data(), b.size());
            at += b.size();
        }
    };
    // One frame per software trigger, so each frame surely starts after the write before it.
    for (uint32_t pattern : {0u, 0u, 2u, 2u, 5u, 0u}) {
        SCOPED_TRACE(pattern);
        if (pattern != lastPattern) {
            ASSERT_EQ(host_->write32(0x21F13C, pattern), 0);  // test pattern
            lastPattern = pattern;
        }
        ASSERT_EQ(host_->write32(0x2070DC, 8), 0);  // software trigger
        Leader leader{};
        receiveFrame(&leader);
        ASSERT_EQ(sim_->renderFrame(0, leader.blockId, expected.data(), expected.size()), int64_t(payload));
        EXPECT_TRUE(image == expected) << "block " << leader.blockId;
    }
}

}  // namespace
}  // namespace simtest

namespace simtest {
namespace {

// Once a camera has begun a block it sends it at link speed. On a loaded host the simulator's
// thread may not run for longer than the host's time-out; the transfer must then wait for the
// data as it would for a real camera, not end early with part of the payload.
TEST_F(CameraSimStream, TransferWaitsPastItsTimeOutWhileTheCameraSendsABlock) {
    setGeometry(640, 480, kMono8);
    const uint64_t payload = payloadSize();
    host_->programStream(uint32_t(payload), 1, 0, 0);
    ASSERT_EQ(host_->write32(kTriggerMode, 1), 0);
    start();
    ASSERT_EQ(sim_->holdAt(0, CAMSIM_HOLD_MID_FRAME, 0), 0);
    ASSERT_EQ(host_->write32(kTriggerSoftware, 8), 0);
    std::vector<uint8_t> b;
    ASSERT_EQ(receive(1024, &b), 0);
    ASSERT_EQ(b.size(), 52u);
    const Leader leader = asLeader(b);

    struct Result {
        bool done = false;
        libusb_transfer_status status = LIBUSB_TRANSFER_ERROR;
        int length = 0;
    } result;
    std::vector<uint8_t> image(payload);
    constexpr unsigned kTimeoutMs = 50;
    libusb_transfer* t = libusb_alloc_transfer(0);
    libusb_fill_bulk_transfer(
        t, host_->handle(), 0x83, image.data(), int(payload),
        [](libusb_transfer* x) {
            auto* r = static_cast<Result*>(x->user_data);
            r->status = x->status;
            r->length = x->actual_length;
            r->done = true;
        },
        &result, kTimeoutMs);
    ASSERT_EQ(libusb_submit_transfer(t), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    EXPECT_EQ(sim_->waitHeld(0, 30000), 1);
    // The camera holds half way through the payload until the time-out has passed and event
    // handling has run after it.
    pumpUntil(ctx_, [&] { return result.done || std::chrono::steady_clock::now() > deadline; });
    timeval now{0, 0};
    libusb_handle_events_timeout_completed(ctx_, &now, nullptr);
    EXPECT_FALSE(result.done) << "ended mid-block, status " << result.status << ", " << result.length << " bytes";
    ASSERT_EQ(sim_->releaseHold(0), 0);
    ASSERT_TRUE(pumpUntil(ctx_, [&] { return result.done; }, 30000));
    libusb_free_transfer(t);
    EXPECT_EQ(result.status, LIBUSB_TRANSFER_COMPLETED);
    ASSERT_EQ(uint64_t(result.length), payload);
    std::vector<uint8_t> expected(payload);
    ASSERT_EQ(sim_->renderFrame(0, leader.blockId, expected.data(), expected.size()), int64_t(payload));
    EXPECT_TRUE(image == expected) << "payload differs from the rendered frame";

    ASSERT_EQ(receive(1024, &b), 0);
    ASSERT_EQ(b.size(), 32u);
    EXPECT_EQ(asTrailer(b).blockId, leader.blockId);
    EXPECT_EQ(asTrailer(b).status, 0);
    EXPECT_EQ(asTrailer(b).validPayloadSize, payload);
}

}  // namespace
}  // namespace simtest
