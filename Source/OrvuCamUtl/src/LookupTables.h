// Process-wide lookup tables of the Mono-to-BGRA and YUV converters. They are zero until
// BuildLookupTables() has run. They are filled once, under a lock, and then published with
// release/acquire ordering; later calls find them ready and leave them as they are, so a
// converter reading them on another thread never races with a write.
#ifndef ORVU_LOOKUP_TABLES_H
#define ORVU_LOOKUP_TABLES_H

#include <stdint.h>

namespace Orvu {

extern uint32_t auiMono2BGRA[256];          // grey, grey, grey, 255 in memory
extern uint32_t auiYUVC_UV[256 * 256];      // [U][V]: green row index k, 121..390
extern uint8_t aucYV2R[256 * 256];          // [V][Y]: red
extern uint32_t auiYV2R[256 * 256];         // [V][Y]: 0xFF000000 + red << 16
extern uint8_t aucYU2B[256 * 256];          // [U][Y]: blue
extern uint8_t aucYUV2G[512 * 256];         // [k][Y]: green
extern uint32_t auiYUV2G[512 * 256];        // [k][Y]: green << 8

void BuildLookupTables();
bool LookupTablesReady();

}  // namespace Orvu

#endif
