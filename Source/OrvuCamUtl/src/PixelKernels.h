// Inner loops of the direct converters and of ReverseImg. Each kernel exists as a plain scalar
// reference and, where the processor allows, as a vectorised version that produces the same
// bytes; ActiveKernels() hands out the fastest set for the running processor. Counts are in
// pixels (or YUV groups); pointers are byte pointers with no alignment requirement, and
// 16-bit samples are little-endian.
#ifndef ORVU_PIXEL_KERNELS_H
#define ORVU_PIXEL_KERNELS_H

#include <stddef.h>
#include <stdint.h>

namespace Orvu {

// Unit that ReverseImg moves as a whole.
enum class MirrorUnit {
    Byte1,    // one 8-bit pixel
    Byte2,    // one 16-bit sample
    Byte3,    // one 24-bit RGB pixel
    Byte6,    // one RGB pixel of three 16-bit words
    Uyvy,     // YUV 4:2:2 group U Y0 V Y1, reordered to U Y1 V Y0
    Uyyvyy,   // YUV 4:1:1 group U Y0 Y1 V Y2 Y3, reordered to U Y3 Y2 V Y1 Y0
};

struct PixelKernels {
    // grey -> grey, grey, grey, 255 / grey, grey, grey
    void (*mono8ToBGRA)(uint8_t* dst, const uint8_t* src, size_t pixels);
    void (*mono8ToBGR)(uint8_t* dst, const uint8_t* src, size_t pixels);
    // R, G, B -> B, G, R(, 255) and B, G, R -> B, G, R, 255
    void (*rgb8ToBGRA)(uint8_t* dst, const uint8_t* src, size_t pixels);
    void (*rgb8ToBGR)(uint8_t* dst, const uint8_t* src, size_t pixels);
    void (*bgr8ToBGRA)(uint8_t* dst, const uint8_t* src, size_t pixels);
    // 16-bit samples -> low byte of (sample >> shift)
    void (*narrow16To8)(uint8_t* dst, const uint8_t* src, size_t samples, unsigned shift);
    // YUV groups (4:2:2, 4:1:1) or pixels (4:4:4) -> BGRA / BGR
    void (*yuv422ToBGRA)(uint8_t* dst, const uint8_t* src, size_t groups);
    void (*yuv422ToBGR)(uint8_t* dst, const uint8_t* src, size_t groups);
    void (*yuv411ToBGRA)(uint8_t* dst, const uint8_t* src, size_t groups);
    void (*yuv411ToBGR)(uint8_t* dst, const uint8_t* src, size_t groups);
    void (*yuv444ToBGRA)(uint8_t* dst, const uint8_t* src, size_t pixels);
    void (*yuv444ToBGR)(uint8_t* dst, const uint8_t* src, size_t pixels);
    // dst gets the units of src in reverse order (each group reordered as MirrorUnit says)
    void (*reverseUnits)(uint8_t* dst, const uint8_t* src, size_t units, MirrorUnit unit);
};

// Plain scalar versions: the reference that the fast ones are tested against. The YUV and
// Mono-to-BGRA ones read the lookup tables, which must have been built.
extern const PixelKernels c_sReferenceKernels;

// SSE2 versions (every x86-64 processor); kernels that need byte shuffles are the reference ones.
const PixelKernels& Sse2Kernels();

// AVX2 versions, or null when the processor lacks AVX2.
const PixelKernels* Avx2Kernels();

// AVX-512 versions (with byte permutes) of the kernels that only move bytes, the AVX2 ones for
// the rest; null when the processor lacks them.
const PixelKernels* Avx512Kernels();

// The fastest set for the running processor.
const PixelKernels& ActiveKernels();

}  // namespace Orvu

#endif
