/*
 * Maps camera pixel-format codes to a colour coding, a significant bit depth, a kind and a name,
 * and FindPixelFormat searches them in order. DataDepth, IsMonochromic and IsPixelBayer read the
 * matching entry. When the code is absent, they fall back to 0, true and false. BitPerPixel
 * instead reads bits 16 to 23 of the code itself, so it answers even for codes outside the
 * dictionary.
 */
#include "PixelFormatDic.h"

#include "OrvuCamUtl.h"

namespace Orvu {

const PixelFormatDicEntry c_asPixelFormatDic[22] = {
    {Mono8, 0, 8, PIXEL_KIND_MONO, "Mono8"},
    {Mono10, 0, 10, PIXEL_KIND_MONO, "Mono10"},
    {Mono12, 0, 12, PIXEL_KIND_MONO, "Mono12"},
    {Mono16, 0, 16, PIXEL_KIND_MONO, "Mono16"},
    {BayerGR8, 0x60, 8, PIXEL_KIND_BAYER, "BayerGR8"},
    {BayerRG8, 0x63, 8, PIXEL_KIND_BAYER, "BayerRG8"},
    {BayerGB8, 0x66, 8, PIXEL_KIND_BAYER, "BayerGB8"},
    {BayerBG8, 0x69, 8, PIXEL_KIND_BAYER, "BayerBG8"},
    {BayerGR10, 0x60, 10, PIXEL_KIND_BAYER, "BayerGR10"},
    {BayerRG10, 0x63, 10, PIXEL_KIND_BAYER, "BayerRG10"},
    {BayerGB10, 0x66, 10, PIXEL_KIND_BAYER, "BayerGB10"},
    {BayerBG10, 0x69, 10, PIXEL_KIND_BAYER, "BayerBG10"},
    {BayerGR12, 0x60, 12, PIXEL_KIND_BAYER, "BayerGR12"},
    {BayerRG12, 0x63, 12, PIXEL_KIND_BAYER, "BayerRG12"},
    {BayerGB12, 0x66, 12, PIXEL_KIND_BAYER, "BayerGB12"},
    {BayerBG12, 0x69, 12, PIXEL_KIND_BAYER, "BayerBG12"},
    {RGB8, 0x20, 8, PIXEL_KIND_RGB, "RGB8"},
    {BGR8, 4, 8, PIXEL_KIND_RGB, "BGR8"},
    {BGR10, 4, 10, PIXEL_KIND_RGB, "BGR10"},
    {YUV411_8_UYYVYY, 0x42, 8, PIXEL_KIND_YUV, "YUV411_8_UYYVYY"},
    {YUV422_8_UYVY, 0x4A, 8, PIXEL_KIND_YUV, "YUV422_8_UYVY"},
    {YUV8_UYV, 0x52, 8, PIXEL_KIND_YUV, "YUV8_UYV"},
};

const PixelFormatDicEntry* FindPixelFormat(CAM_PIXEL_FORMAT ePixelFormat)
{
    for (const PixelFormatDicEntry& entry : c_asPixelFormatDic) {
        if (entry.ePixelFormat == ePixelFormat) return &entry;
    }
    return nullptr;
}

}  // namespace Orvu

extern "C" {

uint32_t BitPerPixel(CAM_PIXEL_FORMAT ePixelFormat)
{
    // For example, a code of 0x01100005 gives 0x10, that is 16.
    return (ePixelFormat >> 16) & 0xFF;
}

uint8_t DataDepth(CAM_PIXEL_FORMAT ePixelFormat)
{
    const Orvu::PixelFormatDicEntry* entry = Orvu::FindPixelFormat(ePixelFormat);
    // Reports the significant bits from the table, such as 10 for Mono10, or 0 for a code with no
    // entry.
    return entry ? static_cast<uint8_t>(entry->uiDataDepth) : 0;
}

// Codes the dictionary does not know count as monochrome, as callers have always seen it.
bool IsMonochromic(CAM_PIXEL_FORMAT ePixelFormat)
{
    const Orvu::PixelFormatDicEntry* entry = Orvu::FindPixelFormat(ePixelFormat);
    return entry ? entry->uiKind == Orvu::PIXEL_KIND_MONO : true;
}

bool IsPixelBayer(CAM_PIXEL_FORMAT ePixelFormat)
{
    const Orvu::PixelFormatDicEntry* entry = Orvu::FindPixelFormat(ePixelFormat);
    return entry ? entry->uiKind == Orvu::PIXEL_KIND_BAYER : false;
}

}  // extern "C"
