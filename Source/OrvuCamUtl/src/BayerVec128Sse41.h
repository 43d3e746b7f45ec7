// 128-bit vector operations with SSSE3 and SSE4.1 (byte shuffles, blends, absolute values,
// unsigned packs): the SSE2 set with those operations replaced. Included only by the SSE4.1
// kernel files, after their target pragma; internal linkage like the others.
#pragma once

#include <smmintrin.h>
#include <tmmintrin.h>

#include <cstdint>

#include "BayerBgrGather.h"
#include "BayerVec128.h"

namespace Orvu {
namespace {

struct Vec128Sse41 : Vec128 {
    static V select(Mask mask, V a, V b) { return _mm_blendv_epi8(b, a, mask); }
    static V abs16(V a) { return _mm_abs_epi16(a); }
    static V pack32(V a, V b) { return _mm_packus_epi32(a, b); }

    // 16 pixels from three byte planes: 48 bytes B, G, R, each 16-byte block gathered from
    // the three planes with byte shuffles.
    static void storeBGR(uint8_t* p, V b, V g, V r)
    {
        store(p, gather(0, b, g, r));
        store(p + 16, gather(1, b, g, r));
        store(p + 32, gather(2, b, g, r));
    }

private:
    static V gather(int block, V b, V g, V r)
    {
        const V mb = load(kBgrGather.mask[block][0]);
        const V mg = load(kBgrGather.mask[block][1]);
        const V mr = load(kBgrGather.mask[block][2]);
        return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, mb), _mm_shuffle_epi8(g, mg)), _mm_shuffle_epi8(r, mr));
    }
};

} // namespace
} // namespace Orvu
