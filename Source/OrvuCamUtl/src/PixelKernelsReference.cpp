// Scalar reference kernels: the converters' rules written out plainly, pixel by pixel.
#include <string.h>

#include "LookupTables.h"
#include "PixelKernels.h"

namespace Orvu {
namespace {

// Writes one packed 32-bit pixel through memcpy, so dst needs no 4-byte alignment and the byte
// order is the host's.
inline void PutBGRA(uint8_t* dst, uint32_t pixel)
{
    memcpy(dst, &pixel, 4);  // little-endian: B, G, R, A
}

// Each grey byte picks one packed word from the 256-entry table auiMono2BGRA, and that word is
// stored as the whole pixel. dst must hold 4 * pixels bytes.
void Mono8ToBGRA(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i) PutBGRA(dst + 4 * i, auiMono2BGRA[src[i]]);
}

void Mono8ToBGR(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i) {
        // The grey value goes into all three channels, so dst needs 3 * pixels bytes. With zero
        // pixels nothing is touched.
        dst[3 * i] = dst[3 * i + 1] = dst[3 * i + 2] = src[i];
    }
}

void Rgb8ToBGRA(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i) {
        // The red and blue bytes swap places and alpha is set to 255. For example, source 10, 20,
        // 30 becomes 30, 20, 10, 255.
        dst[4 * i] = src[3 * i + 2];
        dst[4 * i + 1] = src[3 * i + 1];
        dst[4 * i + 2] = src[3 * i];
        dst[4 * i + 3] = 255;
    }
}

void Rgb8ToBGR(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    // This is the same swap as Rgb8ToBGRA without the alpha byte.
    for (size_t i = 0; i < pixels; ++i) {
        dst[3 * i] = src[3 * i + 2];
        dst[3 * i + 1] = src[3 * i + 1];
        dst[3 * i + 2] = src[3 * i];
    }
}

void Bgr8ToBGRA(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i) {
        // The channels are already in B, G, R order, so only the opaque alpha byte is added.
        dst[4 * i] = src[3 * i];
        dst[4 * i + 1] = src[3 * i + 1];
        dst[4 * i + 2] = src[3 * i + 2];
        dst[4 * i + 3] = 255;
    }
}

void Narrow16To8(uint8_t* dst, const uint8_t* src, size_t samples, unsigned shift)
{
    for (size_t i = 0; i < samples; ++i) {
        // The sample is built from its two bytes as little-endian, whatever the host order or
        // alignment. For example, bytes 0x34, 0x12 give 0x1234; a shift of 4 gives 0x123, which
        // the cast truncates to 0x23.
        uint32_t v = static_cast<uint32_t>(src[2 * i]) | (static_cast<uint32_t>(src[2 * i + 1]) << 8);
        // A shift of 16 or more gives 0. This also keeps the shift from reaching 32 or more, where
        // shifting a 32-bit value is undefined.
        dst[i] = shift >= 16 ? 0 : static_cast<uint8_t>(v >> shift);
    }
}

// One YUV pixel through the tables into 4 bytes B, G, R, 255 or 3 bytes B, G, R; k is the
// green row of the pixel's U and V.
template <bool kBGR>
inline void PutYuv(uint8_t* dst, uint32_t u, uint32_t y, uint32_t v, uint32_t k)
{
    // Every table is indexed as row * 256 + y, with the row taken from U, V or the green row k.
    // The BGR path reads one byte from each table. The BGRA path adds three 32-bit table words and
    // stores the sum as one pixel.
    if (kBGR) {
        dst[0] = aucYU2B[u * 256 + y];
        dst[1] = aucYUV2G[k * 256 + y];
        dst[2] = aucYV2R[v * 256 + y];
    } else {
        PutBGRA(dst, auiYUV2G[k * 256 + y] + auiYV2R[v * 256 + y] + aucYU2B[u * 256 + y]);
    }
}

template <bool kBGR>
constexpr size_t kYuvOut = kBGR ? 3 : 4;

template <bool kBGR>
void Yuv422(uint8_t* dst, const uint8_t* src, size_t groups)
{
    constexpr size_t out = kYuvOut<kBGR>;
    // Each 4-byte group U Y0 V Y1 gives two pixels that share U, V and one green-row lookup.
    // groups is therefore pixels / 2, and dst advances by two output pixels per group.
    for (size_t g = 0; g < groups; ++g, src += 4, dst += 2 * out) {
        uint32_t u = src[0], v = src[2];
        uint32_t k = auiYUVC_UV[u * 256 + v];
        PutYuv<kBGR>(dst, u, src[1], v, k);
        PutYuv<kBGR>(dst + out, u, src[3], v, k);
    }
}

template <bool kBGR>
void Yuv411(uint8_t* dst, const uint8_t* src, size_t groups)
{
    constexpr size_t out = kYuvOut<kBGR>;
    // Each 6-byte group U Y0 Y1 V Y2 Y3 gives four pixels that share one chroma pair. V sits at
    // offset 3, and the lumas are at offsets 1, 2, 4 and 5.
    for (size_t g = 0; g < groups; ++g, src += 6, dst += 4 * out) {
        uint32_t u = src[0], v = src[3];
        uint32_t k = auiYUVC_UV[u * 256 + v];
        PutYuv<kBGR>(dst, u, src[1], v, k);
        PutYuv<kBGR>(dst + out, u, src[2], v, k);
        PutYuv<kBGR>(dst + 2 * out, u, src[4], v, k);
        PutYuv<kBGR>(dst + 3 * out, u, src[5], v, k);
    }
}

template <bool kBGR>
void Yuv444(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    // Each 3-byte pixel U Y V carries its own chroma, so the green row is looked up once per
    // pixel.
    for (size_t i = 0; i < pixels; ++i, src += 3, dst += kYuvOut<kBGR>) {
        uint32_t u = src[0], v = src[2];
        PutYuv<kBGR>(dst, u, src[1], v, auiYUVC_UV[u * 256 + v]);
    }
}

// Unit i of dst takes unit units - 1 - i of src, so dst and src must not overlap. Zero units
// writes nothing.
void ReverseUnits(uint8_t* dst, const uint8_t* src, size_t units, MirrorUnit unit)
{
    switch (unit) {
    case MirrorUnit::Byte1:
    case MirrorUnit::Byte2:
    case MirrorUnit::Byte3:
    case MirrorUnit::Byte6: {
        const size_t size = unit == MirrorUnit::Byte1 ? 1 : unit == MirrorUnit::Byte2 ? 2 : unit == MirrorUnit::Byte3 ? 3 : 6;
        for (size_t i = 0; i < units; ++i) memcpy(dst + i * size, src + (units - 1 - i) * size, size);
        break;
    }
    // The 4-byte groups move as wholes, and their two lumas swap so pixel order also reverses
    // inside the group: U Y0 V Y1 becomes U Y1 V Y0.
    case MirrorUnit::Uyvy:
        for (size_t i = 0; i < units; ++i) {
            const uint8_t* s = src + (units - 1 - i) * 4;
            uint8_t* d = dst + i * 4;
            d[0] = s[0];
            d[1] = s[3];
            d[2] = s[2];
            d[3] = s[1];
        }
        break;
    // U Y0 Y1 V Y2 Y3 becomes U Y3 Y2 V Y1 Y0: chroma stays in place and the four lumas reverse.
    case MirrorUnit::Uyyvyy:
        for (size_t i = 0; i < units; ++i) {
            const uint8_t* s = src + (units - 1 - i) * 6;
            uint8_t* d = dst + i * 6;
            d[0] = s[0];
            d[1] = s[5];
            d[2] = s[4];
            d[3] = s[3];
            d[4] = s[2];
            d[5] = s[1];
        }
        break;
    }
}

}  // namespace

// The initialiser is positional, so these 13 entries must follow the field order of PixelKernels.
const PixelKernels c_sReferenceKernels = {
    Mono8ToBGRA,    Mono8ToBGR,    Rgb8ToBGRA,     Rgb8ToBGR,     Bgr8ToBGRA,     Narrow16To8,  Yuv422<false>,
    Yuv422<true>,   Yuv411<false>, Yuv411<true>,   Yuv444<false>, Yuv444<true>,   ReverseUnits,
};

const PixelKernels& ActiveKernels()
{
    // The function-local static picks the kernels once, on the first call: AVX-512 when that probe
    // returns non-null, else AVX2, else SSE2. The scalar table itself is never chosen here.
    static const PixelKernels* s_pActive = Avx512Kernels() ? Avx512Kernels()
                                           : Avx2Kernels() ? Avx2Kernels()
                                                           : &Sse2Kernels();
    return *s_pActive;
}

}  // namespace Orvu
