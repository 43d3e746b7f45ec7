// Converter choice by pixel format and destination kind, and the Bayer conversion mode.
#include <atomic>

#include "ConverterContract.h"

namespace Orvu {
namespace {

// Any value is kept as given; only BAYER_CONV_ACPI selects the adaptive converters.
std::atomic<BAYER_CONV_MODE> s_eBayerConvMode{BAYER_CONV_BILINEAR};

// One pixel format's converters to one destination kind.
struct ConverterChoice {
    ConverterFunc color;     // colour flag set (bilinear for Bayer formats)
    ConverterFunc adaptive;  // 8-bit Bayer formats in BAYER_CONV_ACPI mode, else null
    ConverterFunc mono;      // colour flag clear
};

// Returns false for an unknown format and leaves c untouched; on true, all three entries are set,
// with adaptive null except for 8-bit Bayer formats.
bool ChooseConverters(CAM_PIXEL_FORMAT ePixelFormat, bool bBGRA, ConverterChoice& c)
{
// For formats without a mosaic, colour and mono requests get the same converter.
#define ORVU_SAME(a, b) c = bBGRA ? ConverterChoice{a, nullptr, a} : ConverterChoice{b, nullptr, b}
// Mono requests for 10- and 12-bit Bayer formats use the Mono converters of the same depth, which
// read the mosaic samples as grey values.
#define ORVU_BAYER(a, b, monoA, monoB) c = bBGRA ? ConverterChoice{a, nullptr, monoA} : ConverterChoice{b, nullptr, monoB}
// 8-bit Bayer formats add their adaptive converters and fall back to Mono8 for mono requests.
#define ORVU_BAYER8(a, b, acpiA, acpiB) \
    c = bBGRA ? ConverterChoice{a, acpiA, ConvMono8ToBGRA} : ConverterChoice{b, acpiB, ConvMono8ToBGR}
    switch (ePixelFormat) {
    case Mono8: ORVU_SAME(ConvMono8ToBGRA, ConvMono8ToBGR); return true;
    case Mono10: ORVU_SAME(ConvMono10ToBGRA, ConvMono10ToBGR); return true;
    case Mono12: ORVU_SAME(ConvMono12ToBGRA, ConvMono12ToBGR); return true;
    case Mono16: ORVU_SAME(ConvMono16ToBGRA, ConvMono16ToBGR); return true;
    case BayerGR8: ORVU_BAYER8(ConvByrGR8ToBGRA, ConvByrGR8ToBGR, ConvByrGR8ToBGRAACPI, ConvByrGR8ToBGRACPI); return true;
    case BayerRG8: ORVU_BAYER8(ConvByrRG8ToBGRA, ConvByrRG8ToBGR, ConvByrRG8ToBGRAACPI, ConvByrRG8ToBGRACPI); return true;
    case BayerGB8: ORVU_BAYER8(ConvByrGB8ToBGRA, ConvByrGB8ToBGR, ConvByrGB8ToBGRAACPI, ConvByrGB8ToBGRACPI); return true;
    case BayerBG8: ORVU_BAYER8(ConvByrBG8ToBGRA, ConvByrBG8ToBGR, ConvByrBG8ToBGRAACPI, ConvByrBG8ToBGRACPI); return true;
    case BayerGR10: ORVU_BAYER(ConvByrGR10ToBGRA, ConvByrGR10ToBGR, ConvMono10ToBGRA, ConvMono10ToBGR); return true;
    case BayerRG10: ORVU_BAYER(ConvByrRG10ToBGRA, ConvByrRG10ToBGR, ConvMono10ToBGRA, ConvMono10ToBGR); return true;
    case BayerGB10: ORVU_BAYER(ConvByrGB10ToBGRA, ConvByrGB10ToBGR, ConvMono10ToBGRA, ConvMono10ToBGR); return true;
    case BayerBG10: ORVU_BAYER(ConvByrBG10ToBGRA, ConvByrBG10ToBGR, ConvMono10ToBGRA, ConvMono10ToBGR); return true;
    case BayerGR12: ORVU_BAYER(ConvByrGR12ToBGRA, ConvByrGR12ToBGR, ConvMono12ToBGRA, ConvMono12ToBGR); return true;
    case BayerRG12: ORVU_BAYER(ConvByrRG12ToBGRA, ConvByrRG12ToBGR, ConvMono12ToBGRA, ConvMono12ToBGR); return true;
    case BayerGB12: ORVU_BAYER(ConvByrGB12ToBGRA, ConvByrGB12ToBGR, ConvMono12ToBGRA, ConvMono12ToBGR); return true;
    case BayerBG12: ORVU_BAYER(ConvByrBG12ToBGRA, ConvByrBG12ToBGR, ConvMono12ToBGRA, ConvMono12ToBGR); return true;
    case RGB8: ORVU_SAME(ConvRGB8PToBGRA, ConvRGB8PToBGR); return true;
    case BGR8: ORVU_SAME(ConvBGR8PToBGRA, ConvBGR8PToBGR); return true;
    case BGR10: ORVU_SAME(ConvBGR10PToBGRA, ConvBGR10PToBGR); return true;
    case BGR12: ORVU_SAME(ConvBGR12PToBGRA, ConvBGR12PToBGR); return true;
    case YUV411_8_UYYVYY: ORVU_SAME(ConvYUV411PToBGRA, ConvYUV411PToBGR); return true;
    case YUV422_8_UYVY: ORVU_SAME(ConvYUV422PToBGRA, ConvYUV422PToBGR); return true;
    case YUV8_UYV: ORVU_SAME(ConvYUV444PToBGRA, ConvYUV444PToBGR); return true;
    default: return false;  // RGB10 and RGB12 included: no format leads to their converters
    }
#undef ORVU_SAME
#undef ORVU_BAYER
#undef ORVU_BAYER8
}

// The checks run in order: a mono request returns c.mono whatever the mode; a colour request gets
// the adaptive converter only when the format has one and the mode is BAYER_CONV_ACPI; otherwise
// it gets c.color. For example, BayerRG10 in ACPI mode still yields ConvByrRG10ToBGRA, because its
// adaptive entry is null.
ConverterFunc GetConverter(CAM_PIXEL_FORMAT ePixelFormat, bool bColor, bool bBGRA)
{
    ConverterChoice c;
    if (!ChooseConverters(ePixelFormat, bBGRA, c)) return nullptr;
    if (!bColor) return c.mono;
    // The mode is read on each call, so a converter already handed out keeps its algorithm after
    // SetBayerConvMode changes the mode.
    if (c.adaptive != nullptr && s_eBayerConvMode.load(std::memory_order_relaxed) == BAYER_CONV_ACPI) {
        return c.adaptive;
    }
    return c.color;
}

}  // namespace
}  // namespace Orvu

extern "C" {

ConverterFunc GetBGRAConverter(CAM_PIXEL_FORMAT ePixelFormat, bool bColor)
{
    return Orvu::GetConverter(ePixelFormat, bColor, true);
}

ConverterFunc GetBGRConverter(CAM_PIXEL_FORMAT ePixelFormat, bool bColor)
{
    return Orvu::GetConverter(ePixelFormat, bColor, false);
}

CAM_API_STATUS ConvImage(int32_t iDstKind, CAM_PIXEL_FORMAT ePixelFormat, bool bColor, void* pDst, const void* pSrc,
                         uint32_t uiWidth, uint32_t uiHeight)
{
    // Any destination kind other than CONV_DST_BGR selects the BGRA converters.
    ConverterFunc converter = Orvu::GetConverter(ePixelFormat, bColor, iDstKind != CONV_DST_BGR);
    // An unknown format fails here before any memory is touched; the converter itself then applies
    // the null and lookup-table checks of the contract.
    if (converter == nullptr) return CAM_API_STS_INVALID_PARAMETER;
    return converter(pDst, pSrc, uiWidth, uiHeight);
}

// Always succeeds and stores the mode without checking it; only later GetConverter calls see the
// new value.
CAM_API_STATUS SetBayerConvMode(BAYER_CONV_MODE eMode)
{
    // Relaxed ordering makes only the mode value itself atomic; it orders no other memory between
    // the thread that sets the mode and the threads that choose converters.
    Orvu::s_eBayerConvMode.store(eMode, std::memory_order_relaxed);
    return CAM_API_STS_SUCCESS;
}

}  // extern "C"
