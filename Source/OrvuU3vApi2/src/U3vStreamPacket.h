// Framing of the stream endpoint: every bulk transfer is a leader, a trailer or payload.
#pragma once

#include <cstdint>

constexpr uint32_t kU3vLeaderMagic = 0x4C563355;   // "U3VL"
constexpr uint32_t kU3vTrailerMagic = 0x54563355;  // "U3VT"
// Bytes a leader must hold for its block id, and a trailer for its valid payload size.
constexpr uint32_t kU3vLeaderMinimum = 16;
constexpr uint32_t kU3vTrailerMinimum = 28;

enum class U3vStreamPacketKind { Leader, Trailer, Payload };

// A transfer is a leader (trailer) when it starts with the magic, its own header announces a
// size (the u16 at offset 6) large enough for the fields we read, and the transfer is no
// longer than that size. Image data that merely begins with a magic is therefore payload.
U3vStreamPacketKind U3vClassifyStreamPacket(const uint8_t* data, uint32_t length);

struct U3vTrailerFields {
    uint64_t blockId;
    uint16_t status;
    uint64_t validPayloadSize;
};
// Fields of a transfer classified as a trailer.
U3vTrailerFields U3vReadTrailer(const uint8_t* data);
// Block id of a transfer classified as a leader.
uint64_t U3vReadLeaderBlockId(const uint8_t* data);
