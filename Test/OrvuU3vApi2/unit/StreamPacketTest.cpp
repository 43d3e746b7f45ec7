// Classification of stream transfers: a leader or trailer is recognised by its magic and by
// its length, so that image data beginning with a magic stays payload.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "U3vStreamPacket.h"

namespace {

// Builds a transfer of length bytes filled with 0xEE, with the magic in bytes 0 to 3 and the
// announced size in bytes 6 and 7, both copied in host byte order; below 4 bytes neither is
// written, and from 4 to 7 bytes only the magic is.
std::vector<uint8_t> Packet(uint32_t magic, uint16_t announced, size_t length) {
    // Every byte that no field overwrites reads as 0xEE, so an unwritten field is never zero.
    std::vector<uint8_t> p(length, 0xEE);
    if (length >= 4) memcpy(p.data(), &magic, 4);
    if (length >= 8) memcpy(p.data() + 6, &announced, 2);
    return p;
}

// The name is streamed into each failing expectation so the failing row can be identified; kind is
// the expected result.
struct ClassifyCase {
    const char* name;
    uint32_t magic;
    uint16_t announced;
    size_t length;
    U3vStreamPacketKind kind;
};

// The rows bound the accepted lengths: a leader announcing 52 is accepted from 16 bytes up, so 15
// fails and 32 passes; a trailer announcing 32 is accepted from 28 bytes, so 27 fails.
TEST(StreamPacket, ClassifiesByMagicAndLength) {
    const ClassifyCase cases[] = {
        {"leader", kU3vLeaderMagic, 52, 52, U3vStreamPacketKind::Leader},
        {"leader cut short by a small transfer", kU3vLeaderMagic, 52, 32, U3vStreamPacketKind::Leader},
        {"trailer", kU3vTrailerMagic, 32, 32, U3vStreamPacketKind::Trailer},
        {"payload starting with the leader magic", kU3vLeaderMagic, 0x4242, 65536, U3vStreamPacketKind::Payload},
        {"payload starting with the trailer magic", kU3vTrailerMagic, 32, 1024, U3vStreamPacketKind::Payload},
        {"leader magic with a tiny announced size", kU3vLeaderMagic, 4, 4, U3vStreamPacketKind::Payload},
        {"trailer too short for its payload size", kU3vTrailerMagic, 20, 20, U3vStreamPacketKind::Payload},
        // Transfers too short for the fields read, whatever size their own header announces.
        {"leader of 8 bytes announcing 52", kU3vLeaderMagic, 52, 8, U3vStreamPacketKind::Payload},
        {"leader of 15 bytes announcing 52", kU3vLeaderMagic, 52, 15, U3vStreamPacketKind::Payload},
        {"leader of 16 bytes announcing 52", kU3vLeaderMagic, 52, 16, U3vStreamPacketKind::Leader},
        {"trailer of 8 bytes announcing 32", kU3vTrailerMagic, 32, 8, U3vStreamPacketKind::Payload},
        {"trailer of 27 bytes announcing 32", kU3vTrailerMagic, 32, 27, U3vStreamPacketKind::Payload},
        {"trailer of 28 bytes announcing 32", kU3vTrailerMagic, 32, 28, U3vStreamPacketKind::Trailer},
        {"three bytes", kU3vLeaderMagic, 0, 3, U3vStreamPacketKind::Payload},
        {"plain image data", 0x01020304, 0x0506, 4096, U3vStreamPacketKind::Payload},
    };
    for (const ClassifyCase& c : cases) {
        std::vector<uint8_t> p = Packet(c.magic, c.announced, c.length);
        // Uses the two-argument call, unlike the between-blocks test below, which passes true as a
        // third argument.
        EXPECT_EQ(U3vClassifyStreamPacket(p.data(), static_cast<uint32_t>(p.size())), c.kind) << c.name;
    }
}

// Between blocks only a leader can come: one that starts with the magic but fails the checks
// is a broken leader. Everything else is classified as inside a block.
TEST(StreamPacket, BetweenBlocksTheLeaderMagicAlwaysStartsABlock) {
    // With the flag set, a leader-magic transfer that fails the checks turns into BrokenLeader
    // instead of Payload, unless it is 3 bytes and cannot hold the magic; trailer-magic failures
    // still come back as Payload.
    const ClassifyCase cases[] = {
        {"leader", kU3vLeaderMagic, 52, 52, U3vStreamPacketKind::Leader},
        {"leader of 10 bytes", kU3vLeaderMagic, 52, 10, U3vStreamPacketKind::BrokenLeader},
        {"leader announcing 8 bytes", kU3vLeaderMagic, 8, 52, U3vStreamPacketKind::BrokenLeader},
        {"leader longer than it announces", kU3vLeaderMagic, 40, 52, U3vStreamPacketKind::BrokenLeader},
        {"the magic alone", kU3vLeaderMagic, 0, 4, U3vStreamPacketKind::BrokenLeader},
        {"three bytes", kU3vLeaderMagic, 0, 3, U3vStreamPacketKind::Payload},
        {"trailer", kU3vTrailerMagic, 32, 32, U3vStreamPacketKind::Trailer},
        {"broken trailer", kU3vTrailerMagic, 8, 32, U3vStreamPacketKind::Payload},
        {"data without a leader", 0x01020304, 0x0506, 4096, U3vStreamPacketKind::Payload},
    };
    for (const ClassifyCase& c : cases) {
        std::vector<uint8_t> p = Packet(c.magic, c.announced, c.length);
        EXPECT_EQ(U3vClassifyStreamPacket(p.data(), static_cast<uint32_t>(p.size()), true), c.kind) << c.name;
    }
}

// The length field is the count handed to U3vReadLeaderImage, lines is the count handed to
// U3vImageBytes, and bytes is the expected result.
TEST(StreamPacket, ImageBytesOfALeader) {
    struct Case {
        const char* name;
        uint32_t length;
        uint16_t type;
        uint32_t format, width, height;
        uint16_t padding;
        uint32_t lines;  // the lines asked for
        // Worked rows: 320 by 240 Mono8 gives 76800 bytes, and 100 lines give 32000; RGB8 gives 10
        // by 3 bytes per line plus 2 padding, so 32 times 3 is 96; Mono12p gives 15 pixels at 12
        // bits, so 180 bits rounds up to 23 bytes.
        uint64_t bytes;
    } cases[] = {
        {"Mono8", 52, 0x0001, 0x01080001, 320, 240, 0, 240, 76800},
        {"Mono8, the first 100 lines", 52, 0x0001, 0x01080001, 320, 240, 0, 100, 32000},
        {"RGB8 with padding", 52, 0x0001, 0x02180014, 10, 3, 2, 3, 96},
        {"Mono12p, packed across lines", 52, 0x0001, 0x010C0047, 5, 3, 0, 3, 23},
        {"Mono10 in 16 bits", 52, 0x0001, 0x01100003, 4, 4, 0, 4, 32},
        {"image followed by chunk data", 52, 0x4001, 0x01080001, 8, 2, 0, 2, 16},
        {"no image", 52, 0x0001, 0, 0, 0, 0, 0, 0},
        {"image fields up to the padding", 50, 0x0001, 0x01080001, 8, 2, 1, 2, 18},
        {"leader without the image fields", 49, 0x0001, 0x01080001, 8, 2, 0, 2, 0},
        {"chunk data declares no image", 52, 0x4000, 0x01080001, 8, 2, 0, 2, 0},
        {"unknown payload type", 52, 0x8123, 0x01080001, 8, 2, 0, 2, 0},
        {"beyond 64 bits", 52, 0x0001, 0x01FF0000, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFFFFFF, UINT64_MAX},
    };
    for (const Case& c : cases) {
        // The buffer is always 52 bytes, so shorter rows only shrink the length passed in, and the
        // bytes past that length still hold the fields.
        std::vector<uint8_t> p = Packet(kU3vLeaderMagic, 52, 52);
        // Fields sit at these offsets: payload type at 18, pixel format at 28, width at 32, height
        // at 36 and padding at 48.
        memcpy(p.data() + 18, &c.type, 2);
        memcpy(p.data() + 28, &c.format, 4);
        memcpy(p.data() + 32, &c.width, 4);
        memcpy(p.data() + 36, &c.height, 4);
        memcpy(p.data() + 48, &c.padding, 2);
        const U3vLeaderImage image = U3vReadLeaderImage(p.data(), c.length);
        EXPECT_EQ(U3vImageBytes(image, c.lines), c.bytes) << c.name;
        // The height is checked only when the reader reports an image, because absent images make
        // no claim about sizeY.
        if (image.present) EXPECT_EQ(image.sizeY, c.height) << c.name;
    }
}

TEST(StreamPacket, ReadsTrailerFields) {
    // Trailer offsets used here: block id at 8, status at 16, valid payload size at 20 and SizeY
    // at 28.
    uint8_t t[32] = {};
    const uint32_t magic = kU3vTrailerMagic;
    const uint64_t blockId = 0x1122334455667788ull;
    const uint16_t status = 0xA101;
    const uint64_t valid = 2304000;
    const uint32_t sizeY = 480;
    memcpy(t, &magic, 4);
    memcpy(t + 8, &blockId, 8);
    memcpy(t + 16, &status, 2);
    memcpy(t + 20, &valid, 8);
    memcpy(t + 28, &sizeY, 4);
    // SizeY only from a trailer whose transfer and own size field both reach it.
    const struct {
        uint32_t length;
        uint16_t announced;
        bool hasSizeY;
    } cases[] = {{32, 32, true}, {32, 28, false}, {28, 32, false}, {36, 36, true}};
    for (const auto& c : cases) {
        // Only the announced size at bytes 6 and 7 changes between rows, so the earlier fields are
        // expected unchanged in every row.
        memcpy(t + 6, &c.announced, 2);
        const U3vTrailerFields f = U3vReadTrailer(t, c.length);
        EXPECT_EQ(f.blockId, blockId);
        EXPECT_EQ(f.status, status);
        EXPECT_EQ(f.validPayloadSize, valid);
        EXPECT_EQ(f.hasSizeY, c.hasSizeY) << c.length << " " << c.announced;
        // When SizeY is not reachable, the reader must leave it as 0 rather than copy the bytes at
        // offset 28.
        EXPECT_EQ(f.sizeY, c.hasSizeY ? sizeY : 0u);
    }
}

}  // namespace
