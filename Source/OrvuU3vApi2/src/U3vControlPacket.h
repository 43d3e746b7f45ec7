// Wire format of the control channel: READMEM and WRITEMEM commands and their acknowledges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t kU3vControlPrefix = 0x43563355;  // "U3VC"
constexpr uint16_t kU3vFlagRequestAck = 0x4000;
constexpr uint16_t kU3vCmdReadMem = 0x0800;
constexpr uint16_t kU3vCmdWriteMem = 0x0802;
constexpr uint16_t kU3vCmdPendingAck = 0x0805;
constexpr size_t kU3vAckHeaderSize = 12;
constexpr size_t kU3vReadMemCommandSize = 24;
constexpr size_t kU3vWriteMemHeaderSize = 20;

#pragma pack(push, 1)
struct U3vCommandHeader {
    uint32_t prefix;
    uint16_t flags;
    uint16_t commandId;
    uint16_t scdLength;
    uint16_t requestId;
    uint64_t address;
};
#pragma pack(pop)
static_assert(sizeof(U3vCommandHeader) == 20, "command header layout");

// Next request id after `current`: 0, 1, ..., 65535, then 1 again.
inline uint16_t U3vNextRequestId(uint32_t current) { return current < 65535 ? static_cast<uint16_t>(current + 1) : 1; }

// The bytes of one command. A WRITEMEM carries `words` 32-bit words from `data` as given
// (zeros when data is NULL); a READMEM asks for 4 x words bytes.
std::vector<uint8_t> U3vBuildControlCommand(uint16_t commandId, uint16_t requestId, bool requestAck,
                                            uint64_t address, uint16_t words, const void* data);

// Little-endian field readers for received packets.
inline uint16_t U3vLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t U3vLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t U3vLe64(const uint8_t* p) {
    return static_cast<uint64_t>(U3vLe32(p)) | static_cast<uint64_t>(U3vLe32(p + 4)) << 32;
}
