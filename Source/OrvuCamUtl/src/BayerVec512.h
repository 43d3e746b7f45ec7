// 512-bit integer vector operations (AVX-512 BW) for the demosaicing kernels. Included only by
// the AVX-512 kernel files, after their target pragma; everything here has internal linkage so
// no copy compiled for AVX-512 can be picked for a processor without it.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "BayerBgrGather.h"

namespace Orvu {
namespace {

struct Vec512 {
    using V = __m512i;
    using Mask = __mmask32; // one bit per 16-bit lane
    using Count = __m128i;
    static constexpr uint32_t kBytes = 64;

    static V load(const void* p) { return _mm512_loadu_si512(p); }
    static void store(void* p, V v) { _mm512_storeu_si512(p, v); }
    static Count count(unsigned n) { return _mm_cvtsi32_si128(static_cast<int>(n)); }
    static V zero() { return _mm512_setzero_si512(); }
    static V splat16(int v) { return _mm512_set1_epi16(static_cast<short>(v)); }
    static V splat32(int v) { return _mm512_set1_epi32(v); }

    static V bitAnd(V a, V b) { return _mm512_and_si512(a, b); }
    static V bitOr(V a, V b) { return _mm512_or_si512(a, b); }
    static V select(Mask mask, V a, V b) { return _mm512_mask_blend_epi16(mask, b, a); }

    static V add16(V a, V b) { return _mm512_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm512_sub_epi16(a, b); }
    template <int n> static V shr16(V a) { return _mm512_srli_epi16(a, n); }
    template <int n> static V shl16(V a) { return _mm512_slli_epi16(a, n); }
    template <int n> static V sar16(V a) { return _mm512_srai_epi16(a, n); }
    static V min16(V a, V b) { return _mm512_min_epi16(a, b); }
    static V max16(V a, V b) { return _mm512_max_epi16(a, b); }
    static V abs16(V a) { return _mm512_abs_epi16(a); }
    static Mask lt16(V a, V b) { return _mm512_cmplt_epi16_mask(a, b); }

    static V add32(V a, V b) { return _mm512_add_epi32(a, b); }
    template <int n> static V shr32(V a) { return _mm512_srli_epi32(a, n); }
    template <int n> static V shl32(V a) { return _mm512_slli_epi32(a, n); }
    static V shr32(V a, Count n) { return _mm512_srl_epi32(a, n); }

    // As Vec128::pack32; the in-lane pack is put back into order with one permute.
    static V pack32(V a, V b)
    {
        return _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), _mm512_packus_epi32(a, b));
    }

    // 64 pixels from three byte planes in pixel order: 256 bytes B, G, R, 255. The in-lane
    // unpacks leave each lane's 16 pixels spread over four vectors; a 4 x 4 transpose of
    // 128-bit blocks puts them back in order.
    static void storeBGRA(uint8_t* p, V b, V g, V r)
    {
        const V a = _mm512_set1_epi8(-1);
        const V bg0 = _mm512_unpacklo_epi8(b, g), bg1 = _mm512_unpackhi_epi8(b, g);
        const V ra0 = _mm512_unpacklo_epi8(r, a), ra1 = _mm512_unpackhi_epi8(r, a);
        const V q0 = _mm512_unpacklo_epi16(bg0, ra0), q1 = _mm512_unpackhi_epi16(bg0, ra0);
        const V q2 = _mm512_unpacklo_epi16(bg1, ra1), q3 = _mm512_unpackhi_epi16(bg1, ra1);
        const V t0 = _mm512_shuffle_i64x2(q0, q1, 0x44), t1 = _mm512_shuffle_i64x2(q2, q3, 0x44);
        const V t2 = _mm512_shuffle_i64x2(q0, q1, 0xEE), t3 = _mm512_shuffle_i64x2(q2, q3, 0xEE);
        store(p, _mm512_shuffle_i64x2(t0, t1, 0x88));
        store(p + 64, _mm512_shuffle_i64x2(t0, t1, 0xDD));
        store(p + 128, _mm512_shuffle_i64x2(t2, t3, 0x88));
        store(p + 192, _mm512_shuffle_i64x2(t2, t3, 0xDD));
    }

    // 64 pixels from three byte planes: 192 bytes B, G, R. Each lane gathers its 48 bytes as
    // three 16-byte blocks; two-source permutes lay the twelve blocks out in order.
    static void storeBGR(uint8_t* p, V b, V g, V r)
    {
        const V o0 = gather(0, b, g, r), o1 = gather(1, b, g, r), o2 = gather(2, b, g, r);
        // block k of lane l is qwords 2l, 2l + 1 of o_k; indices 8..15 take the second source
        const V t0 = _mm512_permutex2var_epi64(o0, _mm512_setr_epi64(0, 1, 8, 9, 0, 0, 2, 3), o1);
        const V t1 = _mm512_permutex2var_epi64(o0, _mm512_setr_epi64(10, 11, 0, 0, 4, 5, 12, 13), o1);
        const V t2 = _mm512_permutex2var_epi64(o0, _mm512_setr_epi64(0, 0, 6, 7, 14, 15, 0, 0), o1);
        store(p, _mm512_permutex2var_epi64(t0, _mm512_setr_epi64(0, 1, 2, 3, 8, 9, 6, 7), o2));
        store(p + 64, _mm512_permutex2var_epi64(t1, _mm512_setr_epi64(0, 1, 10, 11, 4, 5, 6, 7), o2));
        store(p + 128, _mm512_permutex2var_epi64(t2, _mm512_setr_epi64(12, 13, 2, 3, 4, 5, 14, 15), o2));
    }

private:
    static V gather(int block, V b, V g, V r)
    {
        const V mb = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kBgrGather.mask[block][0])));
        const V mg = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kBgrGather.mask[block][1])));
        const V mr = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kBgrGather.mask[block][2])));
        return _mm512_or_si512(_mm512_or_si512(_mm512_shuffle_epi8(b, mb), _mm512_shuffle_epi8(g, mg)),
                               _mm512_shuffle_epi8(r, mr));
    }
};

} // namespace
} // namespace Orvu
