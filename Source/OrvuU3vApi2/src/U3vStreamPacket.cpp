#include "U3vStreamPacket.h"

#include "U3vControlPacket.h"

U3vStreamPacketKind U3vClassifyStreamPacket(const uint8_t* data, uint32_t length) {
    if (length < 8) return U3vStreamPacketKind::Payload;
    const uint32_t magic = U3vLe32(data);
    const uint32_t announced = U3vLe16(data + 6);
    if (magic == kU3vLeaderMagic && length >= kU3vLeaderMinimum && announced >= kU3vLeaderMinimum &&
        length <= announced)
        return U3vStreamPacketKind::Leader;
    if (magic == kU3vTrailerMagic && length >= kU3vTrailerMinimum && announced >= kU3vTrailerMinimum &&
        length <= announced)
        return U3vStreamPacketKind::Trailer;
    return U3vStreamPacketKind::Payload;
}

U3vTrailerFields U3vReadTrailer(const uint8_t* data) {
    return U3vTrailerFields{U3vLe64(data + 8), U3vLe16(data + 16), U3vLe64(data + 20)};
}

uint64_t U3vReadLeaderBlockId(const uint8_t* data) { return U3vLe64(data + 8); }
