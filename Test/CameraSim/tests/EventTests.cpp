// The event interface: U3VE packets for injected and camera events, EI Control, the
// maximum event transfer length and event faults.
#include <chrono>
#include <cstring>
#include <thread>

#include "SimHarness.h"

namespace simtest {
namespace {

struct EventHead {
    uint32_t prefix;
    uint16_t flags, commandId, scdLength, requestId, eventSize, eventId;
    uint64_t timestamp;
} __attribute__((packed));
static_assert(sizeof(EventHead) == 24, "event head");

class CameraSimEvents : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        host_ = std::make_unique<Host>(ctx_);
        ASSERT_TRUE(host_->open());
        ASSERT_EQ(libusb_claim_interface(host_->handle(), 1), 0);
    }
    void TearDown() override {
        if (host_ && host_->handle()) host_->write32(kEirm, 0);
        host_.reset();
        SimTest::TearDown();
    }
    int receive(std::vector<uint8_t>* out, unsigned timeoutMs = 5000) {
        out->assign(1024, 0);
        int done = 0;
        int r = libusb_bulk_transfer(host_->handle(), 0x82, out->data(), 1024, &done, timeoutMs);
        out->resize(size_t(done));
        return r;
    }
    std::unique_ptr<Host> host_;
};

EventHead head(const std::vector<uint8_t>& b) {
    EventHead h{};
    std::memcpy(&h, b.data(), std::min(b.size(), sizeof h));
    return h;
}

TEST_F(CameraSimEvents, InjectedEventArrivesOnlyWhileEventControlIsOn) {
    const uint8_t data[] = {1, 2, 3, 4, 5};
    ASSERT_EQ(sim_->injectEvent(0, 0x9123, data, sizeof data), CAMSIM_OK);
    std::vector<uint8_t> b;
    EXPECT_EQ(receive(&b, 300), LIBUSB_ERROR_TIMEOUT);
    ASSERT_EQ(host_->write32(kEirm, 1), 0);
    ASSERT_EQ(receive(&b), 0);
    ASSERT_EQ(b.size(), 24u + sizeof data);
    const EventHead h = head(b);
    EXPECT_EQ(h.prefix, 0x45563355u);
    EXPECT_EQ(h.commandId, 0x0C00);
    EXPECT_EQ(h.scdLength, 12 + sizeof data);
    EXPECT_EQ(h.eventId, 0x9123);
    EXPECT_EQ(std::memcmp(b.data() + 24, data, sizeof data), 0);
    // The device counts the packet once its write is done, just after the host has it.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sim_->eventsSent(0) == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(sim_->eventsSent(0), 1u);
}

TEST_F(CameraSimEvents, EventLongerThanTheMaximumTransferLengthIsNotSent) {
    ASSERT_EQ(host_->write32(kEirm, 1), 0);
    ASSERT_EQ(host_->write32(kEirm + 4, 32), 0);
    std::vector<uint8_t> big(16, 7);
    ASSERT_EQ(sim_->injectEvent(0, 1, big.data(), uint32_t(big.size())), CAMSIM_OK);  // 40 bytes
    ASSERT_EQ(sim_->injectEvent(0, 2, big.data(), 8), CAMSIM_OK);                      // 32 bytes
    std::vector<uint8_t> b;
    ASSERT_EQ(receive(&b), 0);
    EXPECT_EQ(head(b).eventId, 2);
    EXPECT_EQ(b.size(), 32u);
    // A camera that breaks its own limit sends it all the same.
    ASSERT_EQ(sim_->setEventFault(0, CAMSIM_EVENT_OVERSIZE, 1, 0), CAMSIM_OK);
    ASSERT_EQ(sim_->injectEvent(0, 3, big.data(), uint32_t(big.size())), CAMSIM_OK);
    ASSERT_EQ(receive(&b), 0);
    EXPECT_EQ(head(b).eventId, 3);
    EXPECT_EQ(b.size(), 40u);
}

TEST_F(CameraSimEvents, EventFaults) {
    ASSERT_EQ(host_->write32(kEirm, 1), 0);
    const uint8_t data[8] = {};
    struct Case {
        int fault;
        uint32_t param;
        size_t length;
        uint32_t prefix;
        uint16_t scdLength;
    } cases[] = {
        {CAMSIM_EVENT_BAD_PREFIX, 0, 32, 0x58563355, 20},
        {CAMSIM_EVENT_SHORT_PACKET, 0, 20, 0x45563355, 20},
        {CAMSIM_EVENT_LENGTH_TOO_LARGE, 0, 32, 0x45563355, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_EQ(sim_->setEventFault(0, c.fault, 1, c.param), CAMSIM_OK);
        ASSERT_EQ(sim_->injectEvent(0, 0x55, data, sizeof data), CAMSIM_OK);
        std::vector<uint8_t> b;
        ASSERT_EQ(receive(&b), 0);
        EXPECT_EQ(b.size(), c.length);
        EXPECT_EQ(head(b).prefix, c.prefix);
        if (b.size() >= 10) {
            EXPECT_EQ(head(b).scdLength, c.scdLength);
        }
    }
    // A dropped event leaves the next one to arrive.
    ASSERT_EQ(sim_->setEventFault(0, CAMSIM_EVENT_DROP, 1, 0), CAMSIM_OK);
    ASSERT_EQ(sim_->injectEvent(0, 0x56, nullptr, 0), CAMSIM_OK);
    ASSERT_EQ(sim_->injectEvent(0, 0x57, nullptr, 0), CAMSIM_OK);
    std::vector<uint8_t> b;
    ASSERT_EQ(receive(&b), 0);
    EXPECT_EQ(head(b).eventId, 0x57);
}

TEST_F(CameraSimEvents, CameraEventWithNotificationOnReachesTheHost) {
    ASSERT_EQ(host_->write32(kEirm, 1), 0);
    ASSERT_EQ(host_->write32(0x2200C0, 4), 0);  // event selector: ExposureEnd
    ASSERT_EQ(host_->write32(0x2200C4, 1), 0);  // its notification on
    ASSERT_EQ(host_->write32(0x20703C, 1), 0);  // software trigger mode
    ASSERT_EQ(host_->write32(kAcquisitionCommand, 8), 0);
    ASSERT_EQ(host_->write32(0x2070DC, 8), 0);  // trigger
    std::vector<uint8_t> b;
    ASSERT_EQ(receive(&b), 0);
    EXPECT_EQ(head(b).eventId, 0x9004);
    EXPECT_GT(head(b).timestamp, 0u);
    host_->write32(kAcquisitionCommand, 0);
}

TEST_F(CameraSimEvents, EventTestControlSendsTheTestEvent) {
    ASSERT_EQ(host_->write32(kEirm, 1), 0);
    ASSERT_EQ(host_->write32(kEirm + 8, 1), 0);
    std::vector<uint8_t> b;
    ASSERT_EQ(receive(&b), 0);
    EXPECT_EQ(head(b).eventId, 0x4FFF);
}

}  // namespace
}  // namespace simtest

namespace simtest {
namespace {

// Device writes of chosen sizes (event packets) against host transfers of chosen room:
// the SuperSpeed packet rules decide where each host transfer ends.
TEST_F(CameraSimEvents, HostTransfersEndAsTheBulkPacketRulesSay) {
    ASSERT_EQ(host_->write32(kEirm + 4, 8192), 0);
    ASSERT_EQ(host_->write32(kEirm, 1), 0);
    struct Step {
        int room;
        int length;
        int result;
    };
    struct Case {
        const char* what;
        std::vector<int> writes;  // packet sizes the device sends, in order
        std::vector<Step> reads;
    } cases[] = {
        {"a whole-packet event ends its transfer with a zero-length packet", {1024, 24}, {{4096, 1024, 0}, {4096, 24, 0}}},
        {"a full buffer ends the transfer, the rest comes next", {1048}, {{1024, 1024, 0}, {1024, 24, 0}}},
        {"a packet that does not fit overflows", {2072}, {{1500, 1500, LIBUSB_ERROR_OVERFLOW}, {1024, 24, 0}}},
        {"a short packet that exactly fills", {100}, {{100, 100, 0}}},
        // The camera cannot see the host's transfer: a whole-packet write below its maximum ends
        // with a zero-length packet even when it filled the transfer, one at its maximum does not.
        {"a zero-length packet after a write that filled its transfer ends the next one empty", {1024, 24},
         {{1024, 1024, 0}, {1024, 0, 0}, {1024, 24, 0}}},
        {"a write of the camera's maximum ends without a zero-length packet", {8192, 24},
         {{8192, 8192, 0}, {1024, 24, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int size : c.writes) {
            std::vector<uint8_t> data(size_t(size - 24), 0x33);
            ASSERT_EQ(sim_->injectEvent(0, 0x77, data.data(), uint32_t(data.size())), CAMSIM_OK);
        }
        for (const Step& s : c.reads) {
            std::vector<uint8_t> buf(size_t(s.room));
            int done = -1;
            EXPECT_EQ(libusb_bulk_transfer(host_->handle(), 0x82, buf.data(), s.room, &done, 5000), s.result);
            EXPECT_EQ(done, s.length);
        }
    }
}

}  // namespace
}  // namespace simtest
