// The library's pixel-format dictionary and the lookup behind the pixel-format queries.
#ifndef ORVU_PIXEL_FORMAT_DIC_H
#define ORVU_PIXEL_FORMAT_DIC_H

#include <stdint.h>

#include "OrvuCamTypes.h"

namespace Orvu {

enum : uint32_t {
    PIXEL_KIND_MONO = 1,
    PIXEL_KIND_RGB = 2,
    PIXEL_KIND_BAYER = 4,
    PIXEL_KIND_YUV = 8,
};

struct PixelFormatDicEntry {
    CAM_PIXEL_FORMAT ePixelFormat;
    uint32_t uiColorCoding;
    uint32_t uiDataDepth;
    uint32_t uiKind;
    const char* pszName;
};

extern const PixelFormatDicEntry c_asPixelFormatDic[22];

// First row with this code, or null.
const PixelFormatDicEntry* FindPixelFormat(CAM_PIXEL_FORMAT ePixelFormat);

}  // namespace Orvu

#endif
