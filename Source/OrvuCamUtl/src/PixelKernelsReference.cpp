// Scalar reference kernels: the converters' rules written out plainly, pixel by pixel.
#include <string.h>

#include "LookupTables.h"
#include "PixelKernels.h"

namespace Orvu {
namespace {

inline void PutBGRA(uint8_t* dst, uint32_t pixel)
{
    memcpy(dst, &pixel, 4);  // little-endian: B, G, R, A
}

void Mono8ToBGRA(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i) PutBGRA(dst + 4 * i, auiMono2BGRA[src[i]]);
}

void Mono8ToBGR(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i) {
        dst[3 * i] = dst[3 * i + 1] = dst[3 * i + 2] = src[i];
    }
}

void Rgb8ToBGRA(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i) {
        dst[4 * i] = src[3 * i + 2];
        dst[4 * i + 1] = src[3 * i + 1];
        dst[4 * i + 2] = src[3 * i];
        dst[4 * i + 3] = 255;
    }
}

void Rgb8ToBGR(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i) {
        dst[3 * i] = src[3 * i + 2];
        dst[3 * i + 1] = src[3 * i + 1];
        dst[3 * i + 2] = src[3 * i];
    }
}

void Bgr8ToBGRA(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i) {
        dst[4 * i] = src[3 * i];
        dst[4 * i + 1] = src[3 * i + 1];
        dst[4 * i + 2] = src[3 * i + 2];
        dst[4 * i + 3] = 255;
    }
}

void Narrow16To8(uint8_t* dst, const uint8_t* src, size_t samples, unsigned shift)
{
    for (size_t i = 0; i < samples; ++i) {
        uint32_t v = static_cast<uint32_t>(src[2 * i]) | (static_cast<uint32_t>(src[2 * i + 1]) << 8);
        dst[i] = shift >= 16 ? 0 : static_cast<uint8_t>(v >> shift);
    }
}

// One YUV pixel through the tables; k is the green row of the pixel's U and V.
inline uint32_t YuvToBGRA(uint32_t u, uint32_t y, uint32_t v, uint32_t k)
{
    return auiYUV2G[k * 256 + y] + auiYV2R[v * 256 + y] + aucYU2B[u * 256 + y];
}

inline void YuvToBGR(uint8_t* dst, uint32_t u, uint32_t y, uint32_t v, uint32_t k)
{
    dst[0] = aucYU2B[u * 256 + y];
    dst[1] = aucYUV2G[k * 256 + y];
    dst[2] = aucYV2R[v * 256 + y];
}

void Yuv422ToBGRA(uint8_t* dst, const uint8_t* src, size_t groups)
{
    for (size_t g = 0; g < groups; ++g, src += 4, dst += 8) {
        uint32_t u = src[0], v = src[2];
        uint32_t k = auiYUVC_UV[u * 256 + v];
        PutBGRA(dst, YuvToBGRA(u, src[1], v, k));
        PutBGRA(dst + 4, YuvToBGRA(u, src[3], v, k));
    }
}

void Yuv422ToBGR(uint8_t* dst, const uint8_t* src, size_t groups)
{
    for (size_t g = 0; g < groups; ++g, src += 4, dst += 6) {
        uint32_t u = src[0], v = src[2];
        uint32_t k = auiYUVC_UV[u * 256 + v];
        YuvToBGR(dst, u, src[1], v, k);
        YuvToBGR(dst + 3, u, src[3], v, k);
    }
}

void Yuv411ToBGRA(uint8_t* dst, const uint8_t* src, size_t groups)
{
    for (size_t g = 0; g < groups; ++g, src += 6, dst += 16) {
        uint32_t u = src[0], v = src[3];
        uint32_t k = auiYUVC_UV[u * 256 + v];
        PutBGRA(dst, YuvToBGRA(u, src[1], v, k));
        PutBGRA(dst + 4, YuvToBGRA(u, src[2], v, k));
        PutBGRA(dst + 8, YuvToBGRA(u, src[4], v, k));
        PutBGRA(dst + 12, YuvToBGRA(u, src[5], v, k));
    }
}

void Yuv411ToBGR(uint8_t* dst, const uint8_t* src, size_t groups)
{
    for (size_t g = 0; g < groups; ++g, src += 6, dst += 12) {
        uint32_t u = src[0], v = src[3];
        uint32_t k = auiYUVC_UV[u * 256 + v];
        YuvToBGR(dst, u, src[1], v, k);
        YuvToBGR(dst + 3, u, src[2], v, k);
        YuvToBGR(dst + 6, u, src[4], v, k);
        YuvToBGR(dst + 9, u, src[5], v, k);
    }
}

void Yuv444ToBGRA(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i, src += 3, dst += 4) {
        uint32_t u = src[0], v = src[2];
        PutBGRA(dst, YuvToBGRA(u, src[1], v, auiYUVC_UV[u * 256 + v]));
    }
}

void Yuv444ToBGR(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i, src += 3, dst += 3) {
        uint32_t u = src[0], v = src[2];
        YuvToBGR(dst, u, src[1], v, auiYUVC_UV[u * 256 + v]);
    }
}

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

const PixelKernels c_sReferenceKernels = {
    Mono8ToBGRA,  Mono8ToBGR,   Rgb8ToBGRA,   Rgb8ToBGR,    Bgr8ToBGRA,   Narrow16To8,  Yuv422ToBGRA,
    Yuv422ToBGR,  Yuv411ToBGRA, Yuv411ToBGR,  Yuv444ToBGRA, Yuv444ToBGR,  ReverseUnits,
};

const PixelKernels& ActiveKernels()
{
    static const PixelKernels* s_pActive = Avx2Kernels() ? Avx2Kernels() : &Sse2Kernels();
    return *s_pActive;
}

}  // namespace Orvu
