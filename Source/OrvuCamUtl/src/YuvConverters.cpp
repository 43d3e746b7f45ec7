// YUV 4:1:1, 4:2:2 and 4:4:4 converters. The groups run through the frame in pixel order
// regardless of rows; pixels of an incomplete last group stay as they were.
#include "ConverterContract.h"
#include "PixelKernels.h"

namespace Orvu {
namespace {

typedef void (*YuvKernel)(uint8_t* dst, const uint8_t* src, size_t groups);

CAM_API_STATUS RunYuv(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint32_t uiPixelsPerGroup,
                      YuvKernel kernel)
{
    CAM_API_STATUS status = CheckConverterArguments(pDst, pSrc, true);
    if (status != CAM_API_STS_SUCCESS) return status;
    kernel(static_cast<uint8_t*>(pDst), static_cast<const uint8_t*>(pSrc),
           PixelCount(uiWidth, uiHeight) / uiPixelsPerGroup);
    return CAM_API_STS_SUCCESS;
}

}  // namespace
}  // namespace Orvu

using Orvu::ActiveKernels;
using Orvu::RunYuv;

extern "C" {

CAM_API_STATUS ConvYUV411PToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)
{
    return RunYuv(pDst, pSrc, uiWidth, uiHeight, 4, ActiveKernels().yuv411ToBGRA);
}

CAM_API_STATUS ConvYUV411PToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)
{
    return RunYuv(pDst, pSrc, uiWidth, uiHeight, 4, ActiveKernels().yuv411ToBGR);
}

CAM_API_STATUS ConvYUV422PToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)
{
    return RunYuv(pDst, pSrc, uiWidth, uiHeight, 2, ActiveKernels().yuv422ToBGRA);
}

CAM_API_STATUS ConvYUV422PToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)
{
    return RunYuv(pDst, pSrc, uiWidth, uiHeight, 2, ActiveKernels().yuv422ToBGR);
}

CAM_API_STATUS ConvYUV444PToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)
{
    return RunYuv(pDst, pSrc, uiWidth, uiHeight, 1, ActiveKernels().yuv444ToBGRA);
}

CAM_API_STATUS ConvYUV444PToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)
{
    return RunYuv(pDst, pSrc, uiWidth, uiHeight, 1, ActiveKernels().yuv444ToBGR);
}

}  // extern "C"
