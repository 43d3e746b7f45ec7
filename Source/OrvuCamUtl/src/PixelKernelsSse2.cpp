// SSE2 kernels, the baseline of every x86-64 processor: the same bytes as the reference
// kernels. SSE2 has no byte shuffle, so only the kernels that need none are vectorised here
// (grey to BGRA, narrowing, 4:2:2 YUV, mirroring of 1, 2 and 4-byte units); the others are
// the reference kernels themselves.
#include <emmintrin.h>
#include <string.h>

#include "PixelKernels.h"

namespace Orvu {
namespace {

const PixelKernels& Ref = c_sReferenceKernels;

inline __m128i Load(const uint8_t* src)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
}

inline void Store(uint8_t* dst, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
}

void Mono8ToBGRA(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    const __m128i alpha = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        __m128i g = Load(src + i);
        __m128i lo = _mm_unpacklo_epi8(g, g), hi = _mm_unpackhi_epi8(g, g);
        uint8_t* d = dst + 4 * i;
        Store(d, _mm_or_si128(_mm_unpacklo_epi16(lo, lo), alpha));
        Store(d + 16, _mm_or_si128(_mm_unpackhi_epi16(lo, lo), alpha));
        Store(d + 32, _mm_or_si128(_mm_unpacklo_epi16(hi, hi), alpha));
        Store(d + 48, _mm_or_si128(_mm_unpackhi_epi16(hi, hi), alpha));
    }
    Ref.mono8ToBGRA(dst + 4 * i, src + i, pixels - i);
}

void Narrow16To8(uint8_t* dst, const uint8_t* src, size_t samples, unsigned shift)
{
    const __m128i count = _mm_cvtsi32_si128(static_cast<int>(shift));
    const __m128i low = _mm_set1_epi16(0x00FF);
    size_t i = 0;
    for (; i + 16 <= samples; i += 16) {
        __m128i a = _mm_and_si128(_mm_srl_epi16(Load(src + 2 * i), count), low);
        __m128i b = _mm_and_si128(_mm_srl_epi16(Load(src + 2 * i + 16), count), low);
        Store(dst + i, _mm_packus_epi16(a, b));
    }
    Ref.narrow16To8(dst + i, src + 2 * i, samples - i, shift);
}

// Chroma terms of four (U, V) pairs in 32-bit lanes; the same arithmetic as the AVX2 kernels,
// which the exhaustive tests hold against the tables.
struct Chroma {
    __m128i r, g, b;
};

inline Chroma ChromaTerms(__m128i u, __m128i v)
{
    const __m128 fu = _mm_cvtepi32_ps(u);
    const __m128 fv = _mm_cvtepi32_ps(v);
    const __m128 milli = _mm_set1_ps(0.001f);
    const __m128 halfMilli = _mm_set1_ps(0.0005f);
    const __m128i bias = _mm_set1_epi32(256);
    Chroma c;
    __m128 xr = _mm_add_ps(_mm_mul_ps(fv, _mm_set1_ps(1402.0f)), _mm_set1_ps(77044.0f));
    c.r = _mm_sub_epi32(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(xr, milli), halfMilli)), bias);
    __m128 xb = _mm_add_ps(_mm_mul_ps(fu, _mm_set1_ps(1772.0f)), _mm_set1_ps(29684.0f));
    c.b = _mm_sub_epi32(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(xb, milli), halfMilli)), bias);
    const __m128 f128 = _mm_set1_ps(128.0f);
    __m128 s = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(fv, f128), _mm_set1_ps(0.714f)),
                          _mm_mul_ps(_mm_sub_ps(fu, f128), _mm_set1_ps(0.344f)));
    __m128i n = _mm_cvtps_epi32(s);
    __m128 frac = _mm_sub_ps(s, _mm_cvtepi32_ps(n));
    n = _mm_sub_epi32(n, _mm_castps_si128(_mm_cmpeq_ps(frac, _mm_set1_ps(0.5f))));
    c.g = _mm_sub_epi32(_mm_setzero_si128(), n);
    return c;
}

// Four pixels of Y (32-bit lanes) -> four BGRA pixels; the saturating packs are the clamp.
inline __m128i PixelsBGRA(__m128i y, const Chroma& c)
{
    __m128i bg = _mm_packs_epi32(_mm_add_epi32(y, c.b), _mm_add_epi32(y, c.g));  // B0..3 G0..3
    __m128i ra = _mm_packs_epi32(_mm_add_epi32(y, c.r), _mm_set1_epi32(255));    // R0..3 A0..3
    __m128i br = _mm_unpacklo_epi16(bg, ra);                                     // B0 R0 B1 R1 ...
    __m128i ga = _mm_unpackhi_epi16(bg, ra);                                     // G0 A0 G1 A1 ...
    return _mm_packus_epi16(_mm_unpacklo_epi16(br, ga), _mm_unpackhi_epi16(br, ga));
}

void Yuv422ToBGRA(uint8_t* dst, const uint8_t* src, size_t groups)
{
    const __m128i low = _mm_set1_epi32(0xFF);
    size_t g = 0;
    for (; g + 4 <= groups; g += 4) {
        __m128i x = Load(src + 4 * g);
        Chroma c = ChromaTerms(_mm_and_si128(x, low), _mm_and_si128(_mm_srli_epi32(x, 16), low));
        __m128i p0 = PixelsBGRA(_mm_and_si128(_mm_srli_epi32(x, 8), low), c);
        __m128i p1 = PixelsBGRA(_mm_srli_epi32(x, 24), c);
        Store(dst + 8 * g, _mm_unpacklo_epi32(p0, p1));
        Store(dst + 8 * g + 16, _mm_unpackhi_epi32(p0, p1));
    }
    Ref.yuv422ToBGRA(dst + 8 * g, src + 4 * g, groups - g);
}

// Reverses the order of the 16 bytes, 8 words or 4 dwords of a vector, reordering each
// UYVY group to U Y1 V Y0 for the 4-byte units.
inline __m128i ReverseVector(__m128i x, MirrorUnit unit)
{
    __m128i dwords = _mm_shuffle_epi32(x, _MM_SHUFFLE(0, 1, 2, 3));
    if (unit == MirrorUnit::Uyvy) {
        const __m128i keep = _mm_set1_epi32(0x00FF00FF);
        const __m128i y0 = _mm_set1_epi32(0x0000FF00);
        return _mm_or_si128(_mm_and_si128(dwords, keep),
                            _mm_or_si128(_mm_slli_epi32(_mm_and_si128(dwords, y0), 16),
                                         _mm_and_si128(_mm_srli_epi32(dwords, 16), y0)));
    }
    __m128i words = _mm_shufflehi_epi16(_mm_shufflelo_epi16(dwords, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
    if (unit == MirrorUnit::Byte2) return words;
    return _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8));
}

void ReverseUnits(uint8_t* dst, const uint8_t* src, size_t units, MirrorUnit unit)
{
    if (unit != MirrorUnit::Byte1 && unit != MirrorUnit::Byte2 && unit != MirrorUnit::Uyvy) {
        Ref.reverseUnits(dst, src, units, unit);
        return;
    }
    const size_t size = unit == MirrorUnit::Byte1 ? 1 : unit == MirrorUnit::Byte2 ? 2 : 4;
    const size_t bytes = units * size;
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) Store(dst + i, ReverseVector(Load(src + bytes - i - 16), unit));
    // The last destination bytes come from the first source units.
    Ref.reverseUnits(dst + i, src, (bytes - i) / size, unit);
}

}  // namespace

const PixelKernels& Sse2Kernels()
{
    static const PixelKernels s_kernels = {
        Mono8ToBGRA,
        c_sReferenceKernels.mono8ToBGR,
        c_sReferenceKernels.rgb8ToBGRA,
        c_sReferenceKernels.rgb8ToBGR,
        c_sReferenceKernels.bgr8ToBGRA,
        Narrow16To8,
        Yuv422ToBGRA,
        c_sReferenceKernels.yuv422ToBGR,
        c_sReferenceKernels.yuv411ToBGRA,
        c_sReferenceKernels.yuv411ToBGR,
        c_sReferenceKernels.yuv444ToBGRA,
        c_sReferenceKernels.yuv444ToBGR,
        ReverseUnits,
    };
    return s_kernels;
}

}  // namespace Orvu
