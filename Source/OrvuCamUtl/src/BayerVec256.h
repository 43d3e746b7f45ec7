// 256-bit integer vector operations (AVX2) for the demosaicing kernels. Included only by the
// AVX2 kernel files, after their target pragma; everything here has internal linkage so no
// copy compiled for AVX2 can be picked for a processor without it.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "BayerBgrGather.h"

namespace Orvu {
namespace {

struct Vec256 {
    using V = __m256i;
    using Mask = __m256i; // all-ones or all-zero lanes
    using Count = __m128i;
    static constexpr uint32_t kBytes = 32;

    static V load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    static void store(void* p, V v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
    static Count count(unsigned n) { return _mm_cvtsi32_si128(static_cast<int>(n)); }
    static V zero() { return _mm256_setzero_si256(); }
    static V splat16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static V splat32(int v) { return _mm256_set1_epi32(v); }

    static V bitAnd(V a, V b) { return _mm256_and_si256(a, b); }
    static V bitOr(V a, V b) { return _mm256_or_si256(a, b); }
    static V select(Mask mask, V a, V b) { return _mm256_blendv_epi8(b, a, mask); }

    static V add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    template <int n> static V shr16(V a) { return _mm256_srli_epi16(a, n); }
    template <int n> static V shl16(V a) { return _mm256_slli_epi16(a, n); }
    template <int n> static V sar16(V a) { return _mm256_srai_epi16(a, n); }
    static V min16(V a, V b) { return _mm256_min_epi16(a, b); }
    static V max16(V a, V b) { return _mm256_max_epi16(a, b); }
    static V abs16(V a) { return _mm256_abs_epi16(a); }
    static Mask lt16(V a, V b) { return _mm256_cmpgt_epi16(b, a); }

    static V add32(V a, V b) { return _mm256_add_epi32(a, b); }
    template <int n> static V shr32(V a) { return _mm256_srli_epi32(a, n); }
    template <int n> static V shl32(V a) { return _mm256_slli_epi32(a, n); }
    static V shr32(V a, Count n) { return _mm256_srl_epi32(a, n); }

    // As Vec128::pack32; the in-lane pack is put back into order with one permute.
    static V pack32(V a, V b) { return _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8); }

    // 32 pixels from three byte planes in pixel order: 128 bytes B, G, R, 255.
    static void storeBGRA(uint8_t* p, V b, V g, V r)
    {
        const V a = _mm256_set1_epi8(-1);
        const V bg0 = _mm256_unpacklo_epi8(b, g), bg1 = _mm256_unpackhi_epi8(b, g);
        const V ra0 = _mm256_unpacklo_epi8(r, a), ra1 = _mm256_unpackhi_epi8(r, a);
        const V q0 = _mm256_unpacklo_epi16(bg0, ra0), q1 = _mm256_unpackhi_epi16(bg0, ra0);
        const V q2 = _mm256_unpacklo_epi16(bg1, ra1), q3 = _mm256_unpackhi_epi16(bg1, ra1);
        store(p, _mm256_permute2x128_si256(q0, q1, 0x20));
        store(p + 32, _mm256_permute2x128_si256(q2, q3, 0x20));
        store(p + 64, _mm256_permute2x128_si256(q0, q1, 0x31));
        store(p + 96, _mm256_permute2x128_si256(q2, q3, 0x31));
    }

    // 32 pixels from three byte planes: 96 bytes B, G, R.
    static void storeBGR(uint8_t* p, V b, V g, V r)
    {
        const V o0 = gather(0, b, g, r), o1 = gather(1, b, g, r), o2 = gather(2, b, g, r);
        store(p, _mm256_permute2x128_si256(o0, o1, 0x20));
        store(p + 32, _mm256_permute2x128_si256(o2, o0, 0x30));
        store(p + 64, _mm256_permute2x128_si256(o1, o2, 0x31));
    }

private:
    static V gather(int block, V b, V g, V r)
    {
        const V mb = load(kBgrGather.mask[block][0]);
        const V mg = load(kBgrGather.mask[block][1]);
        const V mr = load(kBgrGather.mask[block][2]);
        return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(b, mb), _mm256_shuffle_epi8(g, mg)),
                               _mm256_shuffle_epi8(r, mr));
    }
};

} // namespace
} // namespace Orvu
