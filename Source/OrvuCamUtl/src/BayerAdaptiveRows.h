// Vector kernels for the interior pixels of one interior row of adaptive demosaicing.
#pragma once

#include "BayerLayout.h"

#include <cstdint>

namespace Orvu {

// Green plane of one row: source rows y-2 .. y+2 in, one green byte per pixel out.
struct BayerAdaptiveGreenRow {
    const uint8_t* raw[5];
    uint8_t* green; // green row, pixel 0
    uint32_t first; // even, at least 2
    uint32_t width;
    bool greenFirst;
};

// Red and blue of one row from source rows y-1 .. y+1 and their green rows; writes whole
// destination pixels (green copied from the green row).
struct BayerAdaptiveColourRow {
    const uint8_t* raw[3];
    const uint8_t* green[3];
    uint8_t* dst; // destination row, pixel 0
    uint32_t first; // even, at least 2
    uint32_t width;
    BayerRowKind kind;
    BayerOutput output;
};

// Both convert whole vector blocks from `first` left of column width - 2, the final block
// overlapping the one before it, and return the column where they stopped (at most three
// columns from the end, or `first` when the row is narrower than a block).
uint32_t bayerAdaptiveGreenRowSse2(const BayerAdaptiveGreenRow& row);
uint32_t bayerAdaptiveGreenRowSse41(const BayerAdaptiveGreenRow& row);
uint32_t bayerAdaptiveGreenRowAvx2(const BayerAdaptiveGreenRow& row);
uint32_t bayerAdaptiveGreenRowAvx512(const BayerAdaptiveGreenRow& row);
uint32_t bayerAdaptiveColourRowSse2(const BayerAdaptiveColourRow& row);
uint32_t bayerAdaptiveColourRowSse41(const BayerAdaptiveColourRow& row);
uint32_t bayerAdaptiveColourRowAvx2(const BayerAdaptiveColourRow& row);
uint32_t bayerAdaptiveColourRowAvx512(const BayerAdaptiveColourRow& row);

} // namespace Orvu
