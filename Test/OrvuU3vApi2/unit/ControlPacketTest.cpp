// Command bytes on the wire and the request-id sequence of a control channel.
#include <gtest/gtest.h>

#include <cstring>

#include "U3vControl.h"
#include "U3vControlPacket.h"

namespace {

TEST(ControlPacket, ReadMemOfOneWordIs24BytesAskingForFourBytes) {
    // Request id 7 with an ack wanted, a 64-bit address and one word. The length field counts the
    // 12 bytes after the 12-byte header: the address, a zero reserved half-word and a byte count
    // of 4.
    const std::vector<uint8_t> c = U3vBuildControlCommand(kU3vCmdReadMem, 7, true, 0x0123456789ABCDEFull, 1, nullptr);
    ASSERT_EQ(c.size(), 24u);
    EXPECT_EQ(U3vLe32(&c[0]), kU3vControlPrefix);
    // This flag word is 0x4000 when an ack is wanted and 0 otherwise, as the write test below
    // shows.
    EXPECT_EQ(U3vLe16(&c[4]), 0x4000);
    EXPECT_EQ(U3vLe16(&c[6]), 0x0800);
    EXPECT_EQ(U3vLe16(&c[8]), 12);
    EXPECT_EQ(U3vLe16(&c[10]), 7);
    EXPECT_EQ(U3vLe64(&c[12]), 0x0123456789ABCDEFull);
    EXPECT_EQ(U3vLe16(&c[20]), 0);
    EXPECT_EQ(U3vLe16(&c[22]), 4);
}

TEST(ControlPacket, WriteMemCarriesTheWordsAsGivenWithoutAckFlagWhenNoneIsWanted) {
    const uint32_t words[2] = {0x11223344, 0xA5A5A5A5};
    // For a write, the 16 bytes after the header are the address followed by the two data words
    // copied verbatim, 28 bytes in all.
    const std::vector<uint8_t> c = U3vBuildControlCommand(kU3vCmdWriteMem, 65535, false, 0x20303C, 2, words);
    ASSERT_EQ(c.size(), 28u);
    EXPECT_EQ(U3vLe16(&c[4]), 0);
    EXPECT_EQ(U3vLe16(&c[6]), 0x0802);
    EXPECT_EQ(U3vLe16(&c[8]), 16);
    EXPECT_EQ(U3vLe16(&c[10]), 65535);
    EXPECT_EQ(U3vLe64(&c[12]), 0x20303Cu);
    EXPECT_EQ(0, memcmp(&c[20], words, sizeof words));
}

TEST(ControlPacket, RequestIdsRunFromZeroAndWrapToOne) {
    U3V_Control channel(nullptr, nullptr, nullptr);
    // A channel with no transport still hands out ids. They run from 0 to 65535, then wrap to 1,
    // so 0 is used only once.
    for (uint32_t expected = 0; expected <= 65535; ++expected) ASSERT_EQ(channel.TakeRequestId(), expected);
    EXPECT_EQ(channel.TakeRequestId(), 1);
    EXPECT_EQ(channel.TakeRequestId(), 2);
}

}  // namespace
