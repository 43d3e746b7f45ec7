// The exported Bayer converters: argument checks, hand-worked values of the demosaicing rules,
// and the bilinear output against an independent model of the rules on random frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "OrvuCamUtl.h"

namespace {

enum Colour { R, G, B };
enum Order { GR, RG, GB, BG };

// The mosaic table: colour of (x even/odd, y even/odd) per order.
const Colour kMosaic[4][2][2] = {
    {{G, R}, {B, G}}, // GR: even rows G R, odd rows B G
    {{R, G}, {G, B}}, // RG
    {{G, B}, {R, G}}, // GB
    {{B, G}, {G, R}}, // BG
};

Colour colourAt(Order order, uint32_t x, uint32_t y)
{
    return kMosaic[order][y & 1][x & 1];
}

using Converter = std::function<CAM_API_STATUS(void*, const void*, uint32_t, uint32_t)>;

struct Named {
    const char* name;
    Order order;
    int bpp;    // destination bytes per pixel
    int bits;   // 8, or 16 for word sources
    int shift;  // for word sources
    bool adaptive;
    Converter convert;
};

Converter withShift(CAM_API_STATUS (*base)(void*, const void*, uint32_t, uint32_t, uint8_t), uint8_t shift)
{
    return [base, shift](void* d, const void* s, uint32_t w, uint32_t h) { return base(d, s, w, h, shift); };
}

#define BAYER_CONVERTERS(O)                                                                                     \
    {"ConvByr" #O "8ToBGRA", O, 4, 8, 0, false, ConvByr##O##8ToBGRA},                                            \
        {"ConvByr" #O "8ToBGR", O, 3, 8, 0, false, ConvByr##O##8ToBGR},                                          \
        {"ConvByr" #O "10ToBGRA", O, 4, 16, 2, false, ConvByr##O##10ToBGRA},                                     \
        {"ConvByr" #O "10ToBGR", O, 3, 16, 2, false, ConvByr##O##10ToBGR},                                       \
        {"ConvByr" #O "12ToBGRA", O, 4, 16, 4, false, ConvByr##O##12ToBGRA},                                     \
        {"ConvByr" #O "12ToBGR", O, 3, 16, 4, false, ConvByr##O##12ToBGR},                                       \
        {"ConvByr" #O "NToBGRA/9", O, 4, 16, 9, false, withShift(ConvByr##O##NToBGRA, 9)},                       \
        {"ConvByr" #O "NToBGR/0", O, 3, 16, 0, false, withShift(ConvByr##O##NToBGR, 0)},                         \
        {"ConvByr" #O "8ToBGRAACPI", O, 4, 8, 0, true, ConvByr##O##8ToBGRAACPI},                                 \
        {"ConvByr" #O "8ToBGRACPI", O, 3, 8, 0, true, ConvByr##O##8ToBGRACPI}

const std::vector<Named>& allConverters()
{
    static const std::vector<Named> all{BAYER_CONVERTERS(GR), BAYER_CONVERTERS(RG), BAYER_CONVERTERS(GB),
                                        BAYER_CONVERTERS(BG)};
    return all;
}

// A source frame in an allocation of exactly its own size, so that AddressSanitizer catches a
// read outside it.
struct Frame {
    uint32_t w, h;
    int bits;
    std::unique_ptr<uint8_t[]> bytes;

    Frame(uint32_t width, uint32_t height, int sampleBits)
        : w(width), h(height), bits(sampleBits), bytes(new uint8_t[size() ? size() : 1]())
    {
    }
    size_t size() const { return static_cast<size_t>(w) * h * (bits > 8 ? 2 : 1); }
    void set(uint32_t x, uint32_t y, uint32_t v)
    {
        const size_t i = static_cast<size_t>(y) * w + x;
        if (bits > 8) {
            const uint16_t word = static_cast<uint16_t>(v);
            std::memcpy(bytes.get() + 2 * i, &word, 2);
        } else {
            bytes[i] = static_cast<uint8_t>(v);
        }
    }
    uint32_t at(uint32_t x, uint32_t y) const
    {
        const size_t i = static_cast<size_t>(y) * w + x;
        if (bits <= 8)
            return bytes[i];
        uint16_t word;
        std::memcpy(&word, bytes.get() + 2 * i, 2);
        return word;
    }
};

struct Pixel {
    int b, g, r;
};

struct Output {
    uint32_t w;
    int bpp;
    std::vector<uint8_t> bytes;
    Pixel at(uint32_t x, uint32_t y) const
    {
        const uint8_t* p = &bytes[(static_cast<size_t>(y) * w + x) * bpp];
        return {p[0], p[1], p[2]};
    }
};

Output run(const Named& c, const Frame& f)
{
    Output out{f.w, c.bpp, std::vector<uint8_t>(static_cast<size_t>(f.w) * f.h * c.bpp, 0x11)};
    EXPECT_EQ(c.convert(out.bytes.data(), f.bytes.get(), f.w, f.h), CAM_API_STS_SUCCESS) << c.name;
    return out;
}

// Bilinear rule, stated independently of the library: each missing colour is the rounded-down
// mean of the pixels of that colour among the eight around it that lie in the frame, reduced
// to (mean >> shift) mod 256.
Pixel modelBilinear(const Frame& f, Order order, int shift, uint32_t x, uint32_t y)
{
    uint64_t sum[3] = {0, 0, 0}, count[3] = {0, 0, 0};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int64_t nx = int64_t{x} + dx, ny = int64_t{y} + dy;
            if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= f.w || ny >= f.h)
                continue;
            const Colour c = colourAt(order, static_cast<uint32_t>(nx), static_cast<uint32_t>(ny));
            sum[c] += f.at(static_cast<uint32_t>(nx), static_cast<uint32_t>(ny));
            ++count[c];
        }
    const Colour own = colourAt(order, x, y);
    sum[own] = f.at(x, y);
    count[own] = 1;
    int v[3];
    for (int c = 0; c < 3; ++c)
        v[c] = static_cast<int>(((sum[c] / count[c]) >> shift) & 0xFF);
    return {v[B], v[G], v[R]};
}

void fillRandom(Frame& f, std::mt19937& rng, uint32_t mask)
{
    for (uint32_t y = 0; y < f.h; ++y)
        for (uint32_t x = 0; x < f.w; ++x)
            f.set(x, y, rng() & mask);
}

TEST(BayerConverters, NullPointersAreRefusedBeforeAnythingIsWritten)
{
    const Frame f(4, 4, 16);
    for (const Named& c : allConverters()) {
        std::vector<uint8_t> dst(64, 0x5A);
        EXPECT_EQ(c.convert(dst.data(), nullptr, 4, 4), CAM_API_STS_INVALID_PARAMETER) << c.name;
        EXPECT_EQ(c.convert(nullptr, f.bytes.get(), 4, 4), CAM_API_STS_INVALID_PARAMETER) << c.name;
        EXPECT_EQ(dst, std::vector<uint8_t>(64, 0x5A)) << c.name;
    }
}

// Frames without a neighbour of every colour for every pixel would be read outside their
// bounds; they are refused and nothing is written.
TEST(BayerConverters, FramesNarrowerOrLowerThanTwoPixelsAreRefused)
{
    const std::pair<uint32_t, uint32_t> sizes[] = {{0, 0}, {0, 6}, {6, 0}, {1, 1}, {1, 6}, {6, 1}};
    for (const Named& c : allConverters())
        for (auto [w, h] : sizes) {
            const Frame f(w, h, c.bits);
            std::vector<uint8_t> dst(64, 0x5A);
            EXPECT_EQ(c.convert(dst.data(), f.bytes.get(), w, h), CAM_API_STS_INVALID_PARAMETER)
                << c.name << " " << w << "x" << h;
            EXPECT_EQ(dst, std::vector<uint8_t>(64, 0x5A)) << c.name << " " << w << "x" << h;
        }
}

// Even, odd, tiny and several-vector-block sizes, against the model at every pixel, for every
// order, depth and destination.
TEST(BayerConverters, BilinearMatchesTheNeighbourRuleEverywhere)
{
    std::mt19937 rng(99);
    const std::pair<uint32_t, uint32_t> sizes[] = {{2, 2}, {3, 3}, {2, 7}, {7, 2}, {5, 4}, {6, 6}, {37, 5}, {64, 3}, {71, 9}, {140, 4}};
    for (const Named& c : allConverters()) {
        if (c.adaptive)
            continue;
        for (auto [w, h] : sizes) {
            Frame f(w, h, c.bits);
            fillRandom(f, rng, c.bits > 8 ? 0xFFFF : 0xFF);
            const Output out = run(c, f);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    const Pixel want = modelBilinear(f, c.order, c.shift, x, y), got = out.at(x, y);
                    ASSERT_TRUE(got.b == want.b && got.g == want.g && got.r == want.r)
                        << c.name << " " << w << "x" << h << " at " << x << "," << y << ": " << got.b << ","
                        << got.g << "," << got.r << " instead of " << want.b << "," << want.g << "," << want.r;
                    if (c.bpp == 4) {
                        ASSERT_EQ(out.bytes[(static_cast<size_t>(y) * w + x) * 4 + 3], 255) << c.name;
                    }
                }
        }
    }
}

// A 2x2 frame: each pixel takes the frame's single R and B and its own G, the R and B pixels
// the mean of the two G samples.
TEST(BayerConverters, TwoByTwoFrameOfEachOrder)
{
    for (const Named& c : allConverters()) {
        Frame f(2, 2, c.bits);
        const uint32_t scale = c.bits > 8 ? (1u << c.shift) : 1;
        uint32_t gSum = 0;
        int gSeen = 0, rValue = 0, bValue = 0, gFirst = 0, gSecond = 0;
        const int values[4] = {10, 101, 31, 120}; // below 128: still a word at shift 9
        for (uint32_t i = 0; i < 4; ++i) {
            f.set(i & 1, i >> 1, values[i] * scale);
            switch (colourAt(c.order, i & 1, i >> 1)) {
            case R: rValue = values[i]; break;
            case B: bValue = values[i]; break;
            case G: (gSeen++ ? gSecond : gFirst) = values[i]; gSum += values[i]; break;
            }
        }
        const Output out = run(c, f);
        int g = 0;
        for (uint32_t i = 0; i < 4; ++i) {
            const Pixel px = out.at(i & 1, i >> 1);
            if (colourAt(c.order, i & 1, i >> 1) == G)
                EXPECT_EQ(px.g, g++ == 0 ? gFirst : gSecond) << c.name;
            else
                EXPECT_EQ(px.g, static_cast<int>(gSum / 2)) << c.name;
            EXPECT_EQ(px.r, rValue) << c.name << " pixel " << i;
            EXPECT_EQ(px.b, bValue) << c.name << " pixel " << i;
        }
    }
}

TEST(BayerConverters, UniformFramesStayUniform)
{
    for (const Named& c : allConverters())
        for (auto [w, h] : {std::pair<uint32_t, uint32_t>{8, 6}, {9, 7}, {70, 12}})
            for (uint32_t v : {0u, 77u, c.bits > 8 ? std::min(255u, 0xFFFFu >> c.shift) : 255u}) {
                Frame f(w, h, c.bits);
                for (uint32_t y = 0; y < h; ++y)
                    for (uint32_t x = 0; x < w; ++x)
                        f.set(x, y, c.bits > 8 ? v << c.shift : v);
                const Output out = run(c, f);
                for (uint32_t y = 0; y < h; ++y)
                    for (uint32_t x = 0; x < w; ++x) {
                        const Pixel px = out.at(x, y);
                        ASSERT_TRUE(px.b == int(v) && px.g == int(v) && px.r == int(v))
                            << c.name << " " << w << "x" << h << " value " << v << " at " << x << "," << y;
                    }
            }
}

// Bits above the sample's depth wrap away instead of saturating.
TEST(BayerConverters, TenBitSamplesKeepTheirTopEightBits)
{
    for (auto [sample, expected] : {std::pair<uint32_t, int>{0x3FF, 255}, {0x400, 0}, {0x200, 128}}) {
        Frame f(6, 4, 16);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 6; ++x)
                f.set(x, y, sample);
        std::vector<uint8_t> dst(6 * 4 * 3);
        ASSERT_EQ(ConvByrBG10ToBGR(dst.data(), f.bytes.get(), 6, 4), CAM_API_STS_SUCCESS);
        EXPECT_EQ(dst, std::vector<uint8_t>(dst.size(), static_cast<uint8_t>(expected))) << std::hex << sample;
    }
}

// An R pixel on the left edge of an RG frame: B from its two right-hand diagonals, G from
// above, below and right (a mean of three, which the 12-bit form divides by 3 * 16 at once).
TEST(BayerConverters, LeftEdgeRedPixelOfRgFrame)
{
    Frame f8(4, 6, 8), f12(4, 6, 16);
    std::mt19937 rng(5);
    fillRandom(f8, rng, 0xFF);
    fillRandom(f12, rng, 0xFFF);
    std::vector<uint8_t> out8(4 * 6 * 4), out12(4 * 6 * 4);
    ASSERT_EQ(ConvByrRG8ToBGRA(out8.data(), f8.bytes.get(), 4, 6), CAM_API_STS_SUCCESS);
    ASSERT_EQ(ConvByrRG12ToBGRA(out12.data(), f12.bytes.get(), 4, 6), CAM_API_STS_SUCCESS);
    const size_t p = (2 * 4 + 0) * 4; // pixel (0, 2)
    EXPECT_EQ(out8[p + 0], (f8.at(1, 1) + f8.at(1, 3)) / 2);
    EXPECT_EQ(out8[p + 1], (f8.at(0, 1) + f8.at(0, 3) + f8.at(1, 2)) / 3);
    EXPECT_EQ(out8[p + 2], f8.at(0, 2));
    EXPECT_EQ(out12[p + 0], ((f12.at(1, 1) + f12.at(1, 3)) / 32) & 0xFF);
    EXPECT_EQ(out12[p + 1], ((f12.at(0, 1) + f12.at(0, 3) + f12.at(1, 2)) / 48) & 0xFF);
    EXPECT_EQ(out12[p + 2], (f12.at(0, 2) >> 4) & 0xFF);
}

// The green of an interior R pixel follows the direction of least change: a hand-worked case
// (vertical wins, 55) and its variant with a tie (both directions, 70).
TEST(BayerConverters, AdaptiveGreenFollowsTheSmallerChange)
{
    for (auto [left2, right2, expected] : {std::tuple<int, int, int>{80, 80, 55}, {90, 110, 70}}) {
        Frame f(6, 6, 8);
        for (uint32_t y = 0; y < 6; ++y)
            for (uint32_t x = 0; x < 6; ++x)
                f.set(x, y, 100);
        f.set(2, 1, 50); // up
        f.set(2, 3, 60); // down
        f.set(1, 2, 80); // left
        f.set(3, 2, 90); // right
        f.set(0, 2, left2);
        f.set(4, 2, right2);
        std::vector<uint8_t> dst(6 * 6 * 3);
        ASSERT_EQ(ConvByrRG8ToBGRACPI(dst.data(), f.bytes.get(), 6, 6), CAM_API_STS_SUCCESS);
        EXPECT_EQ(dst[(2 * 6 + 2) * 3 + 1], expected);
        EXPECT_EQ(dst[(2 * 6 + 2) * 3 + 2], 100); // own red
    }
}

// An RG frame of 100s with two R samples of 180 on one diagonal through the B pixel (3, 3).
// Green: 140 at those two (both directions tie), 80 at the R pixels beside them (a tie of
// negative second differences). The B pixel takes R along the other diagonal, which changes
// less: (2 * 200 + 40) >> 2 = 110; the G pixel (3, 2) takes R from its row against green:
// (2 * 280 + 200 - 80 - 140) >> 2 = 135.
TEST(BayerConverters, AdaptiveRedAndBlueFollowColourDifferences)
{
    Frame f(8, 8, 8);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            f.set(x, y, 100);
    f.set(4, 2, 180);
    f.set(2, 4, 180);
    for (const Named& c : allConverters()) {
        if (!c.adaptive || c.order != RG)
            continue;
        const Output out = run(c, f);
        const Pixel bPixel = out.at(3, 3), gPixel = out.at(3, 2);
        EXPECT_EQ(out.at(4, 2).g, 140) << c.name;
        EXPECT_EQ(out.at(2, 4).g, 140) << c.name;
        EXPECT_EQ(out.at(2, 2).g, 80) << c.name;
        EXPECT_EQ(out.at(4, 4).g, 80) << c.name;
        EXPECT_TRUE(bPixel.b == 100 && bPixel.g == 100 && bPixel.r == 110)
            << c.name << ": " << bPixel.b << "," << bPixel.g << "," << bPixel.r;
        EXPECT_TRUE(gPixel.b == 100 && gPixel.g == 100 && gPixel.r == 135)
            << c.name << ": " << gPixel.b << "," << gPixel.g << "," << gPixel.r;
    }
}

// A 4x4 frame has no interior: bilinear output, except green at edge pixels with three green
// neighbours, which takes only the two along the edge.
TEST(BayerConverters, AdaptiveFourByFourIsBilinearWithTheEdgeGreenRule)
{
    std::mt19937 rng(17);
    for (const Named& c : allConverters()) {
        if (!c.adaptive)
            continue;
        Frame f(4, 4, 8);
        fillRandom(f, rng, 0xFF);
        const Output out = run(c, f);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x) {
                Pixel want = modelBilinear(f, c.order, 0, x, y);
                const bool corner = (x == 0 || x == 3) && (y == 0 || y == 3);
                if (colourAt(c.order, x, y) != G && !corner) {
                    if (y == 0 || y == 3)
                        want.g = static_cast<int>((f.at(x - 1, y) + f.at(x + 1, y)) / 2);
                    else if (x == 0 || x == 3)
                        want.g = static_cast<int>((f.at(x, y - 1) + f.at(x, y + 1)) / 2);
                }
                const Pixel got = out.at(x, y);
                EXPECT_TRUE(got.b == want.b && got.g == want.g && got.r == want.r)
                    << c.name << " at " << x << "," << y << ": " << got.b << "," << got.g << "," << got.r
                    << " instead of " << want.b << "," << want.g << "," << want.r;
            }
    }
}

// In BG frames the R pixels of the last column keep all three green neighbours on rows 3 to
// h-3, while the one on row 1 follows the edge rule.
TEST(BayerConverters, AdaptiveLastColumnOfBgFrame)
{
    std::mt19937 rng(23);
    Frame f(8, 10, 8);
    fillRandom(f, rng, 0xFF);
    std::vector<uint8_t> dst(8 * 10 * 4);
    ASSERT_EQ(ConvByrBG8ToBGRAACPI(dst.data(), f.bytes.get(), 8, 10), CAM_API_STS_SUCCESS);
    auto green = [&](uint32_t y) { return dst[(y * 8 + 7) * 4 + 1]; };
    for (uint32_t y : {3u, 5u, 7u})
        EXPECT_EQ(green(y), (f.at(6, y) + f.at(7, y - 1) + f.at(7, y + 1)) / 3) << "row " << y;
    EXPECT_EQ(green(1), (f.at(7, 0) + f.at(7, 2)) / 2);
}

} // namespace
