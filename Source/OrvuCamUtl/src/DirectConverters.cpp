// Monochrome, RGB and BGR converters (8-bit samples and 16-bit containers) and PrepareLUT.
#include <string.h>

#include <algorithm>

#include "ConverterContract.h"
#include "LookupTables.h"
#include "PixelKernels.h"

namespace Orvu {
namespace {

// Frame kernel of ConvBGR8PToBGR: the source is already in B, G, R order, so each pixel's three
// bytes are copied unchanged.
void CopyBytes(uint8_t* dst, const uint8_t* src, size_t pixels)
{
    memcpy(dst, src, pixels * 3);
}

// 16-bit samples are narrowed a slice at a time into a buffer that stays in the first-level
// cache, and the slice then goes through the 8-bit kernel of the same layout; a null kernel
// means the narrowed samples are the output already.
CAM_API_STATUS RunN(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift,
                    bool bNeedsTables, unsigned samplesPerPixel, unsigned dstBytesPerPixel, FrameKernel kernel)
{
    // Runs before any byte is written. A null pointer returns its failure status with pDst
    // untouched, and so does a table-reading conversion before PrepareLUT when bNeedsTables is
    // set.
    CAM_API_STATUS status = CheckConverterArguments(pDst, pSrc, bNeedsTables);
    if (status != CAM_API_STS_SUCCESS) return status;
    const PixelKernels& k = ActiveKernels();
    uint8_t* dst = static_cast<uint8_t*>(pDst);
    const uint8_t* src = static_cast<const uint8_t*>(pSrc);
    const size_t pixels = PixelCount(uiWidth, uiHeight);
    // Used by ConvBGRNToBGR: its narrowed samples already lie in B, G, R order. The whole frame of
    // pixels x samplesPerPixel samples is therefore narrowed straight into pDst, with no slice.
    if (kernel == nullptr) {
        k.narrow16To8(dst, src, pixels * samplesPerPixel, ucShift);
        return CAM_API_STS_SUCCESS;
    }
    // The slice holds up to 2048 pixels of three 8-bit samples (6144 bytes), the largest
    // samplesPerPixel used here. A mono slice uses only its first 2048 bytes.
    constexpr size_t kSlicePixels = 2048;
    alignas(32) uint8_t slice[kSlicePixels * 3];
    // Each pass narrows n pixels, reading two bytes per sample, then converts them into dst. For
    // example, 5000 RGB pixels to BGRA run as 2048, 2048 and 904. The third pass reads from source
    // byte 4096 x 3 x 2 = 24576 and writes from destination byte 4096 x 4 = 16384.
    for (size_t done = 0; done < pixels;) {
        const size_t n = std::min(kSlicePixels, pixels - done);
        k.narrow16To8(slice, src + done * samplesPerPixel * 2, n * samplesPerPixel, ucShift);
        kernel(dst + done * dstBytesPerPixel, slice, n);
        done += n;
    }
    return CAM_API_STS_SUCCESS;
}

}  // namespace
}  // namespace Orvu

using Orvu::ActiveKernels;
using Orvu::RunN;
using Orvu::RunFrameKernel;

extern "C" {

// Builds the lookup tables on the first call. Later calls find them ready and return success
// without rebuilding. Conversions that read the tables report CAM_API_STS_NOT_READY until this has
// run.
CAM_API_STATUS PrepareLUT(void)
{
    Orvu::BuildLookupTables();
    return CAM_API_STS_SUCCESS;
}

CAM_API_STATUS ConvMono8ToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)
{
    // Only this 8-bit converter passes true: its kernel reads auiMono2BGRA, while the other 8-bit
    // kernels here only move bytes.
    return RunFrameKernel(pDst, pSrc, uiWidth, uiHeight, true, ActiveKernels().mono8ToBGRA);
}

CAM_API_STATUS ConvMono8ToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)
{
    return RunFrameKernel(pDst, pSrc, uiWidth, uiHeight, false, ActiveKernels().mono8ToBGR);
}

CAM_API_STATUS ConvRGB8PToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)
{
    return RunFrameKernel(pDst, pSrc, uiWidth, uiHeight, false, ActiveKernels().rgb8ToBGRA);
}

CAM_API_STATUS ConvRGB8PToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)
{
    return RunFrameKernel(pDst, pSrc, uiWidth, uiHeight, false, ActiveKernels().rgb8ToBGR);
}

CAM_API_STATUS ConvBGR8PToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)
{
    return RunFrameKernel(pDst, pSrc, uiWidth, uiHeight, false, ActiveKernels().bgr8ToBGRA);
}

CAM_API_STATUS ConvBGR8PToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)
{
    return RunFrameKernel(pDst, pSrc, uiWidth, uiHeight, false, Orvu::CopyBytes);
}

CAM_API_STATUS ConvMonoNToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift)
{
    // Passes true for the same table as ConvMono8ToBGRA. Each 16-bit sample keeps the low byte of
    // sample >> ucShift: with ucShift 4, the 12-bit value 0xABC gives 0xAB.
    return RunN(pDst, pSrc, uiWidth, uiHeight, ucShift, true, 1, 4, ActiveKernels().mono8ToBGRA);
}

CAM_API_STATUS ConvMonoNToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift)
{
    return RunN(pDst, pSrc, uiWidth, uiHeight, ucShift, false, 1, 3, ActiveKernels().mono8ToBGR);
}

CAM_API_STATUS ConvRGBNToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift)
{
    return RunN(pDst, pSrc, uiWidth, uiHeight, ucShift, false, 3, 4, ActiveKernels().rgb8ToBGRA);
}

CAM_API_STATUS ConvRGBNToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift)
{
    return RunN(pDst, pSrc, uiWidth, uiHeight, ucShift, false, 3, 3, ActiveKernels().rgb8ToBGR);
}

CAM_API_STATUS ConvBGRNToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift)
{
    return RunN(pDst, pSrc, uiWidth, uiHeight, ucShift, false, 3, 4, ActiveKernels().bgr8ToBGRA);
}

CAM_API_STATUS ConvBGRNToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift)
{
    return RunN(pDst, pSrc, uiWidth, uiHeight, ucShift, false, 3, 3, nullptr);
}

// Fixed shifts keep the top 8 of the 10, 12 or 16 significant bits.
#define ORVU_FIXED_SHIFT(name, base, shift)                                                  \
    CAM_API_STATUS name(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight) \
    {                                                                                        \
        return base(pDst, pSrc, uiWidth, uiHeight, shift);                                   \
    }

// For example, a Mono10 sample of 1023 shifted by 2 gives 255, and a Mono16 sample of 0x1234
// shifted by 8 gives 0x12.
ORVU_FIXED_SHIFT(ConvMono10ToBGRA, ConvMonoNToBGRA, 2)
ORVU_FIXED_SHIFT(ConvMono10ToBGR, ConvMonoNToBGR, 2)
ORVU_FIXED_SHIFT(ConvMono12ToBGRA, ConvMonoNToBGRA, 4)
ORVU_FIXED_SHIFT(ConvMono12ToBGR, ConvMonoNToBGR, 4)
ORVU_FIXED_SHIFT(ConvMono16ToBGRA, ConvMonoNToBGRA, 8)
ORVU_FIXED_SHIFT(ConvMono16ToBGR, ConvMonoNToBGR, 8)
ORVU_FIXED_SHIFT(ConvRGB10PToBGRA, ConvRGBNToBGRA, 2)
ORVU_FIXED_SHIFT(ConvRGB10PToBGR, ConvRGBNToBGR, 2)
ORVU_FIXED_SHIFT(ConvRGB12PToBGRA, ConvRGBNToBGRA, 4)
ORVU_FIXED_SHIFT(ConvRGB12PToBGR, ConvRGBNToBGR, 4)
ORVU_FIXED_SHIFT(ConvBGR10PToBGRA, ConvBGRNToBGRA, 2)
ORVU_FIXED_SHIFT(ConvBGR10PToBGR, ConvBGRNToBGR, 2)
ORVU_FIXED_SHIFT(ConvBGR12PToBGRA, ConvBGRNToBGRA, 4)
ORVU_FIXED_SHIFT(ConvBGR12PToBGR, ConvBGRNToBGR, 4)

#undef ORVU_FIXED_SHIFT

}  // extern "C"
