// YUV 4:1:1, 4:2:2 and 4:4:4 converters. The groups run through the frame in pixel order
// regardless of rows; pixels of an incomplete last group stay as they were.
#include "ConverterContract.h"
#include "PixelKernels.h"

using Orvu::ActiveKernels;
using Orvu::RunFrameKernel;

extern "C" {

CAM_API_STATUS ConvYUV411PToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)
{
    return RunFrameKernel(pDst, pSrc, uiWidth, uiHeight, true, ActiveKernels().yuv411ToBGRA, 4);
}

CAM_API_STATUS ConvYUV411PToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)
{
    return RunFrameKernel(pDst, pSrc, uiWidth, uiHeight, true, ActiveKernels().yuv411ToBGR, 4);
}

CAM_API_STATUS ConvYUV422PToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)
{
    return RunFrameKernel(pDst, pSrc, uiWidth, uiHeight, true, ActiveKernels().yuv422ToBGRA, 2);
}

CAM_API_STATUS ConvYUV422PToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)
{
    return RunFrameKernel(pDst, pSrc, uiWidth, uiHeight, true, ActiveKernels().yuv422ToBGR, 2);
}

CAM_API_STATUS ConvYUV444PToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)
{
    return RunFrameKernel(pDst, pSrc, uiWidth, uiHeight, true, ActiveKernels().yuv444ToBGRA, 1);
}

CAM_API_STATUS ConvYUV444PToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)
{
    return RunFrameKernel(pDst, pSrc, uiWidth, uiHeight, true, ActiveKernels().yuv444ToBGR, 1);
}

}  // extern "C"
