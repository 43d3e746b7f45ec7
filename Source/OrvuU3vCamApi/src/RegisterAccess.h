// Chunk sizes of register transfers, shared by the register functions and the
// description file fetch.
#pragma once

#include <cstdint>

struct _CAM_LIST;

// The transport receives every acknowledge into a 16384-byte buffer; a read chunk must
// fit into it together with the 12-byte acknowledge header.
constexpr uint32_t kTransportAckBufferBytes = 16384;
constexpr uint32_t kMaxReadChunkWords = (kTransportAckBufferBytes - 12) / 4;
constexpr uint32_t kMaxWriteChunkWords = (kTransportAckBufferBytes - 20) / 4;

// Words per read chunk for a maximum acknowledge transfer length.
uint32_t ReadChunkWords(uint32_t maxAckTransferLength);
// Words per write chunk for a maximum command transfer length.
uint32_t WriteChunkWords(uint32_t maxCmdTransferLength);
