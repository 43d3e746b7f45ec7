// ReverseImg: a copy of a frame in its own pixel format, mirrored and/or flipped by whole
// pixels (or whole YUV groups, whose pixels are reordered inside the group).
#include <string.h>

#include "OrvuCamUtl.h"
#include "PixelKernels.h"

namespace Orvu {
namespace {

struct MirrorLayout {
    // This is the element that ReverseUnits moves as a whole: one pixel, or one YUV group.
    MirrorUnit unit;
    size_t unitsPerRow;
    size_t bytesPerRow;
    size_t unitsPerFrame;  // the run that a 180-degree turn reverses
    size_t frameBytes;     // what a plain copy copies
};

// Formats not listed return false, and ReverseImg then answers CAM_API_STS_UNSUCCESSFUL. Sizes are
// computed in size_t, so large frames do not wrap at 32 bits.
bool FindMirrorLayout(CAM_PIXEL_FORMAT ePixelFormat, size_t w, size_t h, MirrorLayout& layout)
{
    switch (ePixelFormat) {
    case Mono8:
    case BayerGR8:
    case BayerRG8:
    case BayerGB8:
    case BayerBG8:
        layout = {MirrorUnit::Byte1, w, w, w * h, w * h};
        return true;
    case Mono10:
    case Mono12:
    case Mono16:
    case BayerGR10:
    case BayerRG10:
    case BayerGB10:
    case BayerBG10:
    case BayerGR12:
    case BayerRG12:
    case BayerGB12:
    case BayerBG12:
        layout = {MirrorUnit::Byte2, w, 2 * w, w * h, 2 * w * h};
        return true;
    case RGB8:
    case BGR8:
        layout = {MirrorUnit::Byte3, w, 3 * w, w * h, 3 * w * h};
        return true;
    case RGB10:
    case BGR10:
    case BGR12:
        layout = {MirrorUnit::Byte6, w, 6 * w, w * h, 6 * w * h};
        return true;
    case YUV411_8_UYYVYY:
        // Four pixels fill one 6-byte group. For example, w = 8 and h = 2 give 2 units and 12
        // bytes per row, and 4 units and 24 bytes per frame.
        layout = {MirrorUnit::Uyyvyy, w / 4, 3 * w / 2, w * h / 4, 3 * w * h / 2};
        return true;
    case YUV422_8_UYVY:
        // Two pixels fill one 4-byte group. For example, w = 6 gives 3 units in 12 bytes per row.
        layout = {MirrorUnit::Uyvy, w / 2, 2 * w, w * h / 2, 2 * w * h};
        return true;
    default:
        return false;
    }
}

}  // namespace
}  // namespace Orvu

// The copy goes from pSrc to pDst, which must not overlap, because the kernels and memcpy read the
// source after writing the destination.
extern "C" CAM_API_STATUS ReverseImg(void* pDst, const void* pSrc, CAM_PIXEL_FORMAT ePixelFormat, uint32_t uiWidth,
                                     uint32_t uiHeight, bool bReverseX, bool bReverseY)
{
    if (pDst == nullptr || pSrc == nullptr) return CAM_API_STS_INVALID_PARAMETER;
    Orvu::MirrorLayout layout;
    if (!Orvu::FindMirrorLayout(ePixelFormat, uiWidth, uiHeight, layout)) return CAM_API_STS_UNSUCCESSFUL;

    uint8_t* dst = static_cast<uint8_t*>(pDst);
    const uint8_t* src = static_cast<const uint8_t*>(pSrc);
    const Orvu::PixelKernels& kernels = Orvu::ActiveKernels();
    const size_t h = uiHeight;
    // Reversing the whole frame as one run of units mirrors and flips it at once. The last unit of
    // the last row becomes the first unit of the first row.
    if (bReverseX && bReverseY) {
        kernels.reverseUnits(dst, src, layout.unitsPerFrame, layout.unit);
    } else if (bReverseX) {
        for (size_t row = 0; row < h; ++row) {
            kernels.reverseUnits(dst + row * layout.bytesPerRow, src + row * layout.bytesPerRow, layout.unitsPerRow,
                                 layout.unit);
        }
    } else if (bReverseY) {
        // Rows are copied whole in reverse order, so pixel order inside each row stays unchanged.
        for (size_t row = 0; row < h; ++row) {
            memcpy(dst + row * layout.bytesPerRow, src + (h - 1 - row) * layout.bytesPerRow, layout.bytesPerRow);
        }
    } else if (layout.frameBytes != 0) {
        memcpy(dst, src, layout.frameBytes);
    }
    return CAM_API_STS_SUCCESS;
}
