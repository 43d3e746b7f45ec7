// Public interface of the image conversion library libOrvuCamUtl_64: pixel-format queries,
// converters to 32-bit BGRA and 24-bit BGR, the dispatch that picks one, mirroring, and the
// raw image and BMP file functions. No function lets an exception out.
#ifndef ORVU_CAM_UTL_H
#define ORVU_CAM_UTL_H

#include <stdint.h>

#include "OrvuCamTypes.h"

#define ORVU_CAMUTL_API __attribute__((visibility("default")))

// Demosaicing of the 8-bit Bayer formats chosen by the dispatch.
typedef uint32_t BAYER_CONV_MODE;
enum : uint32_t {
    BAYER_CONV_BILINEAR = 0,
    BAYER_CONV_ACPI = 1,  // adaptive colour plane interpolation
};

// Destination kind of ConvImage; every value but CONV_DST_BGR means BGRA.
enum : int32_t {
    CONV_DST_BGRA = 0,
    CONV_DST_BGR = 1,
};

// A converter writes width x height pixels of B, G, R, 255 (BGRA) or B, G, R (BGR) to pDst
// from the packed source frame. It returns CAM_API_STS_INVALID_PARAMETER for a null pointer,
// CAM_API_STS_NOT_READY when it needs the lookup tables before PrepareLUT, else success.
typedef CAM_API_STATUS (*ConverterFunc)(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);

#ifdef __cplusplus
extern "C" {
#endif

// Pixel-format queries
ORVU_CAMUTL_API uint32_t BitPerPixel(CAM_PIXEL_FORMAT ePixelFormat);
ORVU_CAMUTL_API uint8_t DataDepth(CAM_PIXEL_FORMAT ePixelFormat);
ORVU_CAMUTL_API bool IsMonochromic(CAM_PIXEL_FORMAT ePixelFormat);
ORVU_CAMUTL_API bool IsPixelBayer(CAM_PIXEL_FORMAT ePixelFormat);

// Lookup tables used by the Mono-to-BGRA and YUV converters
ORVU_CAMUTL_API CAM_API_STATUS PrepareLUT(void);

// Monochrome
ORVU_CAMUTL_API CAM_API_STATUS ConvMono8ToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvMono8ToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvMonoNToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift);
ORVU_CAMUTL_API CAM_API_STATUS ConvMonoNToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift);
ORVU_CAMUTL_API CAM_API_STATUS ConvMono10ToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvMono10ToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvMono12ToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvMono12ToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvMono16ToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvMono16ToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);

// RGB and BGR
ORVU_CAMUTL_API CAM_API_STATUS ConvRGB8PToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvRGB8PToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvBGR8PToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvBGR8PToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvRGBNToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift);
ORVU_CAMUTL_API CAM_API_STATUS ConvRGBNToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift);
ORVU_CAMUTL_API CAM_API_STATUS ConvBGRNToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift);
ORVU_CAMUTL_API CAM_API_STATUS ConvBGRNToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift);
ORVU_CAMUTL_API CAM_API_STATUS ConvRGB10PToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvRGB10PToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvRGB12PToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvRGB12PToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvBGR10PToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvBGR10PToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvBGR12PToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvBGR12PToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);

// YUV (U, V and Y samples of 8 bits)
ORVU_CAMUTL_API CAM_API_STATUS ConvYUV411PToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvYUV411PToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvYUV422PToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvYUV422PToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvYUV444PToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvYUV444PToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);

// Bilinear Bayer demosaicing (8-bit, and N-bit bases with their 10- and 12-bit wrappers)
ORVU_CAMUTL_API CAM_API_STATUS ConvByrGR8ToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrRG8ToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrGB8ToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrBG8ToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrGR8ToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrRG8ToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrGB8ToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrBG8ToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrGRNToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrRGNToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrGBNToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrBGNToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrGRNToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrRGNToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrGBNToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrBGNToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint8_t ucShift);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrGR10ToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrRG10ToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrGB10ToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrBG10ToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrGR10ToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrRG10ToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrGB10ToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrBG10ToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrGR12ToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrRG12ToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrGB12ToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrBG12ToBGRA(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrGR12ToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrRG12ToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrGB12ToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrBG12ToBGR(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);

// Adaptive colour plane interpolation, 8-bit Bayer formats
ORVU_CAMUTL_API CAM_API_STATUS ConvByrGR8ToBGRAACPI(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrRG8ToBGRAACPI(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrGB8ToBGRAACPI(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrBG8ToBGRAACPI(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrGR8ToBGRACPI(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrRG8ToBGRACPI(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrGB8ToBGRACPI(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS ConvByrBG8ToBGRACPI(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);

// Mirroring: copies a frame in its own pixel format, optionally mirrored and/or flipped
ORVU_CAMUTL_API CAM_API_STATUS ReverseImg(void* pDst, const void* pSrc, CAM_PIXEL_FORMAT ePixelFormat,
                                          uint32_t uiWidth, uint32_t uiHeight, bool bReverseX, bool bReverseY);

// Raw image file: 16-byte header (pixel format, width, height, line bytes) and the rows
ORVU_CAMUTL_API CAM_API_STATUS SaveRWH(const void* pSrc, CAM_PIXEL_FORMAT ePixelFormat, uint32_t uiWidth,
                                       uint32_t uiHeight, const char* pszFileName);
// ppData null: header only. *ppData null: the buffer is allocated with malloc and passes to the
// caller (release with free). Otherwise *ppData must hold line bytes x height bytes.
ORVU_CAMUTL_API CAM_API_STATUS LoadRWH(const char* pszFileName, void** ppData, CAM_PIXEL_FORMAT* pePixelFormat,
                                       uint32_t* puiWidth, uint32_t* puiHeight, uint32_t* puiLineBytes);

// BMP files, bottom-up, from BGRA (32-bit), BGR (24-bit) or grey (8-bit with a grey palette)
ORVU_CAMUTL_API CAM_API_STATUS SaveBmpARGB(const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, const char* pszFileName);
ORVU_CAMUTL_API CAM_API_STATUS SaveBmpRGB(const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, const char* pszFileName);
ORVU_CAMUTL_API CAM_API_STATUS SaveBmpMono(const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, const char* pszFileName);
ORVU_CAMUTL_API CAM_API_STATUS SaveBmpARGB_S(const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint32_t uiLinePitch,
                                             const char* pszFileName);
ORVU_CAMUTL_API CAM_API_STATUS SaveBmpRGB_S(const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint32_t uiLinePitch,
                                            const char* pszFileName);
ORVU_CAMUTL_API CAM_API_STATUS SaveBmpMono_S(const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint32_t uiLinePitch,
                                             const char* pszFileName);

// Dispatch
ORVU_CAMUTL_API ConverterFunc GetBGRAConverter(CAM_PIXEL_FORMAT ePixelFormat, bool bColor);
ORVU_CAMUTL_API ConverterFunc GetBGRConverter(CAM_PIXEL_FORMAT ePixelFormat, bool bColor);
ORVU_CAMUTL_API CAM_API_STATUS ConvImage(int32_t iDstKind, CAM_PIXEL_FORMAT ePixelFormat, bool bColor, void* pDst,
                                         const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
ORVU_CAMUTL_API CAM_API_STATUS SetBayerConvMode(BAYER_CONV_MODE eMode);

#ifdef __cplusplus
}
#endif

#endif
