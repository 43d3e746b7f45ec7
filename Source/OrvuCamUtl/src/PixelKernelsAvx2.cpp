// AVX2 kernels: the same bytes as the reference kernels, 8 to 32 pixels per step. Each loop
// stops early enough that its loads and stores stay inside the caller's frame; the rest of
// the frame goes through the reference kernel.
#include <immintrin.h>
#include <string.h>

#include "CpuFeatures.h"
#include "KernelRuns.h"
#include "PixelKernels.h"

// Every vector helper here is only called from AVX2 code, so the ABI note does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#define ORVU_AVX2 __attribute__((target("avx2")))

namespace Orvu {
namespace {

const PixelKernels& Ref = c_sReferenceKernels;

ORVU_AVX2 inline __m256i Load2x128(const uint8_t* lo, const uint8_t* hi)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
}

// A store to a 32-byte aligned address when streaming.
ORVU_AVX2 inline void StoreOut(uint8_t* dst, __m256i v, bool stream)
{
    if (stream) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(dst), v);
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), v);
    }
}

// Streaming stores are weakly ordered: fence them before the caller sees the frame.
ORVU_AVX2 inline void EndStream(bool stream)
{
    if (stream) _mm_sfence();
}

ORVU_AVX2 inline __m256i Load256(const uint8_t* src)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
}

// Same 16-byte shuffle in both 128-bit lanes.
ORVU_AVX2 inline __m256i LaneMask(int8_t b0, int8_t b1, int8_t b2, int8_t b3, int8_t b4, int8_t b5, int8_t b6,
                                  int8_t b7, int8_t b8, int8_t b9, int8_t b10, int8_t b11, int8_t b12, int8_t b13,
                                  int8_t b14, int8_t b15)
{
    return _mm256_broadcastsi128_si256(
        _mm_setr_epi8(b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15));
}

ORVU_AVX2 inline __m256i PermuteDwords(__m256i v, int a, int b, int c, int d, int e, int f, int g, int h)
{
    return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(a, b, c, d, e, f, g, h));
}

// Thirty-two BGRA pixels (four vectors) -> 96 bytes of BGR in three full stores: each lane
// is compacted to 12 bytes (3 dwords), then the dwords are moved into place.
ORVU_AVX2 inline void StoreBGRAx4AsBGR(uint8_t* dst, __m256i v0, __m256i v1, __m256i v2, __m256i v3, bool stream)
{
    const __m256i drop = LaneMask(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i c0 = _mm256_shuffle_epi8(v0, drop), c1 = _mm256_shuffle_epi8(v1, drop);
    const __m256i c2 = _mm256_shuffle_epi8(v2, drop), c3 = _mm256_shuffle_epi8(v3, drop);
    StoreOut(dst, _mm256_blend_epi32(PermuteDwords(c0, 0, 1, 2, 4, 5, 6, 0, 0), PermuteDwords(c1, 0, 0, 0, 0, 0, 0, 0, 1), 0xC0), stream);
    StoreOut(dst + 32, _mm256_blend_epi32(PermuteDwords(c1, 2, 4, 5, 6, 0, 0, 0, 0), PermuteDwords(c2, 0, 0, 0, 0, 0, 1, 2, 4), 0xF0), stream);
    StoreOut(dst + 64, _mm256_blend_epi32(PermuteDwords(c2, 5, 6, 0, 0, 0, 0, 0, 0), PermuteDwords(c3, 0, 0, 0, 1, 2, 4, 5, 6), 0xFC), stream);
}

// ---------------------------------------------------------------------------------------
// Monochrome, RGB and BGR

ORVU_AVX2 void Mono8ToBGRA(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    const __m256i alpha = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    const __m256i m0 = _mm256_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1, 4, 4, 4, -1, 5, 5, 5, -1,
                                        6, 6, 6, -1, 7, 7, 7, -1);
    const __m256i m1 = _mm256_setr_epi8(8, 8, 8, -1, 9, 9, 9, -1, 10, 10, 10, -1, 11, 11, 11, -1, 12, 12, 12, -1, 13, 13,
                                        13, -1, 14, 14, 14, -1, 15, 15, 15, -1);
    size_t i = LeadUnits(dst, 4, pixels, 32);
    Ref.mono8ToBGRA(dst, src, i);
    const bool stream = StreamOutput(dst + 4 * i, 4 * (pixels - i), 32);
    for (; i + 16 <= pixels; i += 16) {
        PrefetchAhead<1>(src + i);
        __m256i g = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        StoreOut(dst + 4 * i, _mm256_or_si256(_mm256_shuffle_epi8(g, m0), alpha), stream);
        StoreOut(dst + 4 * i + 32, _mm256_or_si256(_mm256_shuffle_epi8(g, m1), alpha), stream);
    }
    EndStream(stream);
    Ref.mono8ToBGRA(dst + 4 * i, src + i, pixels - i);
}

ORVU_AVX2 void Mono8ToBGR(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    // 32 grey bytes -> 96 output bytes; each output lane takes its greys from one input lane.
    const __m128i a0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m128i a1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m128i b0 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    const __m256i mA = _mm256_setr_m128i(a0, a1), mB = _mm256_setr_m128i(b0, a0), mC = _mm256_setr_m128i(a1, b0);
    size_t i = LeadUnits(dst, 3, pixels, 32);
    Ref.mono8ToBGR(dst, src, i);
    const bool stream = StreamOutput(dst + 3 * i, 3 * (pixels - i), 32);
    for (; i + 32 <= pixels; i += 32) {
        PrefetchAhead<1>(src + i);
        __m256i g = Load256(src + i);
        uint8_t* d = dst + 3 * i;
        StoreOut(d, _mm256_shuffle_epi8(_mm256_permute2x128_si256(g, g, 0x00), mA), stream);
        StoreOut(d + 32, _mm256_shuffle_epi8(g, mB), stream);
        StoreOut(d + 64, _mm256_shuffle_epi8(_mm256_permute2x128_si256(g, g, 0x11), mC), stream);
    }
    EndStream(stream);
    Ref.mono8ToBGR(dst + 3 * i, src + i, pixels - i);
}

// 24-bit pixels -> BGRA with the given byte order per pixel; 16 pixels per step, reading
// 4 bytes beyond the step's 48.
ORVU_AVX2 inline void Rgb24ToBGRA(uint8_t* dst, const uint8_t* src, size_t pixels, __m256i order,
                                  void (*tail)(uint8_t*, const uint8_t*, size_t))
{
    const __m256i alpha = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    size_t i = LeadUnits(dst, 4, pixels, 32);
    tail(dst, src, i);
    const bool stream = StreamOutput(dst + 4 * i, 4 * (pixels - i), 32);
    for (; i + 18 <= pixels; i += 16) {
        const uint8_t* s = src + 3 * i;
        PrefetchAhead<1>(s);
        StoreOut(dst + 4 * i, _mm256_or_si256(_mm256_shuffle_epi8(Load2x128(s, s + 12), order), alpha), stream);
        StoreOut(dst + 4 * i + 32, _mm256_or_si256(_mm256_shuffle_epi8(Load2x128(s + 24, s + 36), order), alpha),
                 stream);
    }
    EndStream(stream);
    tail(dst + 4 * i, src + 3 * i, pixels - i);
}

ORVU_AVX2 void Rgb8ToBGRA(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    Rgb24ToBGRA(dst, src, pixels, LaneMask(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1), Ref.rgb8ToBGRA);
}

ORVU_AVX2 void Bgr8ToBGRA(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    Rgb24ToBGRA(dst, src, pixels, LaneMask(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1), Ref.bgr8ToBGRA);
}

ORVU_AVX2 void Rgb8ToBGR(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    // Swapped into BGRA-shaped vectors (fourth byte unused), then packed back to 3 bytes.
    const __m256i swap = LaneMask(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    size_t i = LeadUnits(dst, 3, pixels, 32);
    Ref.rgb8ToBGR(dst, src, i);
    const bool stream = StreamOutput(dst + 3 * i, 3 * (pixels - i), 32);
    for (; i + 34 <= pixels; i += 32) {
        const uint8_t* s = src + 3 * i;
        PrefetchAhead<2>(s);
        StoreBGRAx4AsBGR(dst + 3 * i, _mm256_shuffle_epi8(Load2x128(s, s + 12), swap),
                         _mm256_shuffle_epi8(Load2x128(s + 24, s + 36), swap),
                         _mm256_shuffle_epi8(Load2x128(s + 48, s + 60), swap),
                         _mm256_shuffle_epi8(Load2x128(s + 72, s + 84), swap), stream);
    }
    EndStream(stream);
    Ref.rgb8ToBGR(dst + 3 * i, src + 3 * i, pixels - i);
}

ORVU_AVX2 void Narrow16To8(uint8_t* dst, const uint8_t* src, size_t samples, unsigned shift)
{
    const __m128i count = _mm_cvtsi32_si128(static_cast<int>(shift));
    const __m256i low = _mm256_set1_epi16(0x00FF);
    size_t i = LeadUnits(dst, 1, samples, 32);
    Ref.narrow16To8(dst, src, i, shift);
    const bool stream = StreamOutput(dst + i, samples - i, 32);
    for (; i + 32 <= samples; i += 32) {
        PrefetchAhead<1>(src + 2 * i);
        __m256i a = _mm256_and_si256(_mm256_srl_epi16(Load256(src + 2 * i), count), low);
        __m256i b = _mm256_and_si256(_mm256_srl_epi16(Load256(src + 2 * i + 32), count), low);
        StoreOut(dst + i, _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8), stream);
    }
    EndStream(stream);
    Ref.narrow16To8(dst + i, src + 2 * i, samples - i, shift);
}

// ---------------------------------------------------------------------------------------
// YUV. Per (U, V) pair, as 32-bit lanes:
//   red offset   = floor(1.402 V' + 1/2)  (exactly the rounding of the red table)
//   blue offset  = floor(1.772 U' + 1/2)
//   green offset = -(0.714 V' + 0.344 U' in single precision, rounded half up)
// then each channel is the saturated sum of Y and its offset. The exhaustive tests compare
// this with the table-driven reference for every U, V and Y.

struct Chroma {
    __m256i r, g, b;
};

ORVU_AVX2 inline Chroma ChromaTerms(__m256i u, __m256i v)
{
    const __m256 fu = _mm256_cvtepi32_ps(u);
    const __m256 fv = _mm256_cvtepi32_ps(v);
    const __m256 milli = _mm256_set1_ps(0.001f);
    const __m256 halfMilli = _mm256_set1_ps(0.0005f);
    const __m256i bias = _mm256_set1_epi32(256);
    Chroma c;
    // (1402 V + 77044) / 1000 = 1.402 V' + 0.5 + 256, exact integer numerator below 2^24.
    __m256 xr = _mm256_add_ps(_mm256_mul_ps(fv, _mm256_set1_ps(1402.0f)), _mm256_set1_ps(77044.0f));
    c.r = _mm256_sub_epi32(_mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(xr, milli), halfMilli)), bias);
    __m256 xb = _mm256_add_ps(_mm256_mul_ps(fu, _mm256_set1_ps(1772.0f)), _mm256_set1_ps(29684.0f));
    c.b = _mm256_sub_epi32(_mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(xb, milli), halfMilli)), bias);
    // Green: s = 0.714 V' + 0.344 U' (single precision, as the table), rounded half up.
    const __m256 f128 = _mm256_set1_ps(128.0f);
    __m256 s = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(fv, f128), _mm256_set1_ps(0.714f)),
                             _mm256_mul_ps(_mm256_sub_ps(fu, f128), _mm256_set1_ps(0.344f)));
    __m256i n = _mm256_cvtps_epi32(s);  // nearest, ties to even
    __m256 frac = _mm256_sub_ps(s, _mm256_cvtepi32_ps(n));
    __m256i tieDown = _mm256_castps_si256(_mm256_cmp_ps(frac, _mm256_set1_ps(0.5f), _CMP_EQ_OQ));
    n = _mm256_sub_epi32(n, tieDown);  // a tie rounded to even below goes up
    c.g = _mm256_sub_epi32(_mm256_setzero_si256(), n);
    return c;
}

// Eight pixels of Y (32-bit lanes) with their chroma terms -> eight BGRA pixels.
ORVU_AVX2 inline __m256i PixelsBGRA(__m256i y, const Chroma& c)
{
    const __m256i alpha = _mm256_set1_epi32(255);
    const __m256i order = LaneMask(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    __m256i bg = _mm256_packs_epi32(_mm256_add_epi32(y, c.b), _mm256_add_epi32(y, c.g));
    __m256i ra = _mm256_packs_epi32(_mm256_add_epi32(y, c.r), alpha);
    return _mm256_shuffle_epi8(_mm256_packus_epi16(bg, ra), order);  // saturation is the clamp
}

// Four BGRA vectors (32 pixels) to BGRA or BGR output.
template <bool kBGR>
ORVU_AVX2 inline void Store32Pixels(uint8_t* dst, const __m256i (&p)[4])
{
    if (kBGR) {
        StoreBGRAx4AsBGR(dst, p[0], p[1], p[2], p[3], false);
    } else {
        for (int j = 0; j < 4; ++j) StoreOut(dst + 32 * j, p[j], false);
    }
}

// 16 UYVY groups (64 bytes) per step -> 32 pixels.
template <bool kBGR>
ORVU_AVX2 void Yuv422(uint8_t* dst, const uint8_t* src, size_t groups)
{
    const auto tail = kBGR ? Ref.yuv422ToBGR : Ref.yuv422ToBGRA;
    const size_t outBytes = kBGR ? 6 : 8;
    const __m256i low = _mm256_set1_epi32(0xFF);
    size_t g = LeadUnits(dst, outBytes, groups, 32);
    tail(dst, src, g);
    for (; g + 16 <= groups; g += 16) {
        PrefetchAhead<1>(src + 4 * g);
        __m256i out[4];
        for (int half = 0; half < 2; ++half) {
            __m256i x = Load256(src + 4 * g + 32 * half);
            Chroma c = ChromaTerms(_mm256_and_si256(x, low), _mm256_and_si256(_mm256_srli_epi32(x, 16), low));
            __m256i p0 = PixelsBGRA(_mm256_and_si256(_mm256_srli_epi32(x, 8), low), c);
            __m256i p1 = PixelsBGRA(_mm256_srli_epi32(x, 24), c);
            __m256i lo = _mm256_unpacklo_epi32(p0, p1);  // groups 0,1 | 4,5
            __m256i hi = _mm256_unpackhi_epi32(p0, p1);  // groups 2,3 | 6,7
            out[2 * half] = _mm256_permute2x128_si256(lo, hi, 0x20);
            out[2 * half + 1] = _mm256_permute2x128_si256(lo, hi, 0x31);
        }
        Store32Pixels<kBGR>(dst + outBytes * g, out);
    }
    tail(dst + outBytes * g, src + 4 * g, groups - g);
}

// Byte b of the two UYYVYY groups of a lane into 32-bit slots 0,1 (first load) or 2,3 (second).
ORVU_AVX2 inline __m256i PickFromGroups(int8_t b, bool high)
{
    const int8_t b6 = static_cast<int8_t>(b + 6);
    return high ? LaneMask(-1, -1, -1, -1, -1, -1, -1, -1, b, -1, -1, -1, b6, -1, -1, -1)
                : LaneMask(b, -1, -1, -1, b6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
}

// 8 UYYVYY groups (48 bytes) per step -> 32 pixels; the loads read 4 bytes past the step,
// so one group is kept back.
template <bool kBGR>
ORVU_AVX2 void Yuv411(uint8_t* dst, const uint8_t* src, size_t groups)
{
    const auto tail = kBGR ? Ref.yuv411ToBGR : Ref.yuv411ToBGRA;
    const size_t outBytes = kBGR ? 12 : 16;
    const __m256i uA = PickFromGroups(0, false), uB = PickFromGroups(0, true);
    const __m256i vA = PickFromGroups(3, false), vB = PickFromGroups(3, true);
    const __m256i yA[4] = {PickFromGroups(1, false), PickFromGroups(2, false), PickFromGroups(4, false), PickFromGroups(5, false)};
    const __m256i yB[4] = {PickFromGroups(1, true), PickFromGroups(2, true), PickFromGroups(4, true), PickFromGroups(5, true)};
    size_t g = LeadUnits(dst, outBytes, groups, 32);
    tail(dst, src, g);
    for (; g + 9 <= groups; g += 8) {
        const uint8_t* s = src + 6 * g;
        PrefetchAhead<1>(s);
        __m256i a = Load2x128(s, s + 12);       // groups 0,1 | 2,3
        __m256i b = Load2x128(s + 24, s + 36);  // groups 4,5 | 6,7
        // Lanes in group order 0 1 4 5 | 2 3 6 7.
        Chroma c = ChromaTerms(_mm256_or_si256(_mm256_shuffle_epi8(a, uA), _mm256_shuffle_epi8(b, uB)),
                               _mm256_or_si256(_mm256_shuffle_epi8(a, vA), _mm256_shuffle_epi8(b, vB)));
        __m256i p[4];
        for (int j = 0; j < 4; ++j) {
            p[j] = PixelsBGRA(_mm256_or_si256(_mm256_shuffle_epi8(a, yA[j]), _mm256_shuffle_epi8(b, yB[j])), c);
        }
        // 4x4 transpose per lane: each group's four pixels together.
        __m256i t0 = _mm256_unpacklo_epi32(p[0], p[1]);
        __m256i t1 = _mm256_unpackhi_epi32(p[0], p[1]);
        __m256i t2 = _mm256_unpacklo_epi32(p[2], p[3]);
        __m256i t3 = _mm256_unpackhi_epi32(p[2], p[3]);
        __m256i r0 = _mm256_unpacklo_epi64(t0, t2);  // group 0 | 2
        __m256i r1 = _mm256_unpackhi_epi64(t0, t2);  // group 1 | 3
        __m256i r2 = _mm256_unpacklo_epi64(t1, t3);  // group 4 | 6
        __m256i r3 = _mm256_unpackhi_epi64(t1, t3);  // group 5 | 7
        const __m256i out[4] = {_mm256_permute2x128_si256(r0, r1, 0x20), _mm256_permute2x128_si256(r0, r1, 0x31),
                                _mm256_permute2x128_si256(r2, r3, 0x20), _mm256_permute2x128_si256(r2, r3, 0x31)};
        Store32Pixels<kBGR>(dst + outBytes * g, out);
    }
    tail(dst + outBytes * g, src + 6 * g, groups - g);
}

// 32 UYV pixels per step, 8 at a time; the last loads read 4 bytes past the step.
template <bool kBGR>
ORVU_AVX2 void Yuv444(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    const auto tail = kBGR ? Ref.yuv444ToBGR : Ref.yuv444ToBGRA;
    const size_t outBytes = kBGR ? 3 : 4;
    const __m256i uM = LaneMask(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1);
    const __m256i yM = LaneMask(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1);
    const __m256i vM = LaneMask(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
    size_t i = LeadUnits(dst, outBytes, pixels, 32);
    tail(dst, src, i);
    for (; i + 34 <= pixels; i += 32) {
        PrefetchAhead<2>(src + 3 * i);
        __m256i out[4];
        for (int j = 0; j < 4; ++j) {
            const uint8_t* s = src + 3 * i + 24 * j;
            __m256i x = Load2x128(s, s + 12);
            Chroma c = ChromaTerms(_mm256_shuffle_epi8(x, uM), _mm256_shuffle_epi8(x, vM));
            out[j] = PixelsBGRA(_mm256_shuffle_epi8(x, yM), c);
        }
        Store32Pixels<kBGR>(dst + outBytes * i, out);
    }
    tail(dst + outBytes * i, src + 3 * i, pixels - i);
}

// ---------------------------------------------------------------------------------------
// Mirroring

// Units of 1, 2 or 4 bytes, 32 bytes per step: shuffle inside the lanes, then swap them.
ORVU_AVX2 void ReverseWide(uint8_t* dst, const uint8_t* src, size_t bytes, __m256i laneReverse)
{
    const bool stream = StreamOutput(dst, bytes, 32);
    for (size_t i = 0; i + 32 <= bytes; i += 32) {
        __m256i x = _mm256_shuffle_epi8(Load256(src + bytes - i - 32), laneReverse);
        StoreOut(dst + i, _mm256_permute4x64_epi64(x, 0x4E), stream);
    }
    EndStream(stream);
}

// Units packed in 12-byte blocks (4 x 3 bytes, 2 x 6 bytes): 16-byte loads and stores, each
// running 4 bytes beyond its block.
ORVU_AVX2 void ReverseBlocks12(uint8_t* dst, const uint8_t* src, size_t bytes, __m128i blockReverse, size_t& done)
{
    // Block k of dst (bytes 12k..12k+11) comes from the source bytes [bytes-12k-12, bytes-12k).
    // The load reads 4 bytes past them, so block 0 is left to the scalar code.
    size_t k = 1;
    for (; 12 * k + 16 <= bytes && 12 * k + 12 <= bytes; ++k) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + bytes - 12 * k - 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 12 * k), _mm_shuffle_epi8(x, blockReverse));
    }
    done = 12 * k;
}

ORVU_AVX2 void ReverseUnits(uint8_t* dst, const uint8_t* src, size_t units, MirrorUnit unit)
{
    switch (unit) {
    case MirrorUnit::Byte1:
    case MirrorUnit::Byte2:
    case MirrorUnit::Uyvy: {
        const size_t size = unit == MirrorUnit::Byte1 ? 1 : unit == MirrorUnit::Byte2 ? 2 : 4;
        const __m256i mask =
            unit == MirrorUnit::Byte1   ? LaneMask(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
            : unit == MirrorUnit::Byte2 ? LaneMask(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1)
                                        : LaneMask(12, 15, 14, 13, 8, 11, 10, 9, 4, 7, 6, 5, 0, 3, 2, 1);
        // Leading destination units, up to a 32-byte boundary, from the last source units.
        const size_t lead = LeadUnits(dst, size, units, 32);
        Ref.reverseUnits(dst, src + (units - lead) * size, lead, unit);
        const size_t bytes = (units - lead) * size;
        const size_t wide = bytes / 32 * 32;
        ReverseWide(dst + lead * size, src, bytes, mask);
        // The last (bytes - wide) destination bytes come from the first source units.
        Ref.reverseUnits(dst + lead * size + wide, src, (bytes - wide) / size, unit);
        break;
    }
    case MirrorUnit::Byte3:
    case MirrorUnit::Byte6:
    case MirrorUnit::Uyyvyy: {
        const size_t size = unit == MirrorUnit::Byte3 ? 3 : 6;
        const __m128i mask = unit == MirrorUnit::Byte3
                                 ? _mm_setr_epi8(9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2, -1, -1, -1, -1)
                             : unit == MirrorUnit::Byte6
                                 ? _mm_setr_epi8(6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, -1, -1, -1, -1)
                                 : _mm_setr_epi8(6, 11, 10, 9, 8, 7, 0, 5, 4, 3, 2, 1, -1, -1, -1, -1);
        const size_t bytes = units * size;
        if (bytes < 40) {
            Ref.reverseUnits(dst, src, units, unit);
            break;
        }
        size_t done = 0;
        ReverseBlocks12(dst, src, bytes, mask, done);
        // dst block 0 from the last source block, and the tail from the first source units.
        Ref.reverseUnits(dst, src + bytes - 12, 12 / size, unit);
        Ref.reverseUnits(dst + done, src, (bytes - done) / size, unit);
        break;
    }
    }
}

const PixelKernels c_sAvx2Kernels = {
    Mono8ToBGRA,    Mono8ToBGR,    Rgb8ToBGRA,     Rgb8ToBGR,     Bgr8ToBGRA,     Narrow16To8,  Yuv422<false>,
    Yuv422<true>,   Yuv411<false>, Yuv411<true>,   Yuv444<false>, Yuv444<true>,   ReverseUnits,
};

}  // namespace

const PixelKernels* Avx2Kernels()
{
    return CpuHasAvx2() ? &c_sAvx2Kernels : nullptr;
}

}  // namespace Orvu
