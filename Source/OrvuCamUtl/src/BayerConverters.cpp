// Exported Bayer converters: bilinear for 8-bit and 16-bit-container mosaics, adaptive for
// 8-bit ones. Each checks its pointers, refuses frames too small to demosaic and runs the
// widest kernel the processor has.
#include "BayerAdaptive.h"
#include "BayerBilinear.h"
#include "ConverterContract.h"

namespace {

using Orvu::BayerFrame;
using Orvu::BayerOrder;
using Orvu::BayerOutput;

// The contract's checks, then one demosaicing of the frame; too small a frame is refused.
template <typename Sample, class Demosaic>
CAM_API_STATUS demosaic(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, Demosaic run)
{
    // A failing status from the pointer checks is returned unchanged, and nothing is written.
    const CAM_API_STATUS status = Orvu::CheckConverterArguments(pDst, pSrc, false);
    if (status != CAM_API_STS_SUCCESS)
        return status;
    // The frame only wraps the caller's buffer with the given width and height; the sample type
    // decides whether the source is read as bytes or 16-bit words.
    const BayerFrame<Sample> frame{static_cast<const Sample*>(pSrc), uiWidth, uiHeight};
    // A false from the demosaicing, meaning a frame too small to convert, becomes
    // CAM_API_STS_INVALID_PARAMETER; in that case dst is left untouched.
    return run(static_cast<uint8_t*>(pDst), frame) ? CAM_API_STS_SUCCESS : CAM_API_STS_INVALID_PARAMETER;
}

// Bilinear conversion of byte samples, where each mean is the output byte with no shift.
CAM_API_STATUS bilinear8(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, BayerOrder order,
                         BayerOutput output)
{
    // The lambda captures order and output by reference, which holds because demosaic calls it
    // before returning.
    return demosaic<uint8_t>(pDst, pSrc, uiWidth, uiHeight, [&](uint8_t* dst, const BayerFrame<uint8_t>& frame) {
        // The instruction set is chosen again on each call, so every frame runs the widest kernel
        // set the processor reports.
        return Orvu::bayerBilinear(dst, frame, order, output, Orvu::bayerBestSimd());
    });
}

// ucShift drops low bits from each mean; for example, with shift 2 a mean of 1000 becomes 250.
CAM_API_STATUS bilinearN(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift,
                         BayerOrder order, BayerOutput output)
{
    // The source is read as 16-bit words, two bytes per sample, whatever the bit depth inside
    // them.
    return demosaic<uint16_t>(pDst, pSrc, uiWidth, uiHeight, [&](uint8_t* dst, const BayerFrame<uint16_t>& frame) {
        return Orvu::bayerBilinear(dst, frame, order, output, ucShift, Orvu::bayerBestSimd());
    });
}

// Adaptive conversion exists only for byte samples; there is no 16-bit form of it.
CAM_API_STATUS adaptive8(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, BayerOrder order,
                         BayerOutput output)
{
    // Like the bilinear paths, this goes through demosaic, so pointer checks and the too-small
    // refusal work the same way.
    return demosaic<uint8_t>(pDst, pSrc, uiWidth, uiHeight, [&](uint8_t* dst, const BayerFrame<uint8_t>& frame) {
        return Orvu::bayerAdaptive(dst, frame, order, output, Orvu::bayerBestSimd());
    });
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
// Each order expands to ten C-linkage functions, forty in all; the 10-bit and 12-bit ones call the
// N forms with shifts 2 and 4, so 1023 >> 2 and 4095 >> 4 both give 255. The two adaptive ones
// write BGRA and BGR respectively.
ORVU_BAYER_ORDER(GR)
ORVU_BAYER_ORDER(RG)
ORVU_BAYER_ORDER(GB)
ORVU_BAYER_ORDER(BG)
}

#undef ORVU_BAYER_ORDER
