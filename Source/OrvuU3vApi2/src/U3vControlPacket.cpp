/*
 * Serialises one READMEM or WRITEMEM command into a byte vector, writing each field little-endian
 * byte by byte so the host's byte order does not matter.
 */
#include "U3vControlPacket.h"

#include <cstring>

namespace {
void PutLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutLe64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace

std::vector<uint8_t> U3vBuildControlCommand(uint16_t commandId, uint16_t requestId, bool requestAck,
                                            uint64_t address, uint16_t words, const void* data) {
    const bool read = commandId == kU3vCmdReadMem;
    const size_t dataBytes = 4u * words;
    // Zero-filled: a READMEM is always 24 bytes, while a WRITEMEM of 3 words is 20 + 12 = 32
    // bytes.
    std::vector<uint8_t> bytes(read ? kU3vReadMemCommandSize : kU3vWriteMemHeaderSize + dataBytes, 0);
    uint8_t* p = bytes.data();
    PutLe32(p, kU3vControlPrefix);
    PutLe16(p + 4, requestAck ? kU3vFlagRequestAck : 0);
    PutLe16(p + 6, commandId);
    // Counts the bytes after the 8-byte header: 12 for a read, and 8 + data for a write, so 3
    // words give 20.
    PutLe16(p + 8, static_cast<uint16_t>(read ? 12 : 8 + dataBytes));
    PutLe16(p + 10, requestId);
    PutLe64(p + 12, address);
    if (read) {
        PutLe16(p + 22, static_cast<uint16_t>(dataBytes));
    } else if (data != nullptr && dataBytes != 0) {
        memcpy(p + 20, data, dataBytes);
    }
    return bytes;
}
