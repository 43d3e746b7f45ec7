// Vector kernels for the inner pixels of one row, one set per instruction set. Each converts
// whole vector blocks from column `first`, the final block overlapping the one before it, and
// returns the column where it stopped (a few columns from the end, or `first` when the row is
// narrower than a block); the caller converts the rest by the scalar rules.
#pragma once

#include "BayerLayout.h"
#include "BayerSimd.h"

#include <cstdint>

namespace Orvu {

// Bilinear: one output row with its two neighbour rows; `first` is even and at least 2, and the
// kernel stops at most two columns from the end.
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

// Adaptive, pass 1: the green plane of one row from source rows y-2 .. y+2, one green byte per
// pixel. Both adaptive kernels start at an even `first` of at least 2 and stop at most three
// columns from the end.
struct BayerAdaptiveGreenRow {
    const uint8_t* raw[5];
    uint8_t* green; // green row, pixel 0
    uint32_t first;
    uint32_t width;
    bool greenFirst;
};

// Adaptive, pass 2: red and blue of one row from source rows y-1 .. y+1 and their green rows;
// writes whole destination pixels (green copied from the green row).
struct BayerAdaptiveColourRow {
    const uint8_t* raw[3];
    const uint8_t* green[3];
    uint8_t* dst; // destination row, pixel 0
    uint32_t first;
    uint32_t width;
    BayerRowKind kind;
    BayerOutput output;
};

struct BayerRowKernels {
    uint32_t (*bilinear8)(const BayerBilinearRow<uint8_t>& row);
    uint32_t (*bilinear16)(const BayerBilinearRow<uint16_t>& row);
    uint32_t (*adaptiveGreen)(const BayerAdaptiveGreenRow& row);
    uint32_t (*adaptiveColour)(const BayerAdaptiveColourRow& row);
};

// One file per instruction set defines its table.
extern const BayerRowKernels c_sBayerRowKernelsSse2;
extern const BayerRowKernels c_sBayerRowKernelsSse41;
extern const BayerRowKernels c_sBayerRowKernelsAvx2;
extern const BayerRowKernels c_sBayerRowKernelsAvx512;

// The kernels of a vector set; null for Scalar.
const BayerRowKernels* bayerRowKernels(BayerSimd simd);

} // namespace Orvu
