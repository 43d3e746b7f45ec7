// Framing of the stream endpoint: every bulk transfer is a leader, a trailer or payload.
#pragma once

#include <cstdint>

constexpr uint32_t kU3vLeaderMagic = 0x4C563355;   // "U3VL"
constexpr uint32_t kU3vTrailerMagic = 0x54563355;  // "U3VT"
// Bytes a leader must hold for its block id, and a trailer for its valid payload size.
constexpr uint32_t kU3vLeaderMinimum = 16;
constexpr uint32_t kU3vTrailerMinimum = 28;
// Bytes a leader must hold for the image fields (format, size, offset, padding).
constexpr uint32_t kU3vLeaderImageMinimum = 50;

enum class U3vStreamPacketKind { Leader, BrokenLeader, Trailer, Payload };

// A transfer is a leader (trailer) when it starts with the magic, its own header announces a
// size (the u16 at offset 6) large enough for the fields we read, and the transfer is no
// longer than that size. Image data that merely begins with a magic is therefore payload.
// Between blocks, where nothing but a leader can come, a transfer that begins with the leader
// magic and fails those checks is a broken leader: its block is still the camera's next one.
U3vStreamPacketKind U3vClassifyStreamPacket(const uint8_t* data, uint32_t length, bool betweenBlocks = false);

// Payload types (leader offset 18) whose leader declares an image: the image, and the image
// followed by chunk data. Other types (chunk data alone, for one) have other fields there.
constexpr uint16_t kU3vPayloadTypeImage = 0x0001;
constexpr uint16_t kU3vPayloadTypeImageExtendedChunk = 0x4001;
inline bool U3vPayloadTypeHasImage(uint16_t type) {
    return type == kU3vPayloadTypeImage || type == kU3vPayloadTypeImageExtendedChunk;
}
// Bytes a trailer of an image block must hold for its SizeY (offset 28).
constexpr uint32_t kU3vTrailerSizeYMinimum = 32;

struct U3vTrailerFields {
    uint64_t blockId;
    uint16_t status;
    uint64_t validPayloadSize;
    bool hasSizeY;   // the trailer is long enough for SizeY (meaningful for image blocks only)
    uint32_t sizeY;  // the lines the camera sent
};
// Fields of a transfer of `length` bytes classified as a trailer.
U3vTrailerFields U3vReadTrailer(const uint8_t* data, uint32_t length);
// Block id of a transfer classified as a leader.
uint64_t U3vReadLeaderBlockId(const uint8_t* data);

// The image a leader declares; `present` only for a leader of an image payload type that is
// long enough for the image fields.
struct U3vLeaderImage {
    bool present;
    uint32_t pixelFormat;
    uint32_t sizeX;
    uint32_t sizeY;
    uint16_t paddingX;
};
U3vLeaderImage U3vReadLeaderImage(const uint8_t* data, uint32_t length);
// Payload bytes that `lines` lines of the image take at least: lines of size x pixels of the
// pixel format's bits (packed across lines), each line followed by padding x bytes; UINT64_MAX
// when that does not fit 64 bits, 0 without an image.
uint64_t U3vImageBytes(const U3vLeaderImage& image, uint32_t lines);
