/*
 * Holds the fixed table of pixel formats the camera streams and answers three lookups on it: a
 * format by PFNC code, the PixelCoding entry name for an IIDC2 coding value, and the byte size of
 * one frame. Nothing here changes after initialisation. The pointers returned by findPixelFormat
 * point into the table itself.
 */
#include "PixelFormats.h"

namespace camsim {

namespace {

// These are the values shown in the PixelCoding register. Several formats share one coding and
// differ only in pixelSize and depth; for example, Mono8, Mono10, Mono12 and Mono16 all use
// kCodingMono.
constexpr uint32_t kCodingMono = 0x00;
constexpr uint32_t kCodingBayerGR = 0x60;
constexpr uint32_t kCodingBayerRG = 0x63;
constexpr uint32_t kCodingBayerGB = 0x66;
constexpr uint32_t kCodingBayerBG = 0x69;
constexpr uint32_t kCodingRgb = 0x20;
constexpr uint32_t kCodingBgr = 0x2A;
constexpr uint32_t kCodingYuv411 = 0x42;
constexpr uint32_t kCodingYuv422 = 0x4A;
constexpr uint32_t kCodingYuv444 = 0x52;

// The entries are kept in the order of the PixelFormat enumeration, and allPixelFormats hands them
// out unchanged. Each code appears once, so the first match in findPixelFormat is the only match.
const std::vector<PixelFormatInfo> kFormats = {
    {0x01080001, "Mono8", kCodingMono, 8, 8, PixelFamily::Mono, nullptr},
    {0x01100003, "Mono10", kCodingMono, 10, 10, PixelFamily::Mono, nullptr},
    {0x01100005, "Mono12", kCodingMono, 12, 12, PixelFamily::Mono, nullptr},
    {0x01100007, "Mono16", kCodingMono, 16, 16, PixelFamily::Mono, nullptr},
    {0x01080008, "BayerGR8", kCodingBayerGR, 8, 8, PixelFamily::Bayer, "GRBG"},
    {0x01080009, "BayerRG8", kCodingBayerRG, 8, 8, PixelFamily::Bayer, "RGGB"},
    {0x0108000A, "BayerGB8", kCodingBayerGB, 8, 8, PixelFamily::Bayer, "GBRG"},
    {0x0108000B, "BayerBG8", kCodingBayerBG, 8, 8, PixelFamily::Bayer, "BGGR"},
    {0x0110000C, "BayerGR10", kCodingBayerGR, 10, 10, PixelFamily::Bayer, "GRBG"},
    {0x0110000D, "BayerRG10", kCodingBayerRG, 10, 10, PixelFamily::Bayer, "RGGB"},
    {0x0110000E, "BayerGB10", kCodingBayerGB, 10, 10, PixelFamily::Bayer, "GBRG"},
    {0x0110000F, "BayerBG10", kCodingBayerBG, 10, 10, PixelFamily::Bayer, "BGGR"},
    {0x01100010, "BayerGR12", kCodingBayerGR, 12, 12, PixelFamily::Bayer, "GRBG"},
    {0x01100011, "BayerRG12", kCodingBayerRG, 12, 12, PixelFamily::Bayer, "RGGB"},
    {0x01100012, "BayerGB12", kCodingBayerGB, 12, 12, PixelFamily::Bayer, "GBRG"},
    {0x01100013, "BayerBG12", kCodingBayerBG, 12, 12, PixelFamily::Bayer, "BGGR"},
    {0x02180014, "RGB8", kCodingRgb, 24, 8, PixelFamily::Rgb, nullptr},
    {0x02180015, "BGR8", kCodingBgr, 24, 8, PixelFamily::Bgr, nullptr},
    {0x02300019, "BGR10", kCodingBgr, 48, 10, PixelFamily::Bgr, nullptr},
    {0x0230001B, "BGR12", kCodingBgr, 48, 12, PixelFamily::Bgr, nullptr},
    {0x020C001E, "YUV411_8_UYYVYY", kCodingYuv411, 12, 8, PixelFamily::Yuv411, nullptr},
    {0x0210001F, "YUV422_8_UYVY", kCodingYuv422, 16, 8, PixelFamily::Yuv422, nullptr},
    {0x02180020, "YUV8_UYV", kCodingYuv444, 24, 8, PixelFamily::Yuv444, nullptr},
};

}  // namespace

const std::vector<PixelFormatInfo>& allPixelFormats() { return kFormats; }

const PixelFormatInfo* findPixelFormat(uint32_t code) {
    // This is a linear scan over the 23 entries. The returned pointer lives as long as kFormats
    // does.
    for (const auto& f : kFormats)
        if (f.code == code) return &f;
    return nullptr;
}

const char* pixelCodingName(uint32_t coding) {
    switch (coding) {
    case kCodingMono: return "Mono";
    case kCodingBayerGR: return "BayerGR";
    case kCodingBayerRG: return "BayerRG";
    case kCodingBayerGB: return "BayerGB";
    case kCodingBayerBG: return "BayerBG";
    case kCodingRgb: return "RGB8";
    case kCodingBgr: return "BGR8";
    case kCodingYuv411: return "YUV411Packed";
    case kCodingYuv422: return "YUV422Packed";
    case kCodingYuv444: return "YUV444Packed";
    // Any value outside the ten codings gives nullptr, so a caller must check the result before
    // using it as a name.
    default: return nullptr;
    }
}

uint64_t framePayloadSize(uint32_t code, uint32_t width, uint32_t height) {
    // The frame buffer size comes from the PFNC bits-per-pixel field, which is 16 for the
    // 10- and 12-bit mono and Bayer formats (one word per sample).
    const uint64_t bits = uint64_t(width) * height * ((code >> 16) & 0xFF);
    // The result rounds up to whole bytes. YUV411_8_UYYVYY has 12 in the bits field, so a 3 x 1
    // frame is 36 bits, and (36 + 7) / 8 = 5 bytes. A 640 x 480 Mono12 frame has 16 in that field
    // and takes 614400 bytes. The 64-bit product keeps large sensors from overflowing.
    return (bits + 7) / 8;
}

}  // namespace camsim
