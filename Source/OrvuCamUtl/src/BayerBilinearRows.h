// Vector kernels for the inner pixels of one inner row of bilinear demosaicing.
#pragma once

#include "BayerLayout.h"

#include <cstdint>

namespace Orvu {

// One output row with its two neighbour rows. The kernel starts at column `first` (even,
// at least 2) and converts whole vector blocks left of the last column, the final block
// overlapping the one before it; it returns the column where it stopped (at most two columns
// from the end, or `first` when the row is narrower than a block) and the caller converts the rest.
template <typename Sample>
struct BayerBilinearRow {
    const Sample* up;
    const Sample* cur;
    const Sample* down;
    uint8_t* dst; // destination row, pixel 0
    uint32_t first;
    uint32_t width;
    BayerRowKind kind;
    BayerOutput output;
    uint8_t shift; // N-bit sources only
};

uint32_t bayerBilinearRowSse2(const BayerBilinearRow<uint8_t>& row);
uint32_t bayerBilinearRowSse2(const BayerBilinearRow<uint16_t>& row);
uint32_t bayerBilinearRowSse41(const BayerBilinearRow<uint8_t>& row);
uint32_t bayerBilinearRowSse41(const BayerBilinearRow<uint16_t>& row);
uint32_t bayerBilinearRowAvx2(const BayerBilinearRow<uint8_t>& row);
uint32_t bayerBilinearRowAvx2(const BayerBilinearRow<uint16_t>& row);
uint32_t bayerBilinearRowAvx512(const BayerBilinearRow<uint8_t>& row);
uint32_t bayerBilinearRowAvx512(const BayerBilinearRow<uint16_t>& row);

} // namespace Orvu
