// What every converter of this library keeps (see ConverterFunc in OrvuCamUtl.h):
//   1. a null destination or source returns CAM_API_STS_INVALID_PARAMETER before anything else;
//   2. a converter that reads the lookup tables returns CAM_API_STS_NOT_READY until PrepareLUT
//      has run, writing nothing;
//   3. otherwise it writes width x height pixels, top-down and packed (BGRA: B, G, R, 255;
//      BGR: B, G, R), and returns CAM_API_STS_SUCCESS;
//   4. the pixel count is width x height in 32-bit unsigned arithmetic; sizes and buffers are
//      the caller's business, and source and destination never overlap.
// Exported converters are declared in OrvuCamUtl.h with ORVU_CAMUTL_API and defined extern "C".
#ifndef ORVU_CONVERTER_CONTRACT_H
#define ORVU_CONVERTER_CONTRACT_H

#include <stddef.h>
#include <stdint.h>

#include "LookupTables.h"
#include "OrvuCamUtl.h"

namespace Orvu {

// Rules 1 and 2: the checks every converter makes before touching memory.
inline CAM_API_STATUS CheckConverterArguments(const void* pDst, const void* pSrc, bool bNeedsTables)
{
    if (pDst == nullptr || pSrc == nullptr) return CAM_API_STS_INVALID_PARAMETER;
    if (bNeedsTables && !LookupTablesReady()) return CAM_API_STS_NOT_READY;
    return CAM_API_STS_SUCCESS;
}

inline uint32_t PixelCount(uint32_t uiWidth, uint32_t uiHeight)
{
    return uiWidth * uiHeight;  // 32-bit on purpose: part of the contract
}

// An inner loop over a run of units: pixels, or YUV groups of several pixels.
typedef void (*FrameKernel)(uint8_t* dst, const uint8_t* src, size_t units);

// The checks, then the kernel over the whole frame as one run of units; the pixels of an
// incomplete last unit stay as they were.
inline CAM_API_STATUS RunFrameKernel(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight,
                                     bool bNeedsTables, FrameKernel kernel, uint32_t uiPixelsPerUnit = 1)
{
    const CAM_API_STATUS status = CheckConverterArguments(pDst, pSrc, bNeedsTables);
    if (status != CAM_API_STS_SUCCESS) return status;
    kernel(static_cast<uint8_t*>(pDst), static_cast<const uint8_t*>(pSrc),
           PixelCount(uiWidth, uiHeight) / uiPixelsPerUnit);
    return CAM_API_STS_SUCCESS;
}

}  // namespace Orvu

#endif
