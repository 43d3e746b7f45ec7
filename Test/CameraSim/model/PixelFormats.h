// The pixel formats the simulated camera can stream: PFNC code, the IIDC2 coding/size
// pair that the camera's registers show for it, and how one frame of it is laid out.
#pragma once

#include <cstdint>
#include <vector>

namespace camsim {

enum class PixelFamily : uint8_t { Mono, Bayer, Rgb, Bgr, Yuv411, Yuv422, Yuv444 };

struct PixelFormatInfo {
    uint32_t code;          // PFNC code
    const char* name;       // PFNC name, also the PixelFormat entry name
    uint32_t coding;        // IIDC2 PixelCoding value
    uint32_t pixelSize;     // IIDC2 PixelSize value (bits of a sample for mono and Bayer)
    uint32_t depth;         // bits per sample
    PixelFamily family;
    const char* bayerOrder; // colour of the sites (0,0) (1,0) (0,1) (1,1), Bayer formats only
};

// Every format the camera knows, in the order of its PixelFormat enumeration.
const std::vector<PixelFormatInfo>& allPixelFormats();

// nullptr when the code is not one the camera knows.
const PixelFormatInfo* findPixelFormat(uint32_t code);

// Name of the PixelCoding entry for a coding value ("Mono", "BayerGR", ...).
const char* pixelCodingName(uint32_t coding);

// Bytes of one frame of width x height pixels in this format (rounded up to a byte).
uint64_t framePayloadSize(uint32_t code, uint32_t width, uint32_t height);

}  // namespace camsim
