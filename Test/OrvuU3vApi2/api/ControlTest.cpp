// Register access through the control channel of a simulated camera: reads and writes,
// GenCP error status, PENDING_ACK, lost acknowledges with retries and pipe resets, reply
// length errors, concurrent callers.
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "TransportFixture.h"

namespace {

using ControlChannel = TransportTest;

TEST_F(ControlChannel, ReadsAndWritesRegistersAsTheCameraHoldsThem) {
    REQUIRE_SIMULATOR();
    const U3V_HANDLE hDev = InitAndOpen();

    // A 64-byte string register read in one request.
    char maker[65] = {};
    _U3V_CTRL_HDR header{};
    ASSERT_EQ(U3vDevReadMem(hDev, kAbrmManufacturerName, 16, true, &header, maker), U3V_API_STS_SUCCESS);
    EXPECT_EQ(header.prefix, 0x43563355u);
    EXPECT_EQ(header.status, 0);
    EXPECT_EQ(header.cmd_id, 0x0801);
    EXPECT_EQ(header.scd_length, 64);
    char expected[65] = {};
    ASSERT_EQ(sim_.read_memory(0, kAbrmManufacturerName, expected, 64), 0);
    EXPECT_STREQ(maker, expected);
    EXPECT_STREQ(maker, Text(hDev, 0, 1).c_str());

    // A write lands in the camera and reads back.
    WriteWord(hDev, kSiPayloadTransferSize, 0x8000);
    uint32_t direct = 0;
    ASSERT_EQ(sim_.read_memory(0, kSiPayloadTransferSize, &direct, 4), 0);
    EXPECT_EQ(direct, 0x8000u);
    EXPECT_EQ(ReadWord(hDev, kSiPayloadTransferSize), 0x8000u);

    // No data buffer and no header: the acknowledge writes nowhere.
    EXPECT_EQ(U3vDevReadMem(hDev, kSiPayloadTransferSize, 1, true, nullptr, nullptr), U3V_API_STS_SUCCESS);
    // A write without acknowledge still reaches the camera.
    const uint32_t value = 0x4000;
    EXPECT_EQ(U3vDevWriteMem(hDev, kSiPayloadTransferSize, 1, &value, false, nullptr, nullptr), U3V_API_STS_SUCCESS);
    EXPECT_EQ(ReadWord(hDev, kSiPayloadTransferSize), 0x4000u);
}

TEST_F(ControlChannel, ZeroWordsIsRefusedWithoutSendingAnything) {
    REQUIRE_SIMULATOR();
    const U3V_HANDLE hDev = InitAndOpen();
    const uint64_t before = sim_.command_count(0);
    uint32_t word = 0;
    EXPECT_EQ(U3vDevReadMem(hDev, kSiPayloadTransferSize, 0, true, nullptr, &word), U3V_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(sim_.command_count(0), before);
}

TEST_F(ControlChannel, GenCpErrorIsRetriedFiveTimesThenReturnedInTheHeader) {
    REQUIRE_SIMULATOR();
    const U3V_HANDLE hDev = InitAndOpen();
    ASSERT_EQ(sim_.set_gencp_status(0, 0x20001C, 4, 0x8003), 0);
    const uint64_t before = sim_.command_count(0);
    _U3V_CTRL_HDR header{};
    uint32_t word = 0;
    EXPECT_EQ(U3vDevReadMem(hDev, 0x20001C, 1, true, &header, &word), U3V_API_STS_SUCCESS);
    EXPECT_EQ(header.status, 0x8003);
    EXPECT_EQ(sim_.command_count(0) - before, 5u);
    // A refused write hands back the camera's written count (none) as well.
    uint16_t written = 0xBEEF;
    header = {};
    EXPECT_EQ(U3vDevWriteMem(hDev, 0x20001C, 1, &word, true, &header, &written), U3V_API_STS_SUCCESS);
    EXPECT_EQ(header.status, 0x8003);
    EXPECT_EQ(written, 0u);
    // The pipe resets and rebuilt readers leave the channel working.
    ASSERT_EQ(sim_.set_gencp_status(0, 0x20001C, 4, 0), 0);
    EXPECT_EQ(ReadWord(hDev, kSiPayloadTransferSize, &header), ReadWord(hDev, kSiPayloadTransferSize));
    EXPECT_EQ(header.status, 0);
}

TEST_F(ControlChannel, LostAcknowledgesTimeOutAndAreRetried) {
    REQUIRE_SIMULATOR();
    const U3V_HANDLE hDev = InitAndOpen();
    const uint32_t expected = ReadWord(hDev, kSiPayloadTransferSize);

    ASSERT_EQ(sim_.drop_acks(0, 3), 0);
    uint64_t before = sim_.command_count(0);
    EXPECT_EQ(ReadWord(hDev, kSiPayloadTransferSize), expected);
    EXPECT_EQ(sim_.command_count(0) - before, 4u);

    // All five attempts lost: the time-out is the answer, and the channel recovers.
    ASSERT_EQ(sim_.drop_acks(0, 5), 0);
    before = sim_.command_count(0);
    uint32_t word = 0;
    _U3V_CTRL_HDR header{};
    EXPECT_EQ(U3vDevReadMem(hDev, kSiPayloadTransferSize, 1, true, &header, &word), U3V_API_STS_TIMEOUT);
    EXPECT_EQ(sim_.command_count(0) - before, 5u);
    EXPECT_EQ(header.status, 0);
    EXPECT_EQ(ReadWord(hDev, kSiPayloadTransferSize), expected);
}

TEST_F(ControlChannel, PendingAcknowledgesRestartTheTimeout) {
    REQUIRE_SIMULATOR();
    const U3V_HANDLE hDev = InitAndOpen();
    const uint32_t expected = ReadWord(hDev, kSiPayloadTransferSize);
    // Generous times, so that a loaded machine keeps every PENDING_ACK well inside the time-out.
    U3V_TIMEOUT_INFO timeouts{1000, 1000, 0};
    ASSERT_EQ(U3vDevSetTimeout(hDev, &timeouts), U3V_API_STS_SUCCESS);
    // Four PENDING_ACKs 400 ms apart stretch one request past its 1000 ms time-out: the one
    // command gets its answer, without a time-out and a second attempt.
    ASSERT_EQ(sim_.set_pending_acks(0, 1, 4, 400, 1000), 0);
    uint64_t before = sim_.command_count(0);
    _U3V_CTRL_HDR header{};
    EXPECT_EQ(ReadWord(hDev, kSiPayloadTransferSize, &header), expected);
    EXPECT_EQ(header.status, 0);
    EXPECT_EQ(sim_.command_count(0) - before, 1u);

    // A PENDING_ACK followed by silence longer than the time-out: that attempt times out and
    // a later attempt gets the answer.
    ASSERT_EQ(sim_.set_pending_acks(0, 1, 1, 1500, 1000), 0);
    before = sim_.command_count(0);
    ReadWord(hDev, kSiPayloadTransferSize);
    EXPECT_GE(sim_.command_count(0) - before, 2u);
}

TEST_F(ControlChannel, ADeadlineThatPassedWhileThePendingAcknowledgeWaitedIsRestartedByIt) {
    REQUIRE_SIMULATOR();
    const U3V_HANDLE hDev = InitAndOpen();
    const uint32_t expected = ReadWord(hDev, kSiPayloadTransferSize);
    // The event thread is in a round that has already taken what it delivers; the camera's
    // PENDING_ACK arrives behind it, and the caller's 100 ms pass meanwhile. The caller must
    // not give up (and send the command again) on a camera whose PENDING_ACK is waiting: the
    // round under way ends with nothing for it, only the round after delivers the PENDING_ACK.
    EventHandlingHeld held(sim_);
    ASSERT_EQ(sim_.wait_event_round_held(30000), 1);
    ASSERT_EQ(sim_.set_pending_acks(0, 1, 1, 0, 1000), 0);
    ASSERT_EQ(sim_.hold_at(0, CAMSIM_HOLD_ACK, 0), 0);  // the answer comes once the test says
    const uint64_t interrupts = sim_.event_interrupts();
    const uint64_t before = sim_.command_count(0);
    U3V_API_STATUS status = 0xFFFF;
    uint32_t word = 0;
    _U3V_CTRL_HDR header{};
    std::thread reader([&] { status = U3vDevReadMem(hDev, kSiPayloadTransferSize, 1, true, &header, &word); });
    EXPECT_EQ(sim_.wait_held(0, 30000), 1);  // the PENDING_ACK is out
    // The deadline has passed: the caller asks the event thread for a round, and gets the
    // one under way.
    EXPECT_EQ(sim_.wait_event_interrupts(interrupts + 1, 30000), 1);
    sim_.pass_event_round();
    // A caller that gave up now would send its command again before asking for more.
    EXPECT_EQ(sim_.wait_event_interrupts(interrupts + 2, 30000), 1);
    sim_.release_hold(0);
    held.Release();
    reader.join();
    EXPECT_EQ(status, U3V_API_STS_SUCCESS);
    EXPECT_EQ(word, expected);
    EXPECT_EQ(header.status, 0);
    EXPECT_EQ(sim_.command_count(0) - before, 1u);
}

// Polls the camera's command count until it reaches `count` (generous deadline).
bool WaitForCommands(const Camsim& sim, uint64_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (sim.command_count(0) < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST_F(ControlChannel, PendingAcknowledgeGivesADeadlineToARequestThatWaitedWithoutOne) {
    REQUIRE_SIMULATOR();
    const U3V_HANDLE hDev = InitAndOpen();
    U3V_TIMEOUT_INFO timeouts{0, 1000, 0};
    ASSERT_EQ(U3vDevSetTimeout(hDev, &timeouts), U3V_API_STS_SUCCESS);
    // The command's one PENDING_ACK comes 1 s after it, its final acknowledge 5 s later.
    ASSERT_EQ(sim_.set_ack_delay(0, 1000), 0);
    ASSERT_EQ(sim_.set_pending_acks(0, 1, 1, 5000, 1000), 0);
    const uint64_t before = sim_.command_count(0);
    U3V_API_STATUS status = 0xFFFF;
    std::thread reader([&] {
        uint32_t word = 0;
        status = U3vDevReadMem(hDev, kSiPayloadTransferSize, 1, true, nullptr, &word);
    });
    // The request waits without limit; a time-out set now is taken up by its PENDING_ACK,
    // so it ends long before the final acknowledge.
    ASSERT_TRUE(WaitForCommands(sim_, before + 1));
    timeouts.ControlTimeout = 200;
    ASSERT_EQ(U3vDevSetTimeout(hDev, &timeouts), U3V_API_STS_SUCCESS);
    reader.join();
    EXPECT_EQ(status, U3V_API_STS_TIMEOUT);
}

TEST_F(ControlChannel, AcknowledgesOfTimedOutRequestsAreNotTakenByLaterOnes) {
    REQUIRE_SIMULATOR();
    const U3V_HANDLE hDev = InitAndOpen();
    const uint32_t expected = ReadWord(hDev, kSiPayloadTransferSize);
    U3V_TIMEOUT_INFO timeouts{100, 1000, 0};
    ASSERT_EQ(U3vDevSetTimeout(hDev, &timeouts), U3V_API_STS_SUCCESS);
    // Every acknowledge 1 s late: all five attempts of a 64-byte read time out.
    ASSERT_EQ(sim_.set_ack_delay(0, 1000), 0);
    const uint64_t before = sim_.command_count(0);
    char maker[64] = {};
    _U3V_CTRL_HDR header{};
    EXPECT_EQ(U3vDevReadMem(hDev, kAbrmManufacturerName, 16, true, &header, maker), U3V_API_STS_TIMEOUT);
    EXPECT_EQ(header.status, 0);
    // The next request waits behind them in the camera: their five late acknowledges come
    // while it is pending, and it takes only its own.
    ASSERT_EQ(sim_.set_ack_delay(0, 0), 0);
    timeouts.ControlTimeout = 10000;
    ASSERT_EQ(U3vDevSetTimeout(hDev, &timeouts), U3V_API_STS_SUCCESS);
    uint32_t word[2] = {0xAAAAAAAA, 0xBBBBBBBB};
    header = {};
    EXPECT_EQ(U3vDevReadMem(hDev, kSiPayloadTransferSize, 1, true, &header, word), U3V_API_STS_SUCCESS);
    EXPECT_EQ(word[0], expected);
    EXPECT_EQ(word[1], 0xBBBBBBBBu);
    EXPECT_EQ(header.cmd_id, 0x0801);
    EXPECT_EQ(header.scd_length, 4);
    EXPECT_EQ(sim_.command_count(0) - before, 6u);  // the five attempts and one for the word
}

TEST_F(ControlChannel, ReplyOfTheWrongLengthGivesInvalidReplyLength) {
    REQUIRE_SIMULATOR();
    const U3V_HANDLE hDev = InitAndOpen();
    ASSERT_EQ(sim_.set_ack_length_error(0, 5, 4), 0);
    uint32_t words[2] = {0xAAAAAAAA, 0xBBBBBBBB};
    EXPECT_EQ(U3vDevReadMem(hDev, kSiPayloadTransferSize, 1, true, nullptr, words), U3V_API_STS_INVALID_REPLY_LENGTH);
    EXPECT_EQ(words[1], 0xBBBBBBBBu);  // nothing written past the word asked for
    ASSERT_EQ(sim_.set_ack_length_error(0, 1, -4), 0);
    EXPECT_NE(ReadWord(hDev, kSiPayloadTransferSize), 0xDEADBEEFu);  // second attempt succeeds
}

TEST_F(ControlChannel, ConcurrentCallersEachGetTheirOwnAnswer) {
    REQUIRE_SIMULATOR();
    const U3V_HANDLE hDev = InitAndOpen();
    char expected[65] = {};
    ASSERT_EQ(sim_.read_memory(0, kAbrmManufacturerName, expected, 64), 0);
    const uint32_t transferSize = ReadWord(hDev, kSiPayloadTransferSize);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                if (t % 2 == 0) {
                    char maker[65] = {};
                    if (U3vDevReadMem(hDev, kAbrmManufacturerName, 16, true, nullptr, maker) != 0 ||
                        strcmp(maker, expected) != 0)
                        ++wrong;
                } else {
                    uint32_t word = 0;
                    if (U3vDevReadMem(hDev, kSiPayloadTransferSize, 1, true, nullptr, &word) != 0 ||
                        word != transferSize)
                        ++wrong;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

// With ControlTimeout 0 a read whose acknowledge is lost waits without limit; `end` must end
// that wait. Returns the read's status, or 0xFFFF when it was still waiting after 30 s.
U3V_API_STATUS ReadWithoutTimeoutEndedBy(U3V_HANDLE hDev, const std::function<void()>& end) {
    auto status = std::make_shared<std::atomic<U3V_API_STATUS>>(0xFFFF);
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread reader([=] {
        uint32_t word = 0;
        *status = U3vDevReadMem(hDev, kSiPayloadTransferSize, 1, true, nullptr, &word);
        *done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done->load()) << "the read ended before its wait was cut";
    end();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!*done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!*done) {
        reader.detach();  // keeps its own references to the results
        return 0xFFFF;
    }
    reader.join();
    return status->load();
}

TEST_F(ControlChannel, TimeoutsArePerDeviceAndZeroWaitsUntilRemoval) {
    REQUIRE_SIMULATOR();
    const U3V_HANDLE hDev = InitAndOpen();
    U3V_TIMEOUT_INFO timeouts{0, 1000, 0};
    ASSERT_EQ(U3vDevSetTimeout(hDev, &timeouts), U3V_API_STS_SUCCESS);
    U3V_TIMEOUT_INFO back{};
    ASSERT_EQ(U3vDevGetTimeout(hDev, &back), U3V_API_STS_SUCCESS);
    EXPECT_EQ(back.ControlTimeout, 0u);

    ASSERT_EQ(sim_.drop_acks(0, 1), 0);
    EXPECT_EQ(ReadWithoutTimeoutEndedBy(hDev, [this] { ASSERT_EQ(sim_.unplug(0), 0); }),
              U3V_API_STS_DEVICE_NOT_RESPONDING);
}

TEST_F(ControlChannel, ZeroTimeoutWaitAlsoEndsWhenTheDeviceIsClosed) {
    REQUIRE_SIMULATOR();
    const U3V_HANDLE hDev = InitAndOpen();
    U3V_TIMEOUT_INFO timeouts{0, 1000, 0};
    ASSERT_EQ(U3vDevSetTimeout(hDev, &timeouts), U3V_API_STS_SUCCESS);
    ASSERT_EQ(sim_.drop_acks(0, 1), 0);
    EXPECT_EQ(ReadWithoutTimeoutEndedBy(hDev, [hDev] { EXPECT_EQ(U3vDevClose(hDev), U3V_API_STS_SUCCESS); }),
              U3V_API_STS_INVALID_DEVICE_HANDLE);
}

TEST_F(ControlChannel, AbortedAcknowledgeReaderIsRebuiltByTheRetries) {
    REQUIRE_SIMULATOR();
    const U3V_HANDLE hDev = InitAndOpen();
    const uint32_t expected = ReadWord(hDev, kSiPayloadTransferSize);
    EXPECT_EQ(U3vDevAbortPipe(hDev, 3), U3V_API_STS_INVALID_PARAMETER);
    ASSERT_EQ(U3vDevResetPipe(hDev, 0), U3V_API_STS_SUCCESS);
    // Nothing receives acknowledges now: two attempts time out, the third resets the pipe
    // and builds a new reader, and the fourth gets its answer.
    const uint64_t before = sim_.command_count(0);
    EXPECT_EQ(ReadWord(hDev, kSiPayloadTransferSize), expected);
    EXPECT_EQ(sim_.command_count(0) - before, 4u);
    EXPECT_EQ(ReadWord(hDev, kSiPayloadTransferSize), expected);
    EXPECT_EQ(U3vDevReset(hDev), U3V_API_STS_SUCCESS);
}

}  // namespace
