// Whole frames from a simulated camera into caller requests: every byte checked against the
// camera's pattern, each request status of the failure table, lost frames, flush and close.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "TransportFixture.h"

namespace {

// The simulator's stream faults (see camsim.h).
enum {
    kFaultTrailerStatus = 1,
    kFaultBlockIdMismatch = 2,
    kFaultMissingTrailer = 3,
    kFaultShortPayload = 4,
    kFaultLongPayload = 5,
    kFaultLeaderMagicInPayload = 6,
    kFaultMissingLeader = 7,
    kFaultWrongValidSize = 8,
    kFaultShortLeader = 9,
    kFaultLeaderSizeField = 10,
};

struct Request {
    explicit Request(uint64_t payloadBytes) : payload(payloadBytes) {
        req.pLeader = leader.data();
        req.pPayload = payload.data();
        req.pTrailer = trailer.data();
    }
    std::vector<uint8_t> leader = std::vector<uint8_t>(52);
    std::vector<uint8_t> payload;
    std::vector<uint8_t> trailer = std::vector<uint8_t>(32);
    _U3V_STRM_REQ req{};
    uint64_t BlockId() const {
        uint64_t id;
        memcpy(&id, leader.data() + 8, 8);
        return id;
    }
};

// A camera slow enough (20 frames/s) that a test recycling its requests never loses the one
// frame that carries a fault.
const char* const kSlowCamera = "[camera]\nmax_frame_rate = 20\n";

class StreamChannel : public TransportTest {
protected:
    void Open(uint32_t queued = 4) {
        hDev_ = InitAndOpen();
        // A frame on a loaded machine can outlast the default 1 s stream time-out; here only a
        // frame that never ends may trip it (the time-out's own test sets a short one).
        U3V_TIMEOUT_INFO timeouts{};
        ASSERT_EQ(U3vDevGetTimeout(hDev_, &timeouts), U3V_API_STS_SUCCESS);
        timeouts.StreamTimeout = 10000;
        ASSERT_EQ(U3vDevSetTimeout(hDev_, &timeouts), U3V_API_STS_SUCCESS);
        payloadSize_ = sim_.payload_size(0);
        ASSERT_GT(payloadSize_, 0u);
        U3vSysCreateSignal(&signal_);
        signalOpen_ = true;
        _U3V_STRM_BUF_INFO info{1, static_cast<uint32_t>(payloadSize_), 0, 0, 0};
        ASSERT_EQ(U3vStrmOpen(hDev_, &signal_, &info, &hStrm_), U3V_API_STS_SUCCESS);
        EXPECT_EQ(info.MaxPacketSize, 65536u);
        EXPECT_EQ(info.LeaderSize, 52u);
        EXPECT_EQ(info.TrailerSize, 32u);
        for (uint32_t i = 0; i < queued; ++i) {
            requests_.push_back(std::make_unique<Request>(payloadSize_));
            ASSERT_EQ(U3vStrmPutRequest(hStrm_, &requests_.back()->req), U3V_API_STS_SUCCESS);
        }
        ConfigureStream(hDev_, payloadSize_);
    }
    void TearDown() override {
        if (hStrm_ != 0) U3vStrmClose(hStrm_);
        TransportTest::TearDown();
        if (signalOpen_) U3vSysCloseSignal(&signal_);
    }
    // The next completed request, waiting on the stream's signal.
    _U3V_STRM_REQ* Next(int seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            _U3V_STRM_REQ* r = nullptr;
            if (U3vStrmGetRequest(hStrm_, &r) == U3V_API_STS_SUCCESS) return r;
            U3vSysWaitForSignal(&signal_, 100);
        }
        return nullptr;
    }
    Request* Owner(_U3V_STRM_REQ* r) {
        for (auto& q : requests_)
            if (&q->req == r) return q.get();
        return nullptr;
    }
    uint64_t Lost() {
        uint64_t lost = 0;
        EXPECT_EQ(U3vStrmGetLostCount(hStrm_, &lost), U3V_API_STS_SUCCESS);
        return lost;
    }
    bool MatchesPattern(const Request& r) {
        std::vector<uint8_t> expected(payloadSize_);
        if (sim_.render_frame(0, r.BlockId(), expected.data(), expected.size()) != static_cast<int64_t>(payloadSize_))
            return false;
        return memcmp(expected.data(), r.payload.data(), payloadSize_) == 0;
    }

    U3V_HANDLE hDev_ = 0;
    U3V_HANDLE hStrm_ = 0;
    uint64_t payloadSize_ = 0;
    _U3V_SIG_HANDLE signal_;
    bool signalOpen_ = false;
    std::vector<std::unique_ptr<Request>> requests_;
};

TEST_F(StreamChannel, FramesArriveWholeInOrderAndMatchThePattern) {
    REQUIRE_SIMULATOR();
    Open();
    StartAcquisition(hDev_);
    uint64_t previous = 0;
    for (int frame = 0; frame < 12; ++frame) {
        _U3V_STRM_REQ* r = Next();
        ASSERT_NE(r, nullptr) << "frame " << frame;
        Request* owner = Owner(r);
        ASSERT_NE(owner, nullptr);
        ASSERT_EQ(r->Status, U3V_REQ_STS_SUCCESS) << "frame " << frame;
        ASSERT_EQ(r->PayloadSize, payloadSize_);
        EXPECT_EQ(sim_.stamped_block_id(owner->payload.data(), owner->payload.size()), owner->BlockId());
        EXPECT_TRUE(MatchesPattern(*owner)) << "frame " << frame;
        if (frame > 0) {
            EXPECT_GT(owner->BlockId(), previous);
        }
        previous = owner->BlockId();
        ASSERT_EQ(U3vStrmPutRequest(hStrm_, r), U3V_API_STS_SUCCESS);
    }
    StopAcquisition(hDev_);
}

TEST_F(StreamChannel, EachStreamFaultGivesItsRequestStatus) {
    REQUIRE_SIMULATOR();
    UseCameras(kSlowCamera);
    Open(4);
    auto trailerDropped = [](const Request& r) {
        return std::all_of(r.trailer.begin(), r.trailer.end(), [](uint8_t b) { return b == 0; });
    };
    struct Case {
        const char* name;
        int fault;
        uint64_t param;
        uint32_t status;
        int64_t sizeDelta;  // PayloadSize relative to the frame's size
    } cases[] = {
        {"trailer status", kFaultTrailerStatus, 0, U3V_REQ_STS_PACKET_STATUS_ERROR, 0},
        {"trailer of another block", kFaultBlockIdMismatch, 0, U3V_REQ_STS_MISSING_PACKETS, 0},
        {"trailer size larger than the bytes sent", kFaultWrongValidSize, 1, U3V_REQ_STS_UNEXPECTED_BUFFER_SIZE, 0},
        // The trailer owns up to the missing byte, but the image the leader describes lacks it.
        {"short payload the trailer owns up to", kFaultShortPayload, 1, U3V_REQ_STS_MISSING_PACKETS, -1},
        {"leader of 10 bytes", kFaultShortLeader, 10, U3V_REQ_STS_MISSING_PACKETS, 0},
        {"leader announcing 8 bytes", kFaultLeaderSizeField, 8, U3V_REQ_STS_MISSING_PACKETS, 0},
        {"payload longer than the buffer", kFaultLongPayload, 1, U3V_REQ_STS_BUFFER_FULL, 0},
        {"payload that starts with the leader magic", kFaultLeaderMagicInPayload, 0, U3V_REQ_STS_SUCCESS, 0},
    };
    StartAcquisition(hDev_);
    // Let the stream settle on good frames first.
    _U3V_STRM_REQ* r = Next();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->Status, U3V_REQ_STS_SUCCESS);
    U3vStrmPutRequest(hStrm_, r);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fault hits one of the next frames; every other frame is whole. Should a stalled
        // test thread let that frame go by without a request, the fault is set again.
        bool seen = false;
        for (int attempt = 0; attempt < 3 && !seen; ++attempt) {
            const uint64_t lostBefore = Lost();
            ASSERT_EQ(sim_.set_stream_fault(0, c.fault, 1, c.param), 0);
            for (int frame = 0; frame < 10 && !seen; ++frame) {
                r = Next();
                ASSERT_NE(r, nullptr);
                Request* owner = Owner(r);
                bool hit = r->Status != U3V_REQ_STS_SUCCESS || r->PayloadSize != payloadSize_;
                if (c.fault == kFaultLeaderMagicInPayload) hit = memcmp(owner->payload.data(), "U3VL", 4) == 0;
                if (c.fault == kFaultLongPayload) hit = trailerDropped(*owner);
                if (hit) {
                    EXPECT_EQ(r->Status, c.status);
                    EXPECT_EQ(static_cast<int64_t>(r->PayloadSize), static_cast<int64_t>(payloadSize_) + c.sizeDelta);
                    seen = true;
                } else {
                    EXPECT_EQ(r->Status, U3V_REQ_STS_SUCCESS);
                    EXPECT_TRUE(MatchesPattern(*owner));
                }
                std::fill(owner->trailer.begin(), owner->trailer.end(), 0);
                U3vStrmPutRequest(hStrm_, r);
            }
            if (!seen && Lost() == lostBefore) break;  // not a lost frame: a real miss
        }
        EXPECT_TRUE(seen);
    }
    r = Next();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Status, U3V_REQ_STS_SUCCESS) << "after the faults";
    EXPECT_TRUE(MatchesPattern(*Owner(r)));
    StopAcquisition(hDev_);
}

TEST_F(StreamChannel, MissingTrailerEndsTheFrameAtTheNextLeader) {
    REQUIRE_SIMULATOR();
    UseCameras(kSlowCamera);
    Open(3);
    StartAcquisition(hDev_);
    _U3V_STRM_REQ* r = Next();
    ASSERT_NE(r, nullptr);
    U3vStrmPutRequest(hStrm_, r);
    bool seen = false;
    for (int attempt = 0; attempt < 3 && !seen; ++attempt) {
        const uint64_t lostBefore = Lost();
        ASSERT_EQ(sim_.set_stream_fault(0, kFaultMissingTrailer, 1, 0), 0);
        for (int frame = 0; frame < 10 && !seen; ++frame) {
            r = Next();
            ASSERT_NE(r, nullptr);
            if (r->Status != U3V_REQ_STS_SUCCESS) {
                EXPECT_EQ(r->Status, U3V_REQ_STS_MISSING_PACKETS);
                EXPECT_EQ(r->PayloadSize, 0u);
                seen = true;
            }
            U3vStrmPutRequest(hStrm_, r);
        }
        if (!seen && Lost() == lostBefore) break;
    }
    EXPECT_TRUE(seen);
    // The block without a leader finds no active request: it completes nothing, and is counted
    // lost.
    const uint64_t lostBefore = Lost();
    ASSERT_EQ(sim_.set_stream_fault(0, kFaultMissingLeader, 1, 0), 0);
    for (int frame = 0; frame < 5; ++frame) {
        r = Next();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Status, U3V_REQ_STS_SUCCESS);
        EXPECT_TRUE(MatchesPattern(*Owner(r)));
        U3vStrmPutRequest(hStrm_, r);
    }
    EXPECT_GT(Lost(), lostBefore);
    StopAcquisition(hDev_);
}

TEST_F(StreamChannel, StreamTimeoutEndsAFrameWhoseTrailerNeverCame) {
    REQUIRE_SIMULATOR();
    Open(3);
    U3V_TIMEOUT_INFO timeouts{100, 120, 0};
    ASSERT_EQ(U3vDevSetTimeout(hDev_, &timeouts), U3V_API_STS_SUCCESS);
    ASSERT_EQ(sim_.set_stream_fault(0, kFaultMissingTrailer, 1, 0), 0);
    // Exactly one frame, so that no next leader can end the request before its time-out
    // (a free-running camera may send its first two frames back to back on a busy machine).
    WriteWord(hDev_, kAcquisitionFrameCountValue, 1);
    WriteWord(hDev_, kAcquisitionCommand, kAcquisitionStartMultiFrame);
    _U3V_STRM_REQ* r = Next();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Status, U3V_REQ_STS_REQUEST_TIMEOUT);
    EXPECT_EQ(r->PayloadSize, 0u);
    StopAcquisition(hDev_);
}

TEST_F(StreamChannel, FramesWithoutARequestAreCountedLost) {
    REQUIRE_SIMULATOR();
    Open(0);
    StartAcquisition(hDev_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    uint64_t lost = 0;
    while (lost < 3 && std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(U3vStrmGetLostCount(hStrm_, &lost), U3V_API_STS_SUCCESS);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(lost, 3u);
    _U3V_STRM_REQ* none = nullptr;
    EXPECT_EQ(U3vStrmGetRequest(hStrm_, &none), U3V_API_STS_EMPTY_COMPLETE_QUEUE);
    // Queued late, requests fill from the next leader on.
    requests_.push_back(std::make_unique<Request>(payloadSize_));
    ASSERT_EQ(U3vStrmPutRequest(hStrm_, &requests_.back()->req), U3V_API_STS_SUCCESS);
    _U3V_STRM_REQ* r = Next();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Status, U3V_REQ_STS_SUCCESS);
    EXPECT_TRUE(MatchesPattern(*Owner(r)));
    StopAcquisition(hDev_);
}

TEST_F(StreamChannel, FlushAndCloseCompleteRequestsWithFlushStatus) {
    REQUIRE_SIMULATOR();
    Open(2);
    ASSERT_EQ(U3vStrmFlushRequest(hStrm_), U3V_API_STS_SUCCESS);
    EXPECT_EQ(U3vSysWaitForSignal(&signal_, 0), U3V_API_STS_TIMEOUT);
    for (int i = 0; i < 2; ++i) {
        _U3V_STRM_REQ* r = nullptr;
        ASSERT_EQ(U3vStrmGetRequest(hStrm_, &r), U3V_API_STS_SUCCESS);
        EXPECT_EQ(r, &requests_[i]->req);
        EXPECT_EQ(r->Status, U3V_REQ_STS_FLUSH_REQUESTED);
        EXPECT_EQ(r->PayloadSize, 0u);
    }
    ASSERT_EQ(U3vStrmPutRequest(hStrm_, &requests_[0]->req), U3V_API_STS_SUCCESS);
    ASSERT_EQ(U3vStrmClose(hStrm_), U3V_API_STS_SUCCESS);
    EXPECT_EQ(requests_[0]->req.Status, U3V_REQ_STS_FLUSH_REQUESTED);
    EXPECT_EQ(U3vStrmPutRequest(hStrm_, &requests_[0]->req), U3V_API_STS_INVALID_STREAM_HANDLE);
    hStrm_ = 0;
}

TEST_F(StreamChannel, AbortedStreamPipeDeliversNothingMoreUntilReopened) {
    REQUIRE_SIMULATOR();
    Open(2);
    StartAcquisition(hDev_);
    _U3V_STRM_REQ* r = Next();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(U3vDevAbortPipe(hDev_, 1), U3V_API_STS_SUCCESS);
    ASSERT_EQ(U3vDevAbortPipe(hDev_, 1), U3V_API_STS_SUCCESS);  // already stopped: returns at once
    while (U3vStrmGetRequest(hStrm_, &r) == U3V_API_STS_SUCCESS) {
    }
    for (auto& q : requests_) U3vStrmPutRequest(hStrm_, &q->req);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(U3vStrmGetRequest(hStrm_, &r), U3V_API_STS_EMPTY_COMPLETE_QUEUE);
    StopAcquisition(hDev_);
    ASSERT_EQ(U3vStrmClose(hStrm_), U3V_API_STS_SUCCESS);

    // A new stream channel receives again.
    _U3V_STRM_BUF_INFO info{1, static_cast<uint32_t>(payloadSize_), 0, 0, 0};
    ASSERT_EQ(U3vStrmOpen(hDev_, &signal_, &info, &hStrm_), U3V_API_STS_SUCCESS);
    for (auto& q : requests_) ASSERT_EQ(U3vStrmPutRequest(hStrm_, &q->req), U3V_API_STS_SUCCESS);
    StartAcquisition(hDev_);
    bool whole = false;
    for (int frame = 0; frame < 5 && !whole; ++frame) {
        r = Next();
        ASSERT_NE(r, nullptr);
        whole = r->Status == U3V_REQ_STS_SUCCESS && MatchesPattern(*Owner(r));
        U3vStrmPutRequest(hStrm_, r);
    }
    EXPECT_TRUE(whole);
    StopAcquisition(hDev_);
}

TEST_F(StreamChannel, OpenChecksVersionAndRefusesASecondStream) {
    REQUIRE_SIMULATOR();
    Open(0);
    _U3V_SIG_HANDLE other;
    U3vSysCreateSignal(&other);
    U3V_HANDLE h = 0;
    _U3V_STRM_BUF_INFO info{2, 4096, 0, 0, 0};
    EXPECT_EQ(U3vStrmOpen(hDev_, &other, &info, &h), U3V_API_STS_NOT_IMPLEMENTED);
    info.Version = 1;
    EXPECT_EQ(U3vStrmOpen(hDev_, &other, &info, &h), U3V_API_STS_ALREADY_OPENED);
    EXPECT_EQ(U3vStrmOpen(0, &other, &info, &h), U3V_API_STS_INVALID_DEVICE_HANDLE);
    EXPECT_EQ(U3vStrmOpen(hDev_, nullptr, &info, &h), U3V_API_STS_INVALID_PARAMETER);
    U3vSysCloseSignal(&other);
}

TEST_F(StreamChannel, OpenRefusesATransferSizeOutsideItsBounds) {
    REQUIRE_SIMULATOR();
    hDev_ = InitAndOpen();
    U3vSysCreateSignal(&signal_);
    signalOpen_ = true;
    // The modest case first: were it accepted, the next one would allocate 64 transfers of 4 GiB.
    // Below the 52-byte leader no block would ever be recognised.
    for (uint32_t packet : {kU3vMaxPacketSize + 1, 0xFFFFFFFFu, 1u, kU3vLeaderSize - 1}) {
        _U3V_STRM_BUF_INFO info{1, 4096, packet, 0, 0};
        ASSERT_EQ(U3vStrmOpen(hDev_, &signal_, &info, &hStrm_), U3V_API_STS_INVALID_PARAMETER) << packet;
        EXPECT_EQ(hStrm_, 0u);
        EXPECT_EQ(info.LeaderSize, 0u) << "a refused open writes nothing back";
    }
    _U3V_STRM_BUF_INFO info{1, 4096, kU3vLeaderSize, 0, 0};
    EXPECT_EQ(U3vStrmOpen(hDev_, &signal_, &info, &hStrm_), U3V_API_STS_SUCCESS);
}

// A payload size is bounded by the required payload size of the camera's streaming interface:
// the camera sends no larger block, and the camera library allocates a pool of buffers this
// size. A camera that cannot tell leaves only the 32-bit bound.
TEST_F(StreamChannel, OpenRefusesAPayloadTheCameraCannotSend) {
    REQUIRE_SIMULATOR();
    hDev_ = InitAndOpen();
    U3vSysCreateSignal(&signal_);
    signalOpen_ = true;
    const uint64_t required = sim_.payload_size(0);
    ASSERT_GT(required, 0u);
    constexpr uint64_t kRequiredPayloadSize = kSirmBase + 0x08;
    struct Case {
        const char* name;
        bool overridden;    // the camera shows `shown` instead of its own required payload size
        uint64_t shown;
        uint32_t payload;
        U3V_API_STATUS status;
    } cases[] = {
        {"one byte more than the camera sends", false, 0, static_cast<uint32_t>(required + 1),
         U3V_API_STS_INVALID_PARAMETER},
        {"-1", false, 0, 0xFFFFFFFF, U3V_API_STS_INVALID_PARAMETER},
        {"what the camera sends", false, 0, static_cast<uint32_t>(required), U3V_API_STS_SUCCESS},
        {"less", false, 0, 4096, U3V_API_STS_SUCCESS},
        {"beyond what a camera shows", true, 4096, 4097, U3V_API_STS_INVALID_PARAMETER},
        {"a camera that shows 0", true, 0, 0xFFFFFFFF, U3V_API_STS_SUCCESS},
        {"a camera that shows 4 GiB", true, 1ull << 32, 0xFFFFFFFF, U3V_API_STS_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.overridden) {
            ASSERT_EQ(sim_.override_register(0, kRequiredPayloadSize, static_cast<uint32_t>(c.shown)), 0);
            ASSERT_EQ(sim_.override_register(0, kRequiredPayloadSize + 4, static_cast<uint32_t>(c.shown >> 32)), 0);
        }
        _U3V_STRM_BUF_INFO info{1, c.payload, 0, 0, 0};
        ASSERT_EQ(U3vStrmOpen(hDev_, &signal_, &info, &hStrm_), c.status);
        if (c.status != U3V_API_STS_SUCCESS) {
            EXPECT_EQ(hStrm_, 0u);
            EXPECT_EQ(info.LeaderSize, 0u) << "a refused open writes nothing back";
        } else {
            ASSERT_EQ(U3vStrmClose(hStrm_), U3V_API_STS_SUCCESS);
            hStrm_ = 0;
        }
    }
}

}  // namespace
