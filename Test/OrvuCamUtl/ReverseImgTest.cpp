// ReverseImg: small hand-worked frames, every handled format against a per-unit model, and the
// formats it refuses.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "OrvuCamUtl.h"

namespace {

// Tests ReverseImg, which mirrors a frame horizontally, vertically or both into a separate buffer.
// Reverse wraps the call and expects success, while Model rebuilds the expected output unit by
// unit. A unit is the smallest byte group holding whole pixels. The randomised test compares the
// two across formats, widths, heights and all four flag combinations. The last test checks that
// refused calls and null pointers return errors and that refusals leave the output untouched.
typedef std::vector<uint8_t> Bytes;

Bytes Reverse(const Bytes& src, CAM_PIXEL_FORMAT format, uint32_t w, uint32_t h, bool x, bool y)
{
    // The 0xEE fill makes any byte the call leaves unwritten show up when the result is compared.
    Bytes dst(src.size(), 0xEE);
    EXPECT_EQ(ReverseImg(dst.data(), src.data(), format, w, h, x, y), CAM_API_STS_SUCCESS);
    return dst;
}

TEST(ReverseImg, Mono8WorkedExample)
{
    const Bytes src = {1, 2, 3, 4, 5, 6};
    // Worked case: row 1 2 3 mirrored in x gives 3 2 1, y swaps the two rows, and both flags
    // reverse the whole buffer.
    EXPECT_EQ(Reverse(src, Mono8, 3, 2, true, false), (Bytes{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(Reverse(src, Mono8, 3, 2, false, true), (Bytes{4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(Reverse(src, Mono8, 3, 2, true, true), (Bytes{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(Reverse(src, Mono8, 3, 2, false, false), src);
}

TEST(ReverseImg, YuvGroupsAreReorderedInside)
{
    // U0 Ya V0 Yb U1 Yc V1 Yd -> U1 Yd V1 Yc U0 Yb V0 Ya
    EXPECT_EQ(Reverse({10, 1, 20, 2, 11, 3, 21, 4}, YUV422_8_UYVY, 4, 1, true, false),
              (Bytes{11, 4, 21, 3, 10, 2, 20, 1}));
    // U Y0 Y1 V Y2 Y3 -> U Y3 Y2 V Y1 Y0, groups in reverse order
    EXPECT_EQ(Reverse({10, 1, 2, 20, 3, 4, 11, 5, 6, 21, 7, 8}, YUV411_8_UYYVYY, 8, 1, true, false),
              (Bytes{11, 8, 7, 21, 6, 5, 10, 4, 3, 20, 2, 1}));
}

// Per-unit model: unit size in bytes and the order of the bytes inside a mirrored unit.
struct FormatCase {
    CAM_PIXEL_FORMAT format;
    size_t unitBytes;
    size_t pixelsPerUnit;
    std::vector<int> mirrored;
};

Bytes Model(const Bytes& src, const FormatCase& c, uint32_t w, uint32_t h, bool x, bool y)
{
    // Every tested width is a multiple of 4, so it divides evenly by pixelsPerUnit (1, 2 or 4);
    // for example YUV411 at width 8 gives 2 units of 6 bytes, so 12 bytes per row.
    const size_t unitsPerRow = w / c.pixelsPerUnit;
    const size_t rowBytes = unitsPerRow * c.unitBytes;
    Bytes dst(src.size(), 0xEE);
    for (size_t r = 0; r < h; ++r) {
        const size_t sr = y ? h - 1 - r : r;
        for (size_t u = 0; u < unitsPerRow; ++u) {
            const size_t su = x ? unitsPerRow - 1 - u : u;
            const uint8_t* s = &src[sr * rowBytes + su * c.unitBytes];
            uint8_t* d = &dst[r * rowBytes + u * c.unitBytes];
            // The mirrored order applies only when x is set; a y-only flip copies each unit
            // unchanged from the opposite row.
            for (size_t b = 0; b < c.unitBytes; ++b) d[b] = x ? s[c.mirrored[b]] : s[b];
        }
    }
    return dst;
}

TEST(ReverseImg, EveryHandledFormatMatchesTheUnitModel)
{
    const FormatCase cases[] = {
        {Mono8, 1, 1, {0}},
        {BayerBG8, 1, 1, {0}},
        {Mono12, 2, 1, {0, 1}},
        {BayerGR10, 2, 1, {0, 1}},
        {RGB8, 3, 1, {0, 1, 2}},
        {BGR8, 3, 1, {0, 1, 2}},
        {RGB10, 6, 1, {0, 1, 2, 3, 4, 5}},
        {BGR12, 6, 1, {0, 1, 2, 3, 4, 5}},
        {YUV422_8_UYVY, 4, 2, {0, 3, 2, 1}},
        {YUV411_8_UYYVYY, 6, 4, {0, 5, 4, 3, 2, 1}},
    };
    // A fixed seed gives the same random frames on every run, so a failure repeats.
    std::mt19937 rng(99);
    for (const FormatCase& c : cases) {
        for (uint32_t w : {4u, 8u, 12u, 36u, 100u, 260u}) {
            for (uint32_t h : {1u, 2u, 5u}) {
                Bytes src(w / c.pixelsPerUnit * c.unitBytes * h);
                for (auto& b : src) b = static_cast<uint8_t>(rng());
                for (int flags = 0; flags < 4; ++flags) {
                    // Flags 0 to 3 cover no flip, x only, y only and both.
                    const bool x = flags & 1, y = flags & 2;
                    ASSERT_EQ(Reverse(src, c.format, w, h, x, y), Model(src, c, w, h, x, y))
                        << std::hex << c.format << std::dec << " " << w << "x" << h << " x=" << x << " y=" << y;
                }
            }
        }
    }
}

TEST(ReverseImg, RefusesUnhandledFormatsAndNullPointers)
{
    Bytes src(64, 1), dst(64, 0xEE);
    // The value 0u checks that a format value outside the handled list is refused too.
    const CAM_PIXEL_FORMAT refused[] = {RGB12, YUV8_UYV, 0u};
    for (CAM_PIXEL_FORMAT f : refused) {
        EXPECT_EQ(ReverseImg(dst.data(), src.data(), f, 4, 4, true, false), CAM_API_STS_UNSUCCESSFUL);
    }
    // None of the refused calls wrote into dst.
    EXPECT_EQ(dst, Bytes(64, 0xEE));
    EXPECT_EQ(ReverseImg(nullptr, src.data(), Mono8, 4, 4, true, true), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(ReverseImg(dst.data(), nullptr, Mono8, 4, 4, false, false), CAM_API_STS_INVALID_PARAMETER);
    // Height 0 succeeds yet writes nothing, as the unchanged fill checked next shows.
    EXPECT_EQ(ReverseImg(dst.data(), src.data(), Mono8, 4, 0, true, true), CAM_API_STS_SUCCESS);
    EXPECT_EQ(dst, Bytes(64, 0xEE));
}

}  // namespace
