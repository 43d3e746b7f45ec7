// Byte layouts of everything the simulated camera puts on the wire: the device-info
// descriptor, GenCP commands and acknowledges, stream leader and trailer, event
// packets. All little-endian, packed, checked by static_assert.
#pragma once

#include <cstddef>
#include <cstdint>

namespace camsim {

constexpr uint32_t kControlPrefix = 0x43563355;  // "U3VC"
constexpr uint32_t kLeaderMagic = 0x4C563355;    // "U3VL"
constexpr uint32_t kTrailerMagic = 0x54563355;   // "U3VT"
constexpr uint32_t kEventPrefix = 0x45563355;    // "U3VE"

constexpr uint16_t kFlagRequestAck = 0x4000;
constexpr uint16_t kReadMemCmd = 0x0800;
constexpr uint16_t kReadMemAck = 0x0801;
constexpr uint16_t kWriteMemCmd = 0x0802;
constexpr uint16_t kWriteMemAck = 0x0803;
constexpr uint16_t kPendingAck = 0x0805;
constexpr uint16_t kEventCmd = 0x0C00;

constexpr uint32_t kMaxCommandLength = 1024;
constexpr uint32_t kMaxAckLength = 1024;
constexpr size_t kBulkPacketSize = 1024;  // SuperSpeed bulk

#pragma pack(push, 1)

struct DeviceInfoDescriptor {
    uint8_t bLength;             // 20
    uint8_t bDescriptorType;     // 0x24, class-specific interface
    uint8_t bDescriptorSubtype;  // 0x01, device info
    uint32_t genCpVersion;
    uint32_t u3vVersion;
    uint8_t iDeviceGuid;
    uint8_t iVendorName;
    uint8_t iModelName;
    uint8_t iFamilyName;
    uint8_t iDeviceVersion;
    uint8_t iManufacturerInfo;
    uint8_t iSerialNumber;
    uint8_t iUserDefinedName;
    uint8_t bmSpeedSupport;
};
static_assert(sizeof(DeviceInfoDescriptor) == 20, "device info descriptor");
static_assert(offsetof(DeviceInfoDescriptor, genCpVersion) == 3, "");
static_assert(offsetof(DeviceInfoDescriptor, u3vVersion) == 7, "");
static_assert(offsetof(DeviceInfoDescriptor, iDeviceGuid) == 11, "");
static_assert(offsetof(DeviceInfoDescriptor, bmSpeedSupport) == 19, "");

struct GenCpHeader {
    uint32_t prefix;
    uint16_t flagsOrStatus;  // flags in a command, status in an acknowledge
    uint16_t commandId;
    uint16_t scdLength;
    uint16_t requestId;
};
static_assert(sizeof(GenCpHeader) == 12, "GenCP header");
static_assert(offsetof(GenCpHeader, commandId) == 6, "");
static_assert(offsetof(GenCpHeader, requestId) == 10, "");

struct ReadMemCommand {
    GenCpHeader header;
    uint64_t address;
    uint16_t reserved;
    uint16_t length;
};
static_assert(sizeof(ReadMemCommand) == 24, "READMEM command");
static_assert(offsetof(ReadMemCommand, length) == 22, "");

struct WriteMemCommandHead {  // followed by the data
    GenCpHeader header;
    uint64_t address;
};
static_assert(sizeof(WriteMemCommandHead) == 20, "WRITEMEM command head");

struct WriteMemAck {
    GenCpHeader header;
    uint16_t reserved;
    uint16_t lengthWritten;
};
static_assert(sizeof(WriteMemAck) == 16, "WRITEMEM acknowledge");

struct PendingAck {
    GenCpHeader header;
    uint16_t reserved;
    uint16_t timeoutMs;
};
static_assert(sizeof(PendingAck) == 16, "PENDING_ACK");

struct StreamLeader {
    uint32_t magic;
    uint16_t reserved0;
    uint16_t leaderSize;
    uint64_t blockId;
    uint16_t reserved1;
    uint16_t payloadType;  // 0x0001 image
    uint64_t timestampNs;
    uint32_t pixelFormat;
    uint32_t sizeX;
    uint32_t sizeY;
    uint32_t offsetX;
    uint32_t offsetY;
    uint16_t paddingX;
    uint16_t reserved2;
};
static_assert(sizeof(StreamLeader) == 52, "stream leader");
static_assert(offsetof(StreamLeader, blockId) == 8, "");
static_assert(offsetof(StreamLeader, payloadType) == 18, "");
static_assert(offsetof(StreamLeader, timestampNs) == 20, "");
static_assert(offsetof(StreamLeader, pixelFormat) == 28, "");
static_assert(offsetof(StreamLeader, paddingX) == 48, "");

struct StreamTrailer {
    uint32_t magic;
    uint16_t reserved0;
    uint16_t trailerSize;
    uint64_t blockId;
    uint16_t status;
    uint16_t reserved1;
    uint64_t validPayloadSize;
    uint32_t sizeY;
};
static_assert(sizeof(StreamTrailer) == 32, "stream trailer");
static_assert(offsetof(StreamTrailer, status) == 16, "");
static_assert(offsetof(StreamTrailer, validPayloadSize) == 20, "");
static_assert(offsetof(StreamTrailer, sizeY) == 28, "");

struct EventPacketHead {  // followed by the event data
    GenCpHeader header;
    uint16_t eventSize;   // this event's bytes from here on (12 + data)
    uint16_t eventId;
    uint64_t timestampNs;
};
static_assert(sizeof(EventPacketHead) == 24, "event packet head");
static_assert(offsetof(EventPacketHead, eventId) == 14, "");
static_assert(offsetof(EventPacketHead, timestampNs) == 16, "");

#pragma pack(pop)

constexpr uint16_t kPayloadTypeImage = 0x0001;
constexpr uint16_t kPayloadTypeChunk = 0x4000;
// What a chunk-data trailer carries where an image trailer has SizeY.
constexpr uint32_t kChunkLayoutId = 0x1000;
// Trailer status when the host's transfer sizes could not hold the whole payload.
constexpr uint16_t kStreamStatusDataOverrun = 0xA101;

}  // namespace camsim
