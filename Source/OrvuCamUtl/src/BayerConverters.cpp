// Exported Bayer converters: bilinear for 8-bit and 16-bit-container mosaics, adaptive for
// 8-bit ones. Each checks its pointers, refuses frames too small to demosaic and runs the
// widest kernel the processor has.
#include "BayerAdaptive.h"
#include "BayerBilinear.h"
#include "OrvuCamUtl.h"

namespace {

using Orvu::BayerOrder;
using Orvu::BayerOutput;

CAM_API_STATUS bilinear8(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, BayerOrder order,
                         BayerOutput output)
{
    if (pDst == nullptr || pSrc == nullptr)
        return CAM_API_STS_INVALID_PARAMETER;
    const Orvu::BayerFrame<uint8_t> frame{static_cast<const uint8_t*>(pSrc), uiWidth, uiHeight};
    return Orvu::bayerBilinear(static_cast<uint8_t*>(pDst), frame, order, output, Orvu::bayerBestSimd())
               ? CAM_API_STS_SUCCESS
               : CAM_API_STS_INVALID_PARAMETER;
}

CAM_API_STATUS bilinearN(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift,
                         BayerOrder order, BayerOutput output)
{
    if (pDst == nullptr || pSrc == nullptr)
        return CAM_API_STS_INVALID_PARAMETER;
    const Orvu::BayerFrame<uint16_t> frame{static_cast<const uint16_t*>(pSrc), uiWidth, uiHeight};
    return Orvu::bayerBilinear(static_cast<uint8_t*>(pDst), frame, order, output, ucShift, Orvu::bayerBestSimd())
               ? CAM_API_STS_SUCCESS
               : CAM_API_STS_INVALID_PARAMETER;
}

CAM_API_STATUS adaptive8(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, BayerOrder order,
                         BayerOutput output)
{
    if (pDst == nullptr || pSrc == nullptr)
        return CAM_API_STS_INVALID_PARAMETER;
    const Orvu::BayerFrame<uint8_t> frame{static_cast<const uint8_t*>(pSrc), uiWidth, uiHeight};
    return Orvu::bayerAdaptive(static_cast<uint8_t*>(pDst), frame, order, output, Orvu::bayerBestSimd())
               ? CAM_API_STS_SUCCESS
               : CAM_API_STS_INVALID_PARAMETER;
}

} // namespace

// The 10-bit and 12-bit converters keep the top 8 bits of their samples.
#define ORVU_BAYER_ORDER(ORDER)                                                                                    \
    CAM_API_STATUS ConvByr##ORDER##8ToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)     \
    {                                                                                                              \
        return bilinear8(pDst, pSrc, uiWidth, uiHeight, BayerOrder::ORDER, BayerOutput::BGRA);                     \
    }                                                                                                              \
    CAM_API_STATUS ConvByr##ORDER##8ToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)      \
    {                                                                                                              \
        return bilinear8(pDst, pSrc, uiWidth, uiHeight, BayerOrder::ORDER, BayerOutput::BGR);                      \
    }                                                                                                              \
    CAM_API_STATUS ConvByr##ORDER##NToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight,     \
                                           uint8_t ucShift)                                                        \
    {                                                                                                              \
        return bilinearN(pDst, pSrc, uiWidth, uiHeight, ucShift, BayerOrder::ORDER, BayerOutput::BGRA);            \
    }                                                                                                              \
    CAM_API_STATUS ConvByr##ORDER##NToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight,      \
                                          uint8_t ucShift)                                                         \
    {                                                                                                              \
        return bilinearN(pDst, pSrc, uiWidth, uiHeight, ucShift, BayerOrder::ORDER, BayerOutput::BGR);             \
    }                                                                                                              \
    CAM_API_STATUS ConvByr##ORDER##10ToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)    \
    {                                                                                                              \
        return ConvByr##ORDER##NToBGRA(pDst, pSrc, uiWidth, uiHeight, 2);                                          \
    }                                                                                                              \
    CAM_API_STATUS ConvByr##ORDER##10ToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)     \
    {                                                                                                              \
        return ConvByr##ORDER##NToBGR(pDst, pSrc, uiWidth, uiHeight, 2);                                           \
    }                                                                                                              \
    CAM_API_STATUS ConvByr##ORDER##12ToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)    \
    {                                                                                                              \
        return ConvByr##ORDER##NToBGRA(pDst, pSrc, uiWidth, uiHeight, 4);                                          \
    }                                                                                                              \
    CAM_API_STATUS ConvByr##ORDER##12ToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)     \
    {                                                                                                              \
        return ConvByr##ORDER##NToBGR(pDst, pSrc, uiWidth, uiHeight, 4);                                           \
    }                                                                                                              \
    CAM_API_STATUS ConvByr##ORDER##8ToBGRAACPI(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight) \
    {                                                                                                              \
        return adaptive8(pDst, pSrc, uiWidth, uiHeight, BayerOrder::ORDER, BayerOutput::BGRA);                     \
    }                                                                                                              \
    CAM_API_STATUS ConvByr##ORDER##8ToBGRACPI(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)  \
    {                                                                                                              \
        return adaptive8(pDst, pSrc, uiWidth, uiHeight, BayerOrder::ORDER, BayerOutput::BGR);                      \
    }

extern "C" {
ORVU_BAYER_ORDER(GR)
ORVU_BAYER_ORDER(RG)
ORVU_BAYER_ORDER(GB)
ORVU_BAYER_ORDER(BG)
}

#undef ORVU_BAYER_ORDER
