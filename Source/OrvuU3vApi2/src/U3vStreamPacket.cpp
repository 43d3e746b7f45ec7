/*
 * Decides the kind of each stream transfer from its magic and the size its own header announces,
 * and reads the leader and trailer fields; U3vImageBytes sizes the image a leader declares.
 */
#include "U3vStreamPacket.h"

#include "U3vControlPacket.h"

U3vStreamPacketKind U3vClassifyStreamPacket(const uint8_t* data, uint32_t length, bool betweenBlocks) {
    // Transfers too short for the magic or the size field read as 0, so they classify as payload.
    const uint32_t magic = length >= 4 ? U3vLe32(data) : 0;
    const uint32_t announced = length >= 8 ? U3vLe16(data + 6) : 0;
    // Example: a 52-byte transfer announcing 52 is framed, but a 1024-byte transfer starting with
    // the leader magic and announcing 52 is not.
    auto framed = [&](uint32_t minimum) { return length >= minimum && announced >= minimum && length <= announced; };
    if (magic == kU3vLeaderMagic) {
        if (framed(kU3vLeaderMinimum)) return U3vStreamPacketKind::Leader;
        if (betweenBlocks) return U3vStreamPacketKind::BrokenLeader;
    }
    if (magic == kU3vTrailerMagic && framed(kU3vTrailerMinimum)) return U3vStreamPacketKind::Trailer;
    return U3vStreamPacketKind::Payload;
}

U3vTrailerFields U3vReadTrailer(const uint8_t* data, uint32_t length) {
    // Both the transfer and its announced size must reach 32 bytes before SizeY is read.
    const bool hasSizeY = length >= kU3vTrailerSizeYMinimum && U3vLe16(data + 6) >= kU3vTrailerSizeYMinimum;
    return U3vTrailerFields{U3vLe64(data + 8), U3vLe16(data + 16), U3vLe64(data + 20), hasSizeY,
                            hasSizeY ? U3vLe32(data + 28) : 0};
}

uint64_t U3vReadLeaderBlockId(const uint8_t* data) { return U3vLe64(data + 8); }

U3vLeaderImage U3vReadLeaderImage(const uint8_t* data, uint32_t length) {
    if (length < kU3vLeaderImageMinimum || !U3vPayloadTypeHasImage(U3vLe16(data + 18))) return U3vLeaderImage{};
    return U3vLeaderImage{true, U3vLe32(data + 28), U3vLe32(data + 32), U3vLe32(data + 36), U3vLe16(data + 48)};
}

uint64_t U3vImageBytes(const U3vLeaderImage& image, uint32_t lines) {
    if (!image.present) return 0;
    const uint64_t bitsPerPixel = (image.pixelFormat >> 16) & 0xFF;
    // Packed formats run on across lines, so the bits are counted for the whole image.
    const uint64_t lineBits = uint64_t(image.sizeX) * bitsPerPixel;
    // Saturates instead of wrapping, so an absurd leader can never seem satisfied.
    if (lines != 0 && lineBits > UINT64_MAX / lines) return UINT64_MAX;
    const uint64_t bits = lineBits * lines;
    // Bits round up to whole bytes: 10 pixels of 10 bits over 3 lines is 300 bits, which gives 38
    // bytes, plus paddingX bytes per line.
    return bits / 8 + (bits % 8 != 0) + uint64_t(image.paddingX) * lines;
}
