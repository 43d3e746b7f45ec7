// Camera open with the bootstrap registers, its status mapping, register transfers in
// chunks, and the camera information entry points, against the scripted transport.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FakeTransport.h"
#include "OrvuU3vCamApi.h"
#include "TestSdk.h"

namespace {

// Base of the register block that the open reads: Open puts the command and acknowledge limits at
// offsets 0x14 and 0x18, and the open also reads offsets 0x20 and 0x2C of it.
constexpr uint64_t kSbrm = 0x10000;

// Each test starts with the library initialised and the fake transport's hooks in hand, and ends
// with it terminated, so open cameras do not carry over between tests.
class RegisterAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(UC_Sys_Initialize(), 0u);
        // The hooks are looked up by name in the loaded fake; only the call record is asserted to
        // exist, and the others are used as found.
        calls = sdk.Hook<fake_reg_calls_fn>("fake_reg_calls");
        setWord = sdk.Hook<fake_set_word_fn>("fake_set_word");
        failCall = sdk.Hook<fake_fail_reg_call_fn>("fake_fail_reg_call");
        pipeResets = sdk.Hook<fake_pipe_resets_fn>("fake_pipe_resets");
        ASSERT_NE(calls, nullptr);
    }
    void TearDown() override { UC_Sys_Terminate(); }

    // Opens the camera with these transfer limits and forgets the bootstrap reads.
    void Open(uint32_t maxCmd = 512, uint32_t maxAck = 512)
    {
        // The limits must be in place before the open, because the open reads them as part of its
        // bootstrap.
        setWord(kSbrm + 0x14, maxCmd);
        setWord(kSbrm + 0x18, maxAck);
        ASSERT_EQ(UC_Cam_Open(1, nullptr, &hCam, false, nullptr), 0u);
        Calls();
    }

    // Each call hands back what was recorded since the last one, which is why a bare Calls()
    // clears the record before a step that is to be checked.
    std::vector<FakeRegCall> Calls()
    {
        // The hook fills at most the given count and answers how many it filled; the vector is cut
        // to that number.
        std::vector<FakeRegCall> record(4096);
        int n = calls(record.data(), static_cast<int>(record.size()));
        record.resize(static_cast<size_t>(n));
        return record;
    }

    // The word count of each recorded call, in order: for a chunked transfer, its chunk sizes.
    static std::vector<int> Words(const std::vector<FakeRegCall>& record)
    {
        std::vector<int> words;
        for (const FakeRegCall& call : record)
            words.push_back(call.words);
        return words;
    }

    // Built before SetUp runs, so the fake is loaded when UC_Sys_Initialize is called; hCam stays
    // 0 until a test opens the camera.
    TestSdk sdk{CAMLIB_FAKE_COMPLETE};
    fake_reg_calls_fn calls = nullptr;
    fake_set_word_fn setWord = nullptr;
    fake_fail_reg_call_fn failCall = nullptr;
    fake_pipe_resets_fn pipeResets = nullptr;
    uint64_t hCam = 0;
};

}  // namespace

TEST_F(RegisterAccess, OpenReadsTheBootstrapRegisters)
{
    Calls();
    ASSERT_EQ(UC_Cam_Open(1, nullptr, &hCam, false, nullptr), 0u);
    EXPECT_NE(hCam, 0u);
    std::vector<FakeRegCall> record = Calls();
    const struct {
        uint64_t address;
        uint16_t words;
    } expected[] = {{0x1D8, 2}, {kSbrm + 0x20, 2}, {kSbrm + 0x2C, 2}, {kSbrm + 0x14, 1}, {kSbrm + 0x18, 1}};
    // Asserted rather than expected, so the loop below never indexes past the record.
    ASSERT_EQ(record.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_FALSE(record[i].write);
        EXPECT_EQ(record[i].address, expected[i].address) << i;
        EXPECT_EQ(record[i].words, expected[i].words) << i;
    }
}

// A failed open writes 0 through the handle pointer even when it held another value; a null handle
// pointer answers 13 and a second open of the same index answers 4.
TEST_F(RegisterAccess, OpenStatusMapping)
{
    uint64_t other = 99;
    EXPECT_EQ(UC_Cam_Open(2, nullptr, &other, false, nullptr), 6u);  // transport: invalid index
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(UC_Cam_Open(1, nullptr, nullptr, false, nullptr), 13u);
    ASSERT_EQ(UC_Cam_Open(1, nullptr, &hCam, false, nullptr), 0u);
    other = 99;
    EXPECT_EQ(UC_Cam_Open(1, nullptr, &other, false, nullptr), 4u);  // already open
    EXPECT_EQ(other, 0u);
}

TEST_F(RegisterAccess, FailedBootstrapReadClosesTheDeviceAgain)
{
    // The first argument picks which coming call fails, counted from 0, here the third bootstrap
    // read; inside an open the acknowledge status becomes 0xFFFFFFFF rather than the 2049 a
    // register read gives.
    failCall(2, 0, 0x8003);
    EXPECT_EQ(UC_Cam_Open(1, nullptr, &hCam, false, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(hCam, 0u);
    // The device was closed, so it opens again.
    EXPECT_EQ(UC_Cam_Open(1, nullptr, &hCam, false, nullptr), 0u);
}

// The chunks fit the limit less 12 bytes, in words: 512 gives (512 - 12) / 4 = 125, so 300 words
// go as 125, 125 and 50; 1024 gives (1020 - 12) / 4 = 252; and 4093 words plus 12 bytes come to
// 16384.
TEST_F(RegisterAccess, ReadChunksFollowTheAcknowledgeLimit)
{
    const struct {
        uint32_t maxAck;
        uint32_t words;
        std::vector<int> chunks;
    } cases[] = {
        {512, 300, {125, 125, 50}},
        {512, 250, {125, 125}},
        {1024, 300, {252, 48}},       // above 1023 the limit is used less 4
        {40, 300, {125, 125, 50}},    // too small for the header: 125-word chunks
        {5, 300, {125, 125, 50}},     // below the header size
        {65535, 5000, {4093, 907}},   // never more than the transport's acknowledge buffer holds
    };
    for (const auto& c : cases) {
        // Each case opens anew so the new limit is read, and closes at the end so the next open is
        // not refused as already open.
        Open(512, c.maxAck);
        std::vector<uint32_t> data(c.words);
        uint32_t size = c.words;
        // size goes in as the words asked for and comes back as the words done.
        EXPECT_EQ(UC_Cam_ReadReg(hCam, 0x400000, data.data(), &size), 0u);
        EXPECT_EQ(size, c.words);
        std::vector<FakeRegCall> record = Calls();
        EXPECT_EQ(Words(record), c.chunks) << "acknowledge limit " << c.maxAck;
        // Each chunk continues where the previous one stopped, and the data lands in order.
        uint64_t address = 0x400000;
        for (const FakeRegCall& call : record) {
            EXPECT_EQ(call.address, address);
            address += 4ull * call.words;
        }
        // The fake answers each word with its own address, so a misplaced or repeated chunk shows
        // up here.
        for (uint32_t i = 0; i < c.words; ++i)
            ASSERT_EQ(data[i], 0x400000 + 4 * i) << i;
        UC_Cam_Close(hCam);
    }
}

TEST_F(RegisterAccess, WriteChunksFollowTheCommandLimit)
{
    Open(512, 512);
    std::vector<uint32_t> data(250, 7);
    uint32_t size = 250;
    EXPECT_EQ(UC_Cam_WriteReg(hCam, 0x400000, data.data(), &size), 0u);
    EXPECT_EQ(size, 250u);
    EXPECT_EQ(Words(Calls()), (std::vector<int>{123, 123, 4}));
}

TEST_F(RegisterAccess, FailureInTheSecondChunkKeepsTheWordsOfTheFirst)
{
    Open();
    std::vector<uint32_t> data(300);
    uint32_t size = 300;
    // Fails the second chunk only: the status is that of the acknowledge, and size reports the
    // first chunk's 125 words.
    failCall(1, 0, 0x8004);
    EXPECT_EQ(UC_Cam_ReadReg(hCam, 0x400000, data.data(), &size), 2050u);
    EXPECT_EQ(size, 125u);
    EXPECT_EQ(Calls().size(), 2u);  // the transfer stops at the failed chunk
}

// Each case arms one failing call, so it is armed again before the write; a failed one-word read
// reports 0 words done.
TEST_F(RegisterAccess, StatusOfAFailedTransfer)
{
    Open();
    const struct {
        uint32_t transport;
        uint16_t ack;
        uint32_t expected;
    } cases[] = {
        {0, 0x8003, 2049},   // the acknowledge status wins
        {13, 0x8004, 2050},  // ... also over a transport failure
        {13, 0, 18},
        {14, 0, 19},
        {16, 0, 0xFFFFFFFF},
        {0, 0x800B, 18},
    };
    for (const auto& c : cases) {
        uint32_t word = 0;
        uint32_t size = 1;
        failCall(0, c.transport, c.ack);
        EXPECT_EQ(UC_Cam_ReadReg(hCam, 0x400000, &word, &size), c.expected) << c.transport << "/" << c.ack;
        EXPECT_EQ(size, 0u);
        failCall(0, c.transport, c.ack);
        size = 1;
        EXPECT_EQ(UC_Cam_WriteReg(hCam, 0x400000, &word, &size), c.expected) << c.transport << "/" << c.ack;
    }
}

TEST_F(RegisterAccess, DeviceIoErrorResetsTheControlPipe)
{
    Open();
    uint32_t word = 0;
    uint32_t size = 1;
    // Transport status 17 gives 0xFFFFFFFF and one reset of pipe 0, the control pipe.
    failCall(0, 17, 0);
    EXPECT_EQ(UC_Cam_ReadReg(hCam, 0x400000, &word, &size), 0xFFFFFFFFu);
    EXPECT_EQ(pipeResets(0), 1);
}

// The description sizes that the open refuses before it fetches or copies anything.
TEST_F(RegisterAccess, DescriptionSizesBeyondTheLimitAreRefusedBeforeTheFetch)
{
    // kTable is where the manifest lies, kFile where its one file lies, and kLimit is the largest
    // description size taken, 64 MiB.
    constexpr uint64_t kTable = 0x18000;
    constexpr uint64_t kFile = 0x40000;
    constexpr uint64_t kLimit = 64ull << 20;
    // Manifest: one entry of an uncompressed file at kFile of the given size.
    auto manifest = [&](uint64_t fileSize) {
        // Registers 0x1D0 and 0x1D4 give the table address as low and high halves.
        setWord(0x1D0, static_cast<uint32_t>(kTable));
        setWord(0x1D4, 0);
        setWord(kTable, 1);
        setWord(kTable + 4, 0);
        setWord(kTable + 8 + 0x04, 0);  // file type 0: plain text
        setWord(kTable + 8 + 0x08, static_cast<uint32_t>(kFile));
        setWord(kTable + 8 + 0x0C, 0);
        setWord(kTable + 8 + 0x10, static_cast<uint32_t>(fileSize));
        setWord(kTable + 8 + 0x14, static_cast<uint32_t>(fileSize >> 32));
    };
    // Any recorded call inside the file's range means the open fetched the description.
    auto fetched = [&] {
        for (const FakeRegCall& call : Calls())
            if (call.address >= kFile && call.address < kFile + kLimit)
                return true;
        return false;
    };
    const struct {
        uint64_t fileSize;
        uint32_t status;
        bool fetch;
    } cases[] = {
        {(1ull << 32) + 100, 257, false},  // would read as 100 when cut to 32 bits
        {0, 257, false},
        {kLimit + 1, 257, false},
        {100, 258, true},  // fetched: the fake's words are no description
    };
    for (const auto& c : cases) {
        manifest(c.fileSize);
        // Clears the record so that fetched() sees only this open's calls.
        Calls();
        // The open asks for GenICam use, so the description is needed; every case fails and leaves
        // the handle 0.
        EXPECT_EQ(UC_Cam_Open(1, nullptr, &hCam, true, nullptr), c.status) << c.fileSize;
        EXPECT_EQ(hCam, 0u);
        EXPECT_EQ(fetched(), c.fetch) << c.fileSize;
    }

    // A caller's text beyond the limit is refused the same way.
    manifest(100);
    // One byte over the limit, with the manifest's file small enough to pass.
    std::string text(kLimit + 1, ' ');
    EXPECT_EQ(UC_Cam_Open(1, nullptr, &hCam, true, text.c_str()), 257u);
    EXPECT_EQ(hCam, 0u);
}

// Null data, null size and a zero size answer 13, an unknown handle answers 7, and none of them
// reach the transport; closing a closed handle answers 7 as well.
TEST_F(RegisterAccess, ArgumentChecks)
{
    Open();
    uint32_t word = 0;
    uint32_t size = 1;
    uint32_t zero = 0;
    EXPECT_EQ(UC_Cam_ReadReg(hCam, 0, nullptr, &size), 13u);
    EXPECT_EQ(UC_Cam_ReadReg(hCam, 0, &word, nullptr), 13u);
    EXPECT_EQ(UC_Cam_ReadReg(hCam, 0, &word, &zero), 13u);
    EXPECT_EQ(UC_Cam_WriteReg(hCam, 0, &word, &zero), 13u);
    EXPECT_EQ(UC_Cam_ReadReg(hCam + 8, 0, &word, &size), 7u);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(UC_Cam_Close(hCam + 8), 7u);
    EXPECT_EQ(UC_Cam_Close(hCam), 0u);
    EXPECT_EQ(UC_Cam_Close(hCam), 7u);
}

TEST_F(RegisterAccess, CameraInformation)
{
    Open();
    char text[64] = {};
    uint32_t size = sizeof(text);
    // The size that comes back is 8, the seven characters with their terminator.
    EXPECT_EQ(UC_Cam_GetInformation(hCam, 0, 2, text, &size), 0u);
    EXPECT_STREQ(text, "OC-FAKE");
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(UC_Cam_GetInformation(hCam, 0, 8, text, &size), 13u);
    EXPECT_EQ(UC_Cam_GetInformation(hCam, 0, 2, text, nullptr), 13u);
    uint32_t value = 0;
    size = 0;
    // With no buffer, the call answers the size it needs, 4; a size of 2 is then refused with 14.
    EXPECT_EQ(UC_Cam_GetInformation(hCam, 0, 0x1013, nullptr, &size), 0u);
    EXPECT_EQ(size, 4u);
    size = 2;
    EXPECT_EQ(UC_Cam_GetInformation(hCam, 0, 0x1013, &value, &size), 14u);
    size = 4;
    EXPECT_EQ(UC_Cam_GetInformation(hCam, 0, 0x1014, &value, &size), 0u);
    EXPECT_EQ(value, 2u);
    uint32_t values[3] = {};
    EXPECT_EQ(UC_Cam_GetParentAdpInfo(hCam, 0, values), 0u);
    EXPECT_EQ(values[0], 65536u);
    EXPECT_EQ(values[1], 7u);
    EXPECT_EQ(UC_Cam_GetParentAdpInfo(hCam + 8, 0, values), 7u);
    // Without GenICam use there is no description text.
    EXPECT_EQ(UC_Cam_GetXmlData(hCam, nullptr, &size), 0xFFFFFFFFu);
    uint64_t hNode = 0;
    EXPECT_EQ(UC_Nd_GetNode(hCam, "Width", &hNode), 0xB000u);
}

// Without UC_Sys_Initialize every camera call answers 1, and the open still clears the handle.
TEST(RegisterAccessBeforeInit, CameraFunctionsAnswerNotInitialised)
{
    TestSdk sdk(CAMLIB_FAKE_COMPLETE);
    uint64_t hCam = 5;
    uint32_t size = 4;
    EXPECT_EQ(UC_Cam_Open(1, nullptr, &hCam, false, nullptr), 1u);
    EXPECT_EQ(hCam, 0u);
    EXPECT_EQ(UC_Cam_Open(1, nullptr, nullptr, false, nullptr), 1u);
    EXPECT_EQ(UC_Cam_GetInformation(0, 1, 2, nullptr, &size), 1u);
    EXPECT_EQ(UC_Cam_Close(0x1000), 1u);
}

TEST_F(RegisterAccess, PipesAndReset)
{
    Open();
    EXPECT_EQ(UC_Cam_ResetPipe(hCam, 1), 0u);
    EXPECT_EQ(pipeResets(1), 1);
    EXPECT_EQ(UC_Cam_AbortPipe(hCam, 2), 0u);
    EXPECT_EQ(UC_Cam_AbortPipe(hCam + 8, 0), 7u);
    uint64_t hStrm = 0;
    ASSERT_EQ(UC_Strm_Open(hCam, nullptr, 4096, 0, &hStrm), 0u);
    // A reset ends the camera: its stream and its handle are gone, the device is closed.
    EXPECT_EQ(UC_Cam_Reset(hCam), 0u);
    EXPECT_EQ(UC_Strm_Close(hStrm), 9u);
    EXPECT_EQ(UC_Cam_Close(hCam), 7u);
    EXPECT_EQ(UC_Cam_Open(1, nullptr, &hCam, false, nullptr), 0u);
}

TEST_F(RegisterAccess, WordsDoneNeverExceedWhatWasAsked)
{
    Open();
    // With fake_set_ack_extra given 400, the words reported done still stop at the 300 asked, for
    // reads and writes alike.
    sdk.Hook<fake_set_ack_extra_fn>("fake_set_ack_extra")(400);
    std::vector<uint32_t> data(300);
    uint32_t size = 300;
    EXPECT_EQ(UC_Cam_ReadReg(hCam, 0x400000, data.data(), &size), 0u);
    EXPECT_EQ(size, 300u);
    size = 300;
    EXPECT_EQ(UC_Cam_WriteReg(hCam, 0x400000, data.data(), &size), 0u);
    EXPECT_EQ(size, 300u);
}
