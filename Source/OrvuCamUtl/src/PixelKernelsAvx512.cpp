// AVX-512 kernels for the jobs that only move bytes (grey, RGB and BGR to BGRA or BGR): 64
// pixels per step, each output vector one byte permute of at most 128 source bytes, so every
// store writes one whole cache line. The same bytes as the reference kernels; the other
// kernels of this set are the AVX2 ones. Each loop stops where its loads would leave the
// frame; the rest goes through the reference kernel.
#include "CpuFeatures.h"
#include "KernelRuns.h"
#include "PixelKernels.h"

// GCC 12 flags the deliberately undefined vectors inside its own AVX-512 intrinsics.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// Every vector helper here is only called from AVX-512 code, so the ABI note does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <immintrin.h>

#define ORVU_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace Orvu {
namespace {

const PixelKernels& Ref = c_sReferenceKernels;

constexpr size_t kStep = 64;  // pixels per step

// The 64 byte indices of one permute.
struct ByteIndex {
    alignas(64) uint8_t at[64];
};

template <class Pick>
constexpr ByteIndex MakeIndex(Pick pick)
{
    ByteIndex x{};
    for (int k = 0; k < 64; ++k) x.at[k] = static_cast<uint8_t>(pick(k));
    return x;
}

// Source byte of byte g of a step's output. Alpha bytes pick any byte: the alpha mask
// overwrites them.
constexpr int GreyOf(int g, int outBytes)
{
    return g / outBytes;
}

constexpr int ChannelOf(int g, int outBytes, bool swap)
{
    const int pixel = g / outBytes, channel = g % outBytes;
    return channel == 3 ? 3 * pixel : 3 * pixel + (swap ? 2 - channel : channel);
}

// Grey: output vector q permutes the step's 64 source bytes.
template <int kOutBytes>
constexpr ByteIndex GreyIndex(int q)
{
    return MakeIndex([q](int k) { return GreyOf(64 * q + k, kOutBytes); });
}

// 3-byte pixels to BGRA: vectors 0 and 1 take source bytes 0-127 of the step, 2 and 3 bytes
// 64-191.
template <bool kSwap>
constexpr ByteIndex BgraIndex(int q)
{
    return MakeIndex([q](int k) { return ChannelOf(64 * q + k, 4, kSwap) - 64 * (q / 2); });
}

// RGB to BGR: output vector q takes source bytes 32q to 32q + 127 (its 64 bytes come from
// bytes 64q - 1 to 64q + 64).
constexpr ByteIndex BgrIndex(int q)
{
    return MakeIndex([q](int k) { return ChannelOf(64 * q + k, 3, true) - 32 * q; });
}

constexpr ByteIndex kGreyBgra[4] = {GreyIndex<4>(0), GreyIndex<4>(1), GreyIndex<4>(2), GreyIndex<4>(3)};
constexpr ByteIndex kGreyBgr[3] = {GreyIndex<3>(0), GreyIndex<3>(1), GreyIndex<3>(2)};
constexpr ByteIndex kRgbBgra[4] = {BgraIndex<true>(0), BgraIndex<true>(1), BgraIndex<true>(2), BgraIndex<true>(3)};
constexpr ByteIndex kBgrBgra[4] = {BgraIndex<false>(0), BgraIndex<false>(1), BgraIndex<false>(2),
                                   BgraIndex<false>(3)};
constexpr ByteIndex kRgbBgr[3] = {BgrIndex(0), BgrIndex(1), BgrIndex(2)};

ORVU_AVX512 inline __m512i Load(const uint8_t* src)
{
    return _mm512_loadu_si512(src);
}

ORVU_AVX512 inline __m512i Load(const ByteIndex& index)
{
    return _mm512_load_si512(index.at);
}

// Bytes of the 128 starting at src, picked by index.
ORVU_AVX512 inline __m512i Pick128(const uint8_t* src, __m512i index)
{
    return _mm512_permutex2var_epi8(Load(src), index, Load(src + 64));
}

// A store to a 64-byte aligned address when streaming.
ORVU_AVX512 inline void StoreOut(uint8_t* dst, __m512i v, bool stream)
{
    if (stream) {
        _mm512_stream_si512(reinterpret_cast<__m512i*>(dst), v);
    } else {
        _mm512_storeu_si512(dst, v);
    }
}

// Streaming stores are weakly ordered: fence them before the caller sees the frame.
inline void EndStream(bool stream)
{
    if (stream) _mm_sfence();
}

// Grey sources are a quarter or a third of the output: large outputs stream, and then each
// step asks for the source lines it reads some 768 bytes later (without that, a 4096 x 3000
// frame took a quarter longer). Frames small enough for plain stores stay in the caches, where
// prefetching measured slower.

ORVU_AVX512 void Mono8ToBGRA(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    const __m512i alpha = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const __m512i i0 = Load(kGreyBgra[0]), i1 = Load(kGreyBgra[1]), i2 = Load(kGreyBgra[2]), i3 = Load(kGreyBgra[3]);
    size_t i = LeadUnits(dst, 4, pixels, 64);
    Ref.mono8ToBGRA(dst, src, i);
    const bool stream = StreamOutput(dst + 4 * i, 4 * (pixels - i), 64);
    for (; i + kStep <= pixels; i += kStep) {
        if (stream) PrefetchAhead<1>(src + i);
        const __m512i g = Load(src + i);
        uint8_t* d = dst + 4 * i;
        StoreOut(d, _mm512_or_si512(_mm512_permutexvar_epi8(i0, g), alpha), stream);
        StoreOut(d + 64, _mm512_or_si512(_mm512_permutexvar_epi8(i1, g), alpha), stream);
        StoreOut(d + 128, _mm512_or_si512(_mm512_permutexvar_epi8(i2, g), alpha), stream);
        StoreOut(d + 192, _mm512_or_si512(_mm512_permutexvar_epi8(i3, g), alpha), stream);
    }
    EndStream(stream);
    Ref.mono8ToBGRA(dst + 4 * i, src + i, pixels - i);
}

ORVU_AVX512 void Mono8ToBGR(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    const __m512i i0 = Load(kGreyBgr[0]), i1 = Load(kGreyBgr[1]), i2 = Load(kGreyBgr[2]);
    size_t i = LeadUnits(dst, 3, pixels, 64);
    Ref.mono8ToBGR(dst, src, i);
    const bool stream = StreamOutput(dst + 3 * i, 3 * (pixels - i), 64);
    for (; i + kStep <= pixels; i += kStep) {
        if (stream) PrefetchAhead<1>(src + i);
        const __m512i g = Load(src + i);
        uint8_t* d = dst + 3 * i;
        StoreOut(d, _mm512_permutexvar_epi8(i0, g), stream);
        StoreOut(d + 64, _mm512_permutexvar_epi8(i1, g), stream);
        StoreOut(d + 128, _mm512_permutexvar_epi8(i2, g), stream);
    }
    EndStream(stream);
    Ref.mono8ToBGR(dst + 3 * i, src + i, pixels - i);
}

// From 3-byte pixels to BGRA, plain stores beat streaming ones even on frames far larger than
// the caches: on 4096 x 3000 frames a bare loop that read 3 bytes and wrote 4 took some 20 %
// longer with streaming stores, and so did this kernel, so it never streams. RGB to BGR
// (3 bytes to 3) measured the same with either, or faster streaming, and streams like the
// grey kernels.

// 3-byte pixels to BGRA through the given tables: 192 source bytes to 256 output bytes.
ORVU_AVX512 inline void Rgb24ToBGRA(uint8_t* dst, const uint8_t* src, size_t pixels, const ByteIndex (&table)[4],
                                    void (*tail)(uint8_t*, const uint8_t*, size_t))
{
    const __m512i alpha = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const __m512i i0 = Load(table[0]), i1 = Load(table[1]), i2 = Load(table[2]), i3 = Load(table[3]);
    size_t i = LeadUnits(dst, 4, pixels, 64);
    tail(dst, src, i);
    for (; i + kStep <= pixels; i += kStep) {
        const uint8_t* s = src + 3 * i;
        uint8_t* d = dst + 4 * i;
        StoreOut(d, _mm512_or_si512(Pick128(s, i0), alpha), false);
        StoreOut(d + 64, _mm512_or_si512(Pick128(s, i1), alpha), false);
        StoreOut(d + 128, _mm512_or_si512(Pick128(s + 64, i2), alpha), false);
        StoreOut(d + 192, _mm512_or_si512(Pick128(s + 64, i3), alpha), false);
    }
    tail(dst + 4 * i, src + 3 * i, pixels - i);
}

ORVU_AVX512 void Rgb8ToBGRA(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    Rgb24ToBGRA(dst, src, pixels, kRgbBgra, Ref.rgb8ToBGRA);
}

ORVU_AVX512 void Bgr8ToBGRA(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    Rgb24ToBGRA(dst, src, pixels, kBgrBgra, Ref.bgr8ToBGRA);
}

ORVU_AVX512 void Rgb8ToBGR(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    const __m512i i0 = Load(kRgbBgr[0]), i1 = Load(kRgbBgr[1]), i2 = Load(kRgbBgr[2]);
    size_t i = LeadUnits(dst, 3, pixels, 64);
    Ref.rgb8ToBGR(dst, src, i);
    const bool stream = StreamOutput(dst + 3 * i, 3 * (pixels - i), 64);
    for (; i + kStep <= pixels; i += kStep) {
        const uint8_t* s = src + 3 * i;
        if (stream) PrefetchAhead<3>(s);
        uint8_t* d = dst + 3 * i;
        StoreOut(d, Pick128(s, i0), stream);
        StoreOut(d + 64, Pick128(s + 32, i1), stream);
        StoreOut(d + 128, Pick128(s + 64, i2), stream);
    }
    EndStream(stream);
    Ref.rgb8ToBGR(dst + 3 * i, src + 3 * i, pixels - i);
}

}  // namespace

const PixelKernels* Avx512Kernels()
{
    if (!CpuHasAvx512Vbmi() || Avx2Kernels() == nullptr) return nullptr;
    static const PixelKernels s_kernels = [] {
        PixelKernels k = *Avx2Kernels();
        k.mono8ToBGRA = Mono8ToBGRA;
        k.mono8ToBGR = Mono8ToBGR;
        k.rgb8ToBGRA = Rgb8ToBGRA;
        k.rgb8ToBGR = Rgb8ToBGR;
        k.bgr8ToBGRA = Bgr8ToBGRA;
        return k;
    }();
    return &s_kernels;
}

}  // namespace Orvu
