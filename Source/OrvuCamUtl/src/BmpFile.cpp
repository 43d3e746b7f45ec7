// BMP writers: a 14-byte file header, a 40-byte information header, a grey palette for 8-bit
// files, then the rows bottom-up, each padded to a multiple of 4 bytes.
#include <stddef.h>

#include "OrvuCamUtl.h"
#include "OutputFile.h"

namespace Orvu {
namespace {

#pragma pack(push, 1)
// Packed to single bytes so that uiFileSize sits at offset 2, straight after the two type bytes,
// where natural alignment would otherwise put it at 4; the static_asserts below pin each offset
// the format needs.
struct BmpFileHeader {
    char acType[2];
    uint32_t uiFileSize;
    uint16_t usReserved1;
    uint16_t usReserved2;
    uint32_t uiPixelOffset;
};
// Forty bytes with no padding under the same packing; a positive iHeight, as written here, marks
// rows stored bottom-up.
struct BmpInfoHeader {
    uint32_t uiSize;
    int32_t iWidth;
    int32_t iHeight;
    uint16_t usPlanes;
    uint16_t usBitCount;
    uint32_t uiCompression;
    uint32_t uiImageSize;
    int32_t iXPelsPerMeter;
    int32_t iYPelsPerMeter;
    uint32_t uiColorsUsed;
    uint32_t uiColorsImportant;
};
#pragma pack(pop)
static_assert(sizeof(BmpFileHeader) == 14, "BMP file header is 14 bytes");
static_assert(offsetof(BmpFileHeader, uiFileSize) == 2, "BMP file header layout");
static_assert(offsetof(BmpFileHeader, uiPixelOffset) == 10, "BMP file header layout");
static_assert(sizeof(BmpInfoHeader) == 40, "BMP information header is 40 bytes");
static_assert(offsetof(BmpInfoHeader, iWidth) == 4, "BMP information header layout");
static_assert(offsetof(BmpInfoHeader, usBitCount) == 14, "BMP information header layout");
static_assert(offsetof(BmpInfoHeader, uiImageSize) == 20, "BMP information header layout");
static_assert(offsetof(BmpInfoHeader, iXPelsPerMeter) == 24, "BMP information header layout");
static_assert(offsetof(BmpInfoHeader, uiColorsImportant) == 36, "BMP information header layout");

// linePitch is the byte distance between the starts of consecutive source rows, which are stored
// top-down; uiBytesPerPixel becomes the bit count, so 1, 3 and 4 give 8-, 24- and 32-bit files.
CAM_API_STATUS WriteBmp(const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint64_t linePitch,
                        uint32_t uiBytesPerPixel, const char* pszFileName)
{
    if (pSrc == nullptr || pszFileName == nullptr) return CAM_API_STS_INVALID_PARAMETER;
    const bool bPalette = uiBytesPerPixel == 1;
    const uint64_t pixelBytes = static_cast<uint64_t>(uiWidth) * uiBytesPerPixel;
    // The outer modulo turns a remainder of 0 into no padding; for example, 5 pixels of 3 bytes
    // are 15 bytes, so 1 zero byte makes the row 16.
    const uint64_t padding = (4 - pixelBytes % 4) % 4;
    // An 8-bit file carries 256 palette entries of 4 bytes each, so its pixels start at 14 + 40 +
    // 1024 = 1078.
    const uint32_t uiOffset = bPalette ? 14 + 40 + 1024 : 14 + 40;
    // Counts the padded rows, so for 5 x 2 pixels of 3 bytes this gives 16 x 2 = 32 bytes.
    const uint64_t imageSize = (pixelBytes + padding) * uiHeight;
    // The header's 32-bit sizes must describe the file truthfully.
    if (imageSize + uiOffset > UINT32_MAX) return CAM_API_STS_INVALID_PARAMETER;

    BmpFileHeader fileHeader = {{'B', 'M'}, static_cast<uint32_t>(uiOffset + imageSize), 0, 0, uiOffset};
    // Width and height are cast to signed 32 bits as given; the resolution fields take 160000 for
    // palette files and 16000 otherwise, and only palette files declare 256 colours.
    BmpInfoHeader infoHeader = {40,
                                static_cast<int32_t>(uiWidth),
                                static_cast<int32_t>(uiHeight),
                                1,
                                static_cast<uint16_t>(uiBytesPerPixel * 8),
                                0,
                                static_cast<uint32_t>(imageSize),
                                bPalette ? 160000 : 16000,
                                bPalette ? 160000 : 16000,
                                bPalette ? 256u : 0u,
                                bPalette ? 256u : 0u};

    OutputFile file;
    // A file that cannot be opened returns before any byte is written.
    if (!file.Open(pszFileName)) return CAM_API_STS_FILE_OPEN_ERROR;
    // Write results are not checked one by one; only the result of Close decides between success
    // and the write error.
    file.Write(&fileHeader, sizeof(fileHeader));
    file.Write(&infoHeader, sizeof(infoHeader));
    if (bPalette) {
        uint8_t palette[1024];
        for (uint32_t i = 0; i < 256; ++i) {
            // Entry i is the grey B = G = R = i with a zero fourth byte, so an 8-bit source value
            // maps to the grey of the same level.
            palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = static_cast<uint8_t>(i);
            palette[4 * i + 3] = 0;
        }
        file.Write(palette, sizeof(palette));
    }
    const uint8_t* src = static_cast<const uint8_t*>(pSrc);
    // Counts from uiHeight - 1 down to 0, writing the last source row first to match the bottom-up
    // file; with a height of 0 the loop writes no rows.
    for (uint32_t row = uiHeight; row-- > 0;) {
        // linePitch is 64-bit, so the row offset is computed in 64 bits, and only pixelBytes are
        // copied: any extra bytes the source pitch holds past the pixels are skipped.
        file.Write(src + row * linePitch, static_cast<size_t>(pixelBytes));
        file.WriteZeros(static_cast<size_t>(padding));
    }
    return file.Close() ? CAM_API_STS_SUCCESS : CAM_API_STS_FILE_WRITE_ERROR;
}

}  // namespace
}  // namespace Orvu

extern "C" {

// The packed pitch is 4 bytes per pixel, computed in 64 bits so a large width cannot wrap.
CAM_API_STATUS SaveBmpARGB(const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, const char* pszFileName)
{
    return Orvu::WriteBmp(pSrc, uiWidth, uiHeight, 4ull * uiWidth, 4, pszFileName);
}

CAM_API_STATUS SaveBmpRGB(const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, const char* pszFileName)
{
    return Orvu::WriteBmp(pSrc, uiWidth, uiHeight, 3ull * uiWidth, 3, pszFileName);
}

CAM_API_STATUS SaveBmpMono(const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, const char* pszFileName)
{
    // Mono rows are one byte per pixel, so the pitch equals the width and the file gets the grey
    // palette.
    return Orvu::WriteBmp(pSrc, uiWidth, uiHeight, uiWidth, 1, pszFileName);
}

// The _S variants take the caller's pitch, for sources whose rows carry padding or belong to a
// larger buffer.
CAM_API_STATUS SaveBmpARGB_S(const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint32_t uiLinePitch,
                             const char* pszFileName)
{
    return Orvu::WriteBmp(pSrc, uiWidth, uiHeight, uiLinePitch, 4, pszFileName);
}

CAM_API_STATUS SaveBmpRGB_S(const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint32_t uiLinePitch,
                            const char* pszFileName)
{
    return Orvu::WriteBmp(pSrc, uiWidth, uiHeight, uiLinePitch, 3, pszFileName);
}

CAM_API_STATUS SaveBmpMono_S(const void* pSrc, uint32_t uiWidth, uint32_t uiHeight, uint32_t uiLinePitch,
                             const char* pszFileName)
{
    return Orvu::WriteBmp(pSrc, uiWidth, uiHeight, uiLinePitch, 1, pszFileName);
}

}  // extern "C"
