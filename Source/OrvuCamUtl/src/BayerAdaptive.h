// Adaptive colour plane interpolation for 8-bit mosaics: green is interpolated along the
// direction of least change, then red and blue from colour differences against that green.
#pragma once

#include "BayerLayout.h"
#include "BayerSimd.h"

#include <cstdint>

namespace Orvu {

// Whole frames; nothing is written and false returned when the frame is too small.
// Scalar runs the two passes one after the other over the whole frame, keeping the green
// plane in the destination; the vector sets interleave the passes row by row over a three-row
// green ring.
bool bayerAdaptive(uint8_t* dst, const BayerFrame<uint8_t>& frame, BayerOrder order, BayerOutput output,
                   BayerSimd simd);

} // namespace Orvu
