// 128-bit integer vector operations (SSE2) for the demosaicing kernels. Included only by the
// SSE2 kernel files, after their target pragma; everything here has internal linkage so no
// copy compiled for one instruction set can stand in for another.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace Orvu {
namespace {

struct Vec128 {
    using V = __m128i;
    using Mask = __m128i; // all-ones or all-zero lanes
    using Count = __m128i;
    static constexpr uint32_t kBytes = 16;

    static V load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void store(void* p, V v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    static Count count(unsigned n) { return _mm_cvtsi32_si128(static_cast<int>(n)); }
    static V zero() { return _mm_setzero_si128(); }
    static V splat16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static V splat32(int v) { return _mm_set1_epi32(v); }

    static V bitAnd(V a, V b) { return _mm_and_si128(a, b); }
    static V bitOr(V a, V b) { return _mm_or_si128(a, b); }
    // mask ? a : b, lane by lane
    static V select(Mask mask, V a, V b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }

    static V add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    template <int n> static V shr16(V a) { return _mm_srli_epi16(a, n); }
    template <int n> static V shl16(V a) { return _mm_slli_epi16(a, n); }
    template <int n> static V sar16(V a) { return _mm_srai_epi16(a, n); }
    static V min16(V a, V b) { return _mm_min_epi16(a, b); }
    static V max16(V a, V b) { return _mm_max_epi16(a, b); }
    static V abs16(V a) { return _mm_max_epi16(a, _mm_sub_epi16(_mm_setzero_si128(), a)); }
    static Mask lt16(V a, V b) { return _mm_cmplt_epi16(a, b); }

    static V add32(V a, V b) { return _mm_add_epi32(a, b); }
    template <int n> static V shr32(V a) { return _mm_srli_epi32(a, n); }
    template <int n> static V shl32(V a) { return _mm_slli_epi32(a, n); }
    static V shr32(V a, Count n) { return _mm_srl_epi32(a, n); }

    // Two vectors of 32-bit lanes that hold 16-bit values become one vector of 16-bit lanes,
    // a's lanes first. Sign-extending first keeps the signed pack from saturating.
    static V pack32(V a, V b)
    {
        a = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
        b = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
        return _mm_packs_epi32(a, b);
    }

    // 16 pixels from three byte planes in pixel order: 64 bytes B, G, R, 255.
    static void storeBGRA(uint8_t* p, V b, V g, V r)
    {
        const V a = _mm_set1_epi8(-1);
        const V bg0 = _mm_unpacklo_epi8(b, g), bg1 = _mm_unpackhi_epi8(b, g);
        const V ra0 = _mm_unpacklo_epi8(r, a), ra1 = _mm_unpackhi_epi8(r, a);
        store(p, _mm_unpacklo_epi16(bg0, ra0));
        store(p + 16, _mm_unpackhi_epi16(bg0, ra0));
        store(p + 32, _mm_unpacklo_epi16(bg1, ra1));
        store(p + 48, _mm_unpackhi_epi16(bg1, ra1));
    }

    // 16 pixels from three byte planes: 48 bytes B, G, R. Without a byte shuffle the four
    // B, G, R, 0 words of each quarter are squeezed to 12 bytes with shifts.
    static void storeBGR(uint8_t* p, V b, V g, V r)
    {
        const V z = _mm_setzero_si128();
        const V bg0 = _mm_unpacklo_epi8(b, g), bg1 = _mm_unpackhi_epi8(b, g);
        const V r0 = _mm_unpacklo_epi8(r, z), r1 = _mm_unpackhi_epi8(r, z);
        const V c0 = squeeze(_mm_unpacklo_epi16(bg0, r0));
        const V c1 = squeeze(_mm_unpackhi_epi16(bg0, r0));
        const V c2 = squeeze(_mm_unpacklo_epi16(bg1, r1));
        const V c3 = squeeze(_mm_unpackhi_epi16(bg1, r1));
        store(p, _mm_or_si128(c0, _mm_slli_si128(c1, 12)));
        store(p + 16, _mm_or_si128(_mm_srli_si128(c1, 4), _mm_slli_si128(c2, 8)));
        store(p + 32, _mm_or_si128(_mm_srli_si128(c2, 8), _mm_slli_si128(c3, 4)));
    }

private:
    // Four 32-bit pixels B, G, R, 0 to 12 bytes at the bottom of the vector, zeros above.
    static V squeeze(V q)
    {
        const V low3 = _mm_set1_epi64x(0x0000000000FFFFFFll);
        const V next3 = _mm_set1_epi64x(0x0000FFFFFF000000ll);
        const V six = _mm_or_si128(_mm_and_si128(q, low3), _mm_and_si128(_mm_srli_epi64(q, 8), next3));
        return _mm_or_si128(_mm_move_epi64(six), _mm_slli_si128(_mm_srli_si128(six, 8), 6));
    }
};

} // namespace
} // namespace Orvu
