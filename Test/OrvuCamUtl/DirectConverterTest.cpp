// The exported direct and YUV converters: the contract's checks and hand-worked values.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "OrvuCamUtl.h"

namespace {

// Packs each 16-bit word little-endian, low byte first, the way the N-bit sources are read.
std::vector<uint8_t> Words(std::initializer_list<uint16_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
        bytes.push_back(static_cast<uint8_t>(w));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    return bytes;
}

class DirectConverters : public testing::Test {
protected:
    // PrepareLUT runs once before the suite's first test, and the suite stops if it does not
    // succeed.
    static void SetUpTestSuite() { ASSERT_EQ(PrepareLUT(), CAM_API_STS_SUCCESS); }
};

TEST_F(DirectConverters, NullPointersAreRefusedBeforeAnythingIsWritten)
{
    // Every fixed-format converter that shares the (dst, src, width, height) signature.
    const ConverterFunc converters[] = {
        ConvMono8ToBGRA,  ConvMono8ToBGR,    ConvRGB8PToBGRA,   ConvRGB8PToBGR,    ConvBGR8PToBGRA,
        ConvBGR8PToBGR,   ConvMono10ToBGRA,  ConvMono12ToBGR,   ConvMono16ToBGRA,  ConvRGB10PToBGRA,
        ConvRGB12PToBGR,  ConvBGR10PToBGRA,  ConvBGR12PToBGR,   ConvYUV411PToBGRA, ConvYUV411PToBGR,
        ConvYUV422PToBGRA, ConvYUV422PToBGR, ConvYUV444PToBGRA, ConvYUV444PToBGR};
    // dst starts as zeros so that the loop at the end can show that no refused call wrote
    // anything.
    uint8_t src[64] = {1}, dst[64] = {0};
    for (ConverterFunc f : converters) {
        EXPECT_EQ(f(nullptr, src, 2, 2), CAM_API_STS_INVALID_PARAMETER);
        EXPECT_EQ(f(dst, nullptr, 2, 2), CAM_API_STS_INVALID_PARAMETER);
    }
    // The N-bit forms take a shift as a fifth argument and are checked here with one null pointer
    // each.
    EXPECT_EQ(ConvMonoNToBGRA(dst, nullptr, 2, 2, 3), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(ConvBGRNToBGR(nullptr, src, 2, 2, 3), CAM_API_STS_INVALID_PARAMETER);
    for (uint8_t b : dst) EXPECT_EQ(b, 0);
}

TEST_F(DirectConverters, NBitSamplesKeepTheLowByteOfTheShiftedWord)
{
    std::vector<uint8_t> out(4);
    // A 16-bit sample is shifted by 8: 0x1234 becomes 0x12 in blue, green and red, with alpha 255.
    ASSERT_EQ(ConvMono16ToBGRA(out.data(), Words({0x1234}).data(), 1, 1), CAM_API_STS_SUCCESS);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x12, 0x12, 0x12, 0xFF}));
    out.assign(3, 0xEE);
    // A 10-bit sample is shifted by 2: 0x0401 >> 2 = 0x100, whose low byte is 0.
    ASSERT_EQ(ConvMono10ToBGR(out.data(), Words({0x0401}).data(), 1, 1), CAM_API_STS_SUCCESS);
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0}));  // bit 10 wraps away, no saturation
    out.assign(6, 0);
    // 12-bit RGB is shifted by 4 and written as B, G, R. Pixel 0 has R = 0x0FF0 >> 4 = 0xFF, G =
    // 0x12 and B = 0x1010 >> 4 = 0x101, which keeps 0x01. Pixel 1 has R, G, B of 1, 2, 3.
    ASSERT_EQ(ConvRGB12PToBGR(out.data(), Words({0x0FF0, 0x0120, 0x1010, 0x0010, 0x0020, 0x0030}).data(), 2, 1), 0u);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x01, 0x12, 0xFF, 0x03, 0x02, 0x01}));
    out.assign(8, 0);
    // 10-bit BGR is shifted by 2 and keeps its order. Pixel 0 has 0x3FC, 0x004 and 0x200, giving
    // 0xFF, 0x01 and 0x80. Pixel 1 has 0x3FF, 0 and 0x001, giving 0xFF, 0 and 0.
    ASSERT_EQ(ConvBGR10PToBGRA(out.data(), Words({0x3FC, 0x004, 0x200, 0x3FF, 0x000, 0x001}).data(), 2, 1), 0u);
    EXPECT_EQ(out, (std::vector<uint8_t>{0xFF, 0x01, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0xFF}));
}

// Frames larger than the internal slice of the N-bit path, against a per-pixel model.
TEST_F(DirectConverters, NBitBasesMatchPerPixelModelOnLargeFrames)
{
    // A fixed seed gives the same frame on every run.
    std::mt19937 rng(7);
    const uint32_t w = 1021, h = 7;  // 7147 pixels: several slices and a ragged end
    // Six bytes per pixel give three 16-bit words each for the colour converters; the mono
    // converter reads only the first w × h words.
    std::vector<uint8_t> src(w * h * 6);
    for (auto& b : src) b = static_cast<uint8_t>(rng());
    // The model reads word i little-endian, shifts it, and keeps the low byte.
    auto sample = [&](size_t i, unsigned shift) {
        return static_cast<uint8_t>((src[2 * i] | (src[2 * i + 1] << 8)) >> shift);
    };
    for (uint8_t shift : {0, 3, 8}) {
        std::vector<uint8_t> bgra(w * h * 4), bgr(w * h * 3);
        ASSERT_EQ(ConvRGBNToBGRA(bgra.data(), src.data(), w, h, shift), 0u);
        ASSERT_EQ(ConvBGRNToBGR(bgr.data(), src.data(), w, h, shift), 0u);
        for (size_t p = 0; p < size_t(w) * h; ++p) {
            // RGBN to BGRA reverses the three words of pixel p and sets alpha to 255.
            ASSERT_EQ(bgra[4 * p], sample(3 * p + 2, shift)) << p;
            ASSERT_EQ(bgra[4 * p + 1], sample(3 * p + 1, shift)) << p;
            ASSERT_EQ(bgra[4 * p + 2], sample(3 * p, shift)) << p;
            ASSERT_EQ(bgra[4 * p + 3], 255) << p;
            // BGRN to BGR keeps the source order, so word 3p lands in byte 0 and word 3p + 2 in
            // byte 2.
            ASSERT_EQ(bgr[3 * p], sample(3 * p, shift)) << p;
            ASSERT_EQ(bgr[3 * p + 2], sample(3 * p + 2, shift)) << p;
        }
        std::vector<uint8_t> mono(w * h * 4);
        ASSERT_EQ(ConvMonoNToBGRA(mono.data(), src.data(), w, h, shift), 0u);
        for (size_t p = 0; p < size_t(w) * h; ++p) {
            uint8_t g = sample(p, shift);
            ASSERT_TRUE(mono[4 * p] == g && mono[4 * p + 1] == g && mono[4 * p + 2] == g && mono[4 * p + 3] == 255) << p;
        }
    }
}

TEST_F(DirectConverters, EightBitLayouts)
{
    const uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
    uint8_t out[8];
    ASSERT_EQ(ConvRGB8PToBGRA(out, rgb, 2, 1), 0u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{3, 2, 1, 255, 6, 5, 4, 255}));
    // BGR8P keeps the byte order, and a 1 × 2 frame gives the same two pixels as 2 × 1.
    ASSERT_EQ(ConvBGR8PToBGRA(out, rgb, 1, 2), 0u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
    ASSERT_EQ(ConvRGB8PToBGR(out, rgb, 2, 1), 0u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
    // Mono reads one byte per pixel, so only 1 and 2 are used, each copied into all three
    // channels.
    ASSERT_EQ(ConvMono8ToBGR(out, rgb, 2, 1), 0u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{1, 1, 1, 2, 2, 2}));
    ASSERT_EQ(ConvMono8ToBGRA(out, rgb, 1, 2), 0u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{1, 1, 1, 255, 2, 2, 2, 255}));
    uint8_t untouched = 0x77;
    // A width of 0 succeeds without writing anything.
    EXPECT_EQ(ConvBGR8PToBGR(&untouched, rgb, 0, 5), 0u);
    EXPECT_EQ(untouched, 0x77);
}

TEST_F(DirectConverters, YuvWorkedValues)
{
    // The UYVY bytes are U, Y0, V, Y1. With U = V = 128 the chroma is neutral, so each pixel is
    // grey at its own Y (16 and 235), with no range stretch.
    const uint8_t uyvy[4] = {128, 16, 128, 235};
    uint8_t bgra[8];
    ASSERT_EQ(ConvYUV422PToBGRA(bgra, uyvy, 2, 1), 0u);
    EXPECT_EQ(std::vector<uint8_t>(bgra, bgra + 8), (std::vector<uint8_t>{16, 16, 16, 255, 235, 235, 235, 255}));

    // The bytes are U, Y, V. Blue is 0 + 1.772 × (−128) + 0.5, which is negative and clamps to 0,
    // while V = 255 alone lifts red to 178.
    const uint8_t uyv[3] = {0, 0, 255};
    uint8_t bgr[3];
    ASSERT_EQ(ConvYUV444PToBGR(bgr, uyv, 1, 1), 0u);
    EXPECT_EQ(std::vector<uint8_t>(bgr, bgr + 3), (std::vector<uint8_t>{0, 0, 178}));
}

// Blue is clamp(trunc(Y + 1.772 U' + 0.5)) with U' = U - 128: worked by hand for each pixel
// (V = 128, so red is Y and only blue depends on U's rounding).
TEST_F(DirectConverters, YuvBlueRoundsHalfUp)
{
    const struct {
        uint8_t u, y, blue;
        const char* why;
    } cases[] = {
        {130, 100, 104, "100 + 3.544 + 0.5 = 104.044: rounded, not cut to 103"},
        {127, 100, 98, "100 - 1.772 + 0.5 = 98.728: a negative offset rounds down to -2, not toward zero"},
        {253, 1, 223, "1 + 221.5 + 0.5 = 223: a half rounds up, not to the even 222"},
        {253, 0, 222, "0 + 221.5 + 0.5 = 222"},
        {120, 10, 0, "10 - 14.176 + 0.5 = -3.676: clamped to 0"},
        {255, 100, 255, "100 + 225.044 + 0.5 = 325.544: clamped to 255"},
    };
    // A row long enough for the vector loops and their tail.
    constexpr uint32_t kWidth = 67;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> uyv;
        // Every pixel repeats the same U and Y with a neutral V of 128.
        for (uint32_t i = 0; i < kWidth; ++i) uyv.insert(uyv.end(), {c.u, c.y, 128});
        std::vector<uint8_t> bgr(3 * kWidth), bgra(4 * kWidth);
        ASSERT_EQ(ConvYUV444PToBGR(bgr.data(), uyv.data(), kWidth, 1), 0u);
        ASSERT_EQ(ConvYUV444PToBGRA(bgra.data(), uyv.data(), kWidth, 1), 0u);
        for (uint32_t i = 0; i < kWidth; ++i) {
            // Blue is checked in both layouts, and red in the BGR one, where it must equal Y.
            ASSERT_EQ(bgr[3 * i], c.blue) << "pixel " << i;
            ASSERT_EQ(bgra[4 * i], c.blue) << "pixel " << i;
            ASSERT_EQ(bgr[3 * i + 2], c.y) << "pixel " << i;
        }
    }
}

// Groups run through the frame regardless of rows; an incomplete last group writes nothing.
TEST_F(DirectConverters, YuvPartialGroupsLeaveTheirPixelsAlone)
{
    // Every byte is 128, so each converted pixel is grey 128.
    std::vector<uint8_t> src(64, 128);
    std::vector<uint8_t> out(18 * 3, 0xEE);
    // YUV411 works in groups of 4 pixels: 18 pixels give 4 groups (16 pixels), and the last 2
    // pixels keep 0xEE.
    ASSERT_EQ(ConvYUV411PToBGR(out.data(), src.data(), 6, 3), 0u);  // 18 pixels: 4 groups
    for (size_t i = 0; i < 16 * 3; ++i) ASSERT_EQ(out[i], 128) << i;
    for (size_t i = 16 * 3; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;

    out.assign(3 * 3, 0xEE);
    // Three pixels make less than one group, so nothing is written.
    ASSERT_EQ(ConvYUV411PToBGR(out.data(), src.data(), 1, 3), 0u);
    for (uint8_t b : out) ASSERT_EQ(b, 0xEE);

    out.assign(3 * 4, 0xEE);
    // YUV422 groups hold 2 pixels. The first two pixels become grey 128 with alpha 255 at byte 3
    // of each, and the third pixel's 4 bytes keep 0xEE.
    ASSERT_EQ(ConvYUV422PToBGRA(out.data(), src.data(), 3, 1), 0u);  // 3 pixels: 1 group
    for (size_t i = 0; i < 8; ++i) ASSERT_EQ(out[i], i % 4 == 3 ? 255 : 128) << i;
    for (size_t i = 8; i < 12; ++i) ASSERT_EQ(out[i], 0xEE) << i;
}

}  // namespace
