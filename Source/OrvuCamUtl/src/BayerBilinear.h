// Bilinear demosaicing: every missing colour is the rounded-down mean of the nearest samples
// of that colour inside the frame.
#pragma once

#include "BayerLayout.h"
#include "BayerSimd.h"

#include <cstdint>

namespace Orvu {

struct BayerPixel {
    uint8_t b, g, r;
};

// One pixel by the neighbour rules, bounds-checked, valid anywhere in a usable frame.
BayerPixel bayerBilinearPixel(const BayerFrame<uint8_t>& frame, BayerOrder order, uint32_t x, uint32_t y);
BayerPixel bayerBilinearPixel(const BayerFrame<uint16_t>& frame, BayerOrder order, uint32_t x, uint32_t y,
                              unsigned shift);

// Whole frames. They write nothing and return false when the frame is too small to demosaic.
// 16-bit samples are reduced to 8 bits as (mean >> shift) mod 256.
bool bayerBilinear(uint8_t* dst, const BayerFrame<uint8_t>& frame, BayerOrder order, BayerOutput output,
                   BayerSimd simd);
bool bayerBilinear(uint8_t* dst, const BayerFrame<uint16_t>& frame, BayerOrder order, BayerOutput output,
                   unsigned shift, BayerSimd simd);

inline void bayerStorePixel(uint8_t* p, BayerPixel px, BayerOutput output)
{
    p[0] = px.b;
    p[1] = px.g;
    p[2] = px.r;
    if (output == BayerOutput::BGRA)
        p[3] = 255;
}

} // namespace Orvu
