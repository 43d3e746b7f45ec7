// Raw image file: a 16-byte header (pixel format, width, height, line bytes; 32-bit
// little-endian) followed by height x line bytes of pixel rows, top row first.
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>

#include "OrvuCamUtl.h"
#include "OutputFile.h"

namespace Orvu {
namespace {

struct RwhFileHeader {
    uint32_t uiPixelFormat;
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiLineBytes;
};
static_assert(sizeof(RwhFileHeader) == 16, "raw image header is 16 bytes");
static_assert(offsetof(RwhFileHeader, uiPixelFormat) == 0, "raw header layout");
static_assert(offsetof(RwhFileHeader, uiWidth) == 4, "raw header layout");
static_assert(offsetof(RwhFileHeader, uiHeight) == 8, "raw header layout");
static_assert(offsetof(RwhFileHeader, uiLineBytes) == 12, "raw header layout");

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
typedef std::unique_ptr<FILE, FileCloser> InputFile;

}  // namespace
}  // namespace Orvu

extern "C" {

CAM_API_STATUS SaveRWH(const void* pSrc, CAM_PIXEL_FORMAT ePixelFormat, uint32_t uiWidth, uint32_t uiHeight,
                       const char* pszFileName)
{
    if (pSrc == nullptr || pszFileName == nullptr) return CAM_API_STS_INVALID_PARAMETER;
    const uint64_t lineBytes = static_cast<uint64_t>(BitPerPixel(ePixelFormat)) * uiWidth / 8;
    // A line that the 32-bit header field cannot hold would make the file unreadable.
    if (lineBytes > UINT32_MAX) return CAM_API_STS_INVALID_PARAMETER;
    const Orvu::RwhFileHeader header = {ePixelFormat, uiWidth, uiHeight, static_cast<uint32_t>(lineBytes)};

    Orvu::OutputFile file;
    if (!file.Open(pszFileName)) return CAM_API_STS_FILE_OPEN_ERROR;
    file.Write(&header, sizeof(header));
    file.Write(pSrc, static_cast<size_t>(lineBytes * uiHeight));
    return file.Close() ? CAM_API_STS_SUCCESS : CAM_API_STS_FILE_WRITE_ERROR;
}

CAM_API_STATUS LoadRWH(const char* pszFileName, void** ppData, CAM_PIXEL_FORMAT* pePixelFormat, uint32_t* puiWidth,
                       uint32_t* puiHeight, uint32_t* puiLineBytes)
{
    if (pszFileName == nullptr) return CAM_API_STS_INVALID_PARAMETER;
    Orvu::InputFile file(fopen(pszFileName, "rb"));
    if (!file) return CAM_API_STS_FILE_OPEN_ERROR;

    Orvu::RwhFileHeader header;
    if (fread(&header, 1, sizeof(header), file.get()) != sizeof(header)) return CAM_API_STS_FILE_READ_ERROR;
    if (pePixelFormat != nullptr) *pePixelFormat = header.uiPixelFormat;
    if (puiWidth != nullptr) *puiWidth = header.uiWidth;
    if (puiHeight != nullptr) *puiHeight = header.uiHeight;
    if (puiLineBytes != nullptr) *puiLineBytes = header.uiLineBytes;
    if (ppData == nullptr) return CAM_API_STS_SUCCESS;

    // Callers size their buffers as line bytes x height in 32 bits: a header whose product
    // does not fit, or that promises more than the file holds, is refused before any write.
    const uint64_t size = static_cast<uint64_t>(header.uiLineBytes) * header.uiHeight;
    if (size > UINT32_MAX) return CAM_API_STS_FILE_READ_ERROR;
    struct stat info;
    if (fstat(fileno(file.get()), &info) == 0 && S_ISREG(info.st_mode) &&
        size > static_cast<uint64_t>(info.st_size) - sizeof(header)) {
        return CAM_API_STS_FILE_READ_ERROR;
    }

    void* pBuffer = *ppData;
    const bool bAllocated = pBuffer == nullptr;
    if (bAllocated) {
        pBuffer = malloc(size != 0 ? static_cast<size_t>(size) : 1);
        if (pBuffer == nullptr) return CAM_API_STS_NO_MEMORY;
    }
    if (fread(pBuffer, 1, static_cast<size_t>(size), file.get()) != size) {
        if (bAllocated) free(pBuffer);
        return CAM_API_STS_FILE_READ_ERROR;
    }
    *ppData = pBuffer;
    return CAM_API_STS_SUCCESS;
}

}  // extern "C"
