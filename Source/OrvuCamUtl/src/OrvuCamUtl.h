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
ORVU_ENUM(uint32_t) {
    BAYER_CONV_BILINEAR = 0,
    BAYER_CONV_ACPI = 1,  // adaptive colour plane interpolation
};

// Destination kind of ConvImage; every value but CONV_DST_BGR means BGRA.
ORVU_ENUM(int32_t) {
    CONV_DST_BGRA = 0,
    CONV_DST_BGR = 1,
};

// A converter writes width x height pixels of B, G, R, 255 (BGRA) or B, G, R (BGR) to pDst
// from the packed source frame. It returns CAM_API_STS_INVALID_PARAMETER for a null pointer,
// CAM_API_STS_NOT_READY when it needs the lookup tables before PrepareLUT, else success.
typedef CAM_API_STATUS (*ConverterFunc)(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);

// Declares a converter (ConverterFunc), and an N-bit base: a converter of 16-bit samples that
// keeps the low byte of each sample shifted right by ucShift.
#define ORVU_CAMUTL_CONVERTER(name) \
    ORVU_CAMUTL_API CAM_API_STATUS name(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight)
#define ORVU_CAMUTL_CONVERTER_N(name)                                                                    \
    ORVU_CAMUTL_API CAM_API_STATUS name(void* pDst, const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, \
                                        uint8_t ucShift)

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
ORVU_CAMUTL_CONVERTER(ConvMono8ToBGRA);
ORVU_CAMUTL_CONVERTER(ConvMono8ToBGR);
ORVU_CAMUTL_CONVERTER_N(ConvMonoNToBGRA);
ORVU_CAMUTL_CONVERTER_N(ConvMonoNToBGR);
ORVU_CAMUTL_CONVERTER(ConvMono10ToBGRA);
ORVU_CAMUTL_CONVERTER(ConvMono10ToBGR);
ORVU_CAMUTL_CONVERTER(ConvMono12ToBGRA);
ORVU_CAMUTL_CONVERTER(ConvMono12ToBGR);
ORVU_CAMUTL_CONVERTER(ConvMono16ToBGRA);
ORVU_CAMUTL_CONVERTER(ConvMono16ToBGR);

// RGB and BGR
ORVU_CAMUTL_CONVERTER(ConvRGB8PToBGRA);
ORVU_CAMUTL_CONVERTER(ConvRGB8PToBGR);
ORVU_CAMUTL_CONVERTER(ConvBGR8PToBGRA);
ORVU_CAMUTL_CONVERTER(ConvBGR8PToBGR);
ORVU_CAMUTL_CONVERTER_N(ConvRGBNToBGRA);
ORVU_CAMUTL_CONVERTER_N(ConvRGBNToBGR);
ORVU_CAMUTL_CONVERTER_N(ConvBGRNToBGRA);
ORVU_CAMUTL_CONVERTER_N(ConvBGRNToBGR);
ORVU_CAMUTL_CONVERTER(ConvRGB10PToBGRA);
ORVU_CAMUTL_CONVERTER(ConvRGB10PToBGR);
ORVU_CAMUTL_CONVERTER(ConvRGB12PToBGRA);
ORVU_CAMUTL_CONVERTER(ConvRGB12PToBGR);
ORVU_CAMUTL_CONVERTER(ConvBGR10PToBGRA);
ORVU_CAMUTL_CONVERTER(ConvBGR10PToBGR);
ORVU_CAMUTL_CONVERTER(ConvBGR12PToBGRA);
ORVU_CAMUTL_CONVERTER(ConvBGR12PToBGR);

// YUV (U, V and Y samples of 8 bits)
ORVU_CAMUTL_CONVERTER(ConvYUV411PToBGRA);
ORVU_CAMUTL_CONVERTER(ConvYUV411PToBGR);
ORVU_CAMUTL_CONVERTER(ConvYUV422PToBGRA);
ORVU_CAMUTL_CONVERTER(ConvYUV422PToBGR);
ORVU_CAMUTL_CONVERTER(ConvYUV444PToBGRA);
ORVU_CAMUTL_CONVERTER(ConvYUV444PToBGR);

// Bilinear Bayer demosaicing (8-bit, and N-bit bases with their 10- and 12-bit wrappers)
ORVU_CAMUTL_CONVERTER(ConvByrGR8ToBGRA);
ORVU_CAMUTL_CONVERTER(ConvByrRG8ToBGRA);
ORVU_CAMUTL_CONVERTER(ConvByrGB8ToBGRA);
ORVU_CAMUTL_CONVERTER(ConvByrBG8ToBGRA);
ORVU_CAMUTL_CONVERTER(ConvByrGR8ToBGR);
ORVU_CAMUTL_CONVERTER(ConvByrRG8ToBGR);
ORVU_CAMUTL_CONVERTER(ConvByrGB8ToBGR);
ORVU_CAMUTL_CONVERTER(ConvByrBG8ToBGR);
ORVU_CAMUTL_CONVERTER_N(ConvByrGRNToBGRA);
ORVU_CAMUTL_CONVERTER_N(ConvByrRGNToBGRA);
ORVU_CAMUTL_CONVERTER_N(ConvByrGBNToBGRA);
ORVU_CAMUTL_CONVERTER_N(ConvByrBGNToBGRA);
ORVU_CAMUTL_CONVERTER_N(ConvByrGRNToBGR);
ORVU_CAMUTL_CONVERTER_N(ConvByrRGNToBGR);
ORVU_CAMUTL_CONVERTER_N(ConvByrGBNToBGR);
ORVU_CAMUTL_CONVERTER_N(ConvByrBGNToBGR);
ORVU_CAMUTL_CONVERTER(ConvByrGR10ToBGRA);
ORVU_CAMUTL_CONVERTER(ConvByrRG10ToBGRA);
ORVU_CAMUTL_CONVERTER(ConvByrGB10ToBGRA);
ORVU_CAMUTL_CONVERTER(ConvByrBG10ToBGRA);
ORVU_CAMUTL_CONVERTER(ConvByrGR10ToBGR);
ORVU_CAMUTL_CONVERTER(ConvByrRG10ToBGR);
ORVU_CAMUTL_CONVERTER(ConvByrGB10ToBGR);
ORVU_CAMUTL_CONVERTER(ConvByrBG10ToBGR);
ORVU_CAMUTL_CONVERTER(ConvByrGR12ToBGRA);
ORVU_CAMUTL_CONVERTER(ConvByrRG12ToBGRA);
ORVU_CAMUTL_CONVERTER(ConvByrGB12ToBGRA);
ORVU_CAMUTL_CONVERTER(ConvByrBG12ToBGRA);
ORVU_CAMUTL_CONVERTER(ConvByrGR12ToBGR);
ORVU_CAMUTL_CONVERTER(ConvByrRG12ToBGR);
ORVU_CAMUTL_CONVERTER(ConvByrGB12ToBGR);
ORVU_CAMUTL_CONVERTER(ConvByrBG12ToBGR);

// Adaptive colour plane interpolation, 8-bit Bayer formats
ORVU_CAMUTL_CONVERTER(ConvByrGR8ToBGRAACPI);
ORVU_CAMUTL_CONVERTER(ConvByrRG8ToBGRAACPI);
ORVU_CAMUTL_CONVERTER(ConvByrGB8ToBGRAACPI);
ORVU_CAMUTL_CONVERTER(ConvByrBG8ToBGRAACPI);
ORVU_CAMUTL_CONVERTER(ConvByrGR8ToBGRACPI);
ORVU_CAMUTL_CONVERTER(ConvByrRG8ToBGRACPI);
ORVU_CAMUTL_CONVERTER(ConvByrGB8ToBGRACPI);
ORVU_CAMUTL_CONVERTER(ConvByrBG8ToBGRACPI);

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

// BMP files, bottom-up, from BGRA (32-bit), BGR (24-bit) or grey (8-bit with a grey palette).
// pSrc holds uiHeight rows of uiWidth pixels of 4, 3 or 1 bytes, packed or, in the _S forms,
// uiLinePitch bytes apart; rows in the file are padded to a multiple of 4 bytes. Statuses:
// - CAM_API_STS_INVALID_PARAMETER: a null pSrc or pszFileName, or a picture whose file would
//   reach 4 GiB (the BMP header's sizes are 32-bit); no file is touched;
// - CAM_API_STS_FILE_OPEN_ERROR: the file cannot be created or emptied (a missing folder, no
//   write permission); nothing is created;
// - CAM_API_STS_FILE_WRITE_ERROR: a write, flush or close failed (a full disk, say); the file
//   is left incomplete;
// - success when the whole file was written.
ORVU_CAMUTL_API CAM_API_STATUS SaveBmpARGB(const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, const char* pszFileName);
ORVU_CAMUTL_API CAM_API_STATUS SaveBmpRGB(const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, const char* pszFileName);
ORVU_CAMUTL_API CAM_API_STATUS SaveBmpMono(const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, const char* pszFileName);
ORVU_CAMUTL_API CAM_API_STATUS SaveBmpARGB_S(const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint32_t uiLinePitch,
                                             const char* pszFileName);
ORVU_CAMUTL_API CAM_API_STATUS SaveBmpRGB_S(const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint32_t uiLinePitch,
                                            const char* pszFileName);
ORVU_CAMUTL_API CAM_API_STATUS SaveBmpMono_S(const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint32_t uiLinePitch,
                                             const char* pszFileName);

// Dispatch. bColor matters for the Bayer formats alone: true demosaics the mosaic (bilinear, or
// for the 8-bit Bayer formats adaptively while SetBayerConvMode(BAYER_CONV_ACPI) is set); false
// converts the raw mosaic samples as monochrome samples of the same depth, a grey picture that
// shows the mosaic's pattern. Every other format converts the same way with either value.
// The two getters hand out the converter for a format (null for RGB10, RGB12 and codes without
// a converter); the Bayer conversion mode is read when they choose.
ORVU_CAMUTL_API ConverterFunc GetBGRAConverter(CAM_PIXEL_FORMAT ePixelFormat, bool bColor);
ORVU_CAMUTL_API ConverterFunc GetBGRConverter(CAM_PIXEL_FORMAT ePixelFormat, bool bColor);
// Converts one frame of uiWidth x uiHeight pixels into pDst: 24-bit BGR for iDstKind
// CONV_DST_BGR, 32-bit BGRA (uiWidth x uiHeight x 4 bytes) for any other value. Statuses:
// - CAM_API_STS_INVALID_PARAMETER: a format without a converter (RGB10, RGB12, a code outside the
//   formats above), with nothing written; or a null pDst or pSrc;
// - CAM_API_STS_NOT_READY: before PrepareLUT, for a conversion that reads its lookup tables (the
//   mono formats to BGRA, a Bayer format with bColor false to BGRA, the YUV formats), with
//   nothing written;
// - success otherwise. Sizes are not checked: the buffers must hold the frame.
ORVU_CAMUTL_API CAM_API_STATUS ConvImage(int32_t iDstKind, CAM_PIXEL_FORMAT ePixelFormat, bool bColor, void* pDst,
                                         const void* pSrc, uint32_t uiWidth, uint32_t uiHeight);
// Any value is kept; only BAYER_CONV_ACPI selects the adaptive converters. Always success.
ORVU_CAMUTL_API CAM_API_STATUS SetBayerConvMode(BAYER_CONV_MODE eMode);

#ifdef __cplusplus
}
#endif

#undef ORVU_CAMUTL_CONVERTER
#undef ORVU_CAMUTL_CONVERTER_N

#endif
