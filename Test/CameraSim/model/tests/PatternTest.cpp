// Test images: each format family packs the pattern's colours correctly, the region,
// binning and reverse settings pick the right sensor pixels, and every frame carries
// its block id.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "ModelTestSupport.h"
#include "PatternRenderer.h"

namespace camsim {
namespace {

using test::write32;
using test::readValue;
using test::writeValue;

constexpr uint32_t kOffsetX = reg::kImageSize + 0x34, kWidth = reg::kImageSize + 0x38;
constexpr uint32_t kHeight = reg::kImageSize + 0x40;

std::vector<uint8_t> render(CameraModel& camera, uint64_t blockId = 1) {
    const FrameLayout layout = camera.layout();
    std::vector<uint8_t> frame(layout.payloadSize + 16, 0xEE);
    camera.renderFrame(blockId, layout, frame.data());
    EXPECT_EQ(frame[layout.payloadSize], 0xEE) << "wrote past the payload";
    frame.resize(layout.payloadSize);
    return frame;
}

uint32_t le16(const std::vector<uint8_t>& f, size_t at) { return f[at] | f[at + 1] << 8; }

// Colour bars are 240 pixels wide on the 1920-pixel sensor: white, yellow, cyan, green,
// magenta, red, blue, black. Samples are taken on row 2, clear of the stamp.
TEST(Pattern, EachFormatFamilyPacksTheColourBars) {
    const struct {
        const char* format;
        uint32_t code;
        uint32_t x;                     // first pixel sampled (on row 2)
        std::vector<uint32_t> samples;  // bytes, or 16-bit words for the wide formats
        bool words;
    } cases[] = {
        {"Mono8 white", 0x01080001, 0, {255}, false},
        {"Mono8 red bar is its luma", 0x01080001, 1200, {76}, false},
        {"Mono10 white", 0x01100003, 0, {0x3FF}, true},
        {"Mono16 white", 0x01100007, 0, {0xFFFF}, true},
        {"BayerRG8 in the red bar: R then G site", 0x01080009, 1200, {255, 0}, false},
        {"BayerGR8 in the red bar: G then R site", 0x01080008, 1200, {0, 255}, false},
        {"BayerBG12 in the blue bar: B then G site", 0x01100013, 1440, {0xFFF, 0}, true},
        {"RGB8 cyan", 0x02180014, 480, {0, 255, 255}, false},
        {"BGR8 yellow", 0x02180015, 240, {0, 255, 255}, false},
        {"BGR10 magenta", 0x02300019, 960, {0x3FF, 0, 0x3FF}, true},
        {"YUV422 white pair", 0x0210001F, 0, {128, 255, 128, 255}, false},
        {"YUV411 white quad", 0x020C001E, 0, {128, 255, 255, 128, 255, 255}, false},
        {"YUV444 white", 0x02180020, 0, {128, 255, 128}, false},
    };
    CameraModel camera{CameraConfig{}};
    ASSERT_EQ(writeValue(camera, reg::kTestPattern, kPatternColorBar), kGenCpSuccess);
    for (const auto& c : cases) {
        ASSERT_EQ(write32(camera, reg::kPixelFormat, c.code), kGenCpSuccess) << c.format;
        const std::vector<uint8_t> frame = render(camera);
        const uint32_t frameBits = (c.code >> 16) & 0xFF;
        const size_t at = (size_t(2) * 1920 + c.x) * frameBits / 8;
        for (size_t i = 0; i < c.samples.size(); ++i) {
            const uint32_t got = c.words ? le16(frame, at + 2 * i) : frame[at + i];
            EXPECT_EQ(got, c.samples[i]) << c.format << ", sample " << i;
        }
    }
}

// With the horizontal (or vertical) grey ramp every column (row) has its own value,
// so an image pixel shows which sensor pixel it came from.
TEST(Pattern, RegionBinningAndReversePickTheSensorPixels) {
    CameraModel camera{CameraConfig{}};
    ASSERT_EQ(write32(camera, reg::kPixelFormat, 0x01100007), kGenCpSuccess);   // Mono16
    ASSERT_EQ(writeValue(camera, reg::kTestPattern, kPatternGreyHorizontalRamp), kGenCpSuccess);
    ASSERT_EQ(write32(camera, kHeight, 8), kGenCpSuccess);
    const std::vector<uint8_t> full = render(camera);
    auto sensorColumn = [&](uint32_t x) { return le16(full, (size_t(4) * 1920 + x) * 2); };
    auto pixel = [](const std::vector<uint8_t>& f, uint32_t width, uint32_t x) { return le16(f, (size_t(4) * width + x) * 2); };
    ASSERT_NE(sensorColumn(10), sensorColumn(11));

    ASSERT_EQ(write32(camera, kWidth, 320), kGenCpSuccess);
    ASSERT_EQ(write32(camera, kOffsetX, 800), kGenCpSuccess);
    std::vector<uint8_t> f = render(camera);
    for (uint32_t x : {0u, 1u, 319u}) EXPECT_EQ(pixel(f, 320, x), sensorColumn(800 + x)) << "region, x " << x;

    ASSERT_EQ(write32(camera, reg::kReverseX + 0x10, 1), kGenCpSuccess);
    f = render(camera);
    for (uint32_t x : {0u, 319u}) EXPECT_EQ(pixel(f, 320, x), sensorColumn(1919 - 800 - x)) << "reversed region, x " << x;

    ASSERT_EQ(write32(camera, reg::kReverseX + 0x10, 0), kGenCpSuccess);
    ASSERT_EQ(write32(camera, kOffsetX, 0), kGenCpSuccess);
    ASSERT_EQ(writeValue(camera, reg::kBinningHorizontal, 2), kGenCpSuccess);
    f = render(camera);
    for (uint32_t x : {5u, 319u}) EXPECT_EQ(pixel(f, 320, x), sensorColumn(2 * x)) << "binned, x " << x;

    // Vertically: the bottom sensor rows come first when reversed.
    ASSERT_EQ(writeValue(camera, reg::kTestPattern, kPatternGreyVerticalRamp), kGenCpSuccess);
    ASSERT_EQ(write32(camera, reg::kReverseY + 0x10, 1), kGenCpSuccess);
    f = render(camera);
    CameraModel reference{CameraConfig{}};
    ASSERT_EQ(write32(reference, reg::kPixelFormat, 0x01100007), kGenCpSuccess);
    ASSERT_EQ(writeValue(reference, reg::kTestPattern, kPatternGreyVerticalRamp), kGenCpSuccess);
    const std::vector<uint8_t> tall = render(reference);
    EXPECT_EQ(pixel(f, 320, 0), le16(tall, (size_t(1199 - 4) * 1920) * 2));
}

TEST(Pattern, EveryFrameCarriesItsBlockId) {
    CameraModel camera{CameraConfig{}};
    ASSERT_EQ(writeValue(camera, reg::kTestPattern, kPatternWhite), kGenCpSuccess);
    const std::vector<uint8_t> a = render(camera, 0x0102030405060708ull);
    const std::vector<uint8_t> b = render(camera, 42);
    EXPECT_EQ(CameraModel::stampedBlockId(a.data(), a.size()), 0x0102030405060708ull);
    EXPECT_EQ(CameraModel::stampedBlockId(b.data(), b.size()), 42u);
    EXPECT_TRUE(std::equal(a.begin() + 8, a.end(), b.begin() + 8)) << "only the stamp differs";
    EXPECT_EQ(a[8], 255);

    // A settings change reaches the next frame although the layout stays the same.
    ASSERT_EQ(writeValue(camera, reg::kTestPattern, kPatternBlack), kGenCpSuccess);
    EXPECT_EQ(render(camera)[8], 0);

    // A payload shorter than the counter holds its low bytes only.
    uint8_t tiny[3] = {0xAA, 0xAA, 0xAA};
    PatternRenderer::stamp(0x112233, tiny, 2);
    EXPECT_EQ(tiny[0], 0x33);
    EXPECT_EQ(tiny[1], 0x22);
    EXPECT_EQ(tiny[2], 0xAA);
    EXPECT_EQ(CameraModel::stampedBlockId(tiny, 2), 0x2233u);
}

// The stream sends out of its own cache: what it holds is the image renderFrame makes,
// and another consumer's renders (with another layout) never change it under it.
TEST(Pattern, CachedFrameImageIsTheRenderedFrameAndOnlyItsOwnerChangesIt) {
    CameraModel camera{CameraConfig{}};
    ASSERT_EQ(writeValue(camera, reg::kTestPattern, kPatternColorBar), kGenCpSuccess);
    const FrameLayout layout = camera.layout();
    ImageCache cache;
    const uint8_t* held = camera.frameImage(5, layout, cache);
    const std::vector<uint8_t> expected = render(camera, 5);
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), held));

    ASSERT_EQ(write32(camera, reg::kPixelFormat, 0x01100007), kGenCpSuccess);  // Mono16
    render(camera, 6);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), held)) << "changed by another consumer";

    // The owner's next frame: the same pixels under the next stamp, also after the
    // owner overwrote the stamp (a fault frame).
    uint8_t* mine = camera.frameImage(5, layout, cache);
    std::fill(mine, mine + 4, 0xEE);
    mine = camera.frameImage(7, layout, cache);
    EXPECT_EQ(CameraModel::stampedBlockId(mine, layout.payloadSize), 7u);
    EXPECT_TRUE(std::equal(expected.begin() + 8, expected.end(), mine + 8));
}

// The scene (no test pattern) is live: each block id moves its rows up by
// kSceneRowsPerFrame, and exposure x gain scale its samples and the black level lifts them,
// while a fixed pattern keeps its values. Rows from 2 on, clear of the stamp.
TEST(Pattern, SceneScrollsWithTheBlockIdAndFollowsTheLight) {
    CameraModel camera{CameraConfig{}};
    ASSERT_EQ(write32(camera, kHeight, 64), kGenCpSuccess);
    const size_t row = 1920;
    const std::vector<uint8_t> f10 = render(camera, 10);
    const std::vector<uint8_t> f11 = render(camera, 11);
    EXPECT_TRUE(std::equal(f11.begin() + 2 * row, f11.begin() + 60 * row, f10.begin() + (2 + kSceneRowsPerFrame) * row))
        << "the next block shows the rows below";
    EXPECT_TRUE(std::equal(f11.begin() + 60 * row + 8, f11.end(), f10.begin() + 8)) << "rows wrap round";
    EXPECT_FALSE(std::equal(f10.begin() + 2 * row, f10.end(), f11.begin() + 2 * row));
    EXPECT_EQ(render(camera, 10), f10) << "a block id's frame is always the same";
    const std::vector<uint8_t> f26 = render(camera, 10 + 64 / kSceneRowsPerFrame);
    EXPECT_TRUE(std::equal(f26.begin() + 8, f26.end(), f10.begin() + 8)) << "64 rows scroll round";

    const struct {
        const char* what;
        uint32_t block;
        uint32_t value;
        std::function<uint32_t(uint32_t)> expected;
    } cases[] = {
        {"twice the exposure", reg::kExposureTime, 20000, [](uint32_t v) { return std::min(255u, 2 * v); }},
        {"a tenth of it", reg::kExposureTime, 1000, [](uint32_t v) { return (v * 6554 + 32768) >> 16; }},
        {"20 dB gain", reg::kGain, 200, [](uint32_t v) { return std::min(255u, 10 * v); }},
        {"black level 10 %", reg::kBlackLevel, 1000, [](uint32_t v) { return std::min(255u, v + 26); }},
    };
    for (const auto& c : cases) {
        const uint32_t before = readValue(camera, c.block);
        ASSERT_EQ(writeValue(camera, c.block, c.value), kGenCpSuccess) << c.what;
        const std::vector<uint8_t> lit = render(camera, 10);
        size_t wrong = 0;
        for (size_t i = 2 * row; i < lit.size(); ++i) wrong += lit[i] != c.expected(f10[i]);
        EXPECT_EQ(wrong, 0u) << c.what;
        ASSERT_EQ(writeValue(camera, c.block, before), kGenCpSuccess);
    }

    // Wide samples use the whole range; YUV chroma keeps its sign round 128.
    ASSERT_EQ(write32(camera, reg::kPixelFormat, 0x01100007), kGenCpSuccess);  // Mono16
    const std::vector<uint8_t> wide = render(camera, 10);
    ASSERT_EQ(writeValue(camera, reg::kExposureTime, 20000), kGenCpSuccess);
    const std::vector<uint8_t> wideLit = render(camera, 10);
    for (size_t at : {4 * row * 2 + 200, 30 * row * 2 + 3000})
        EXPECT_EQ(le16(wideLit, at), std::min(65535u, 2 * le16(wide, at))) << at;
    ASSERT_EQ(write32(camera, reg::kPixelFormat, 0x0210001F), kGenCpSuccess);  // YUV422_8_UYVY
    const std::vector<uint8_t> yuvLit = render(camera, 10);
    ASSERT_EQ(writeValue(camera, reg::kExposureTime, 10000), kGenCpSuccess);
    const std::vector<uint8_t> yuv = render(camera, 10);
    for (size_t at = 4 * row * 2; at < 4 * row * 2 + 64; ++at) {
        const int expected = at % 2 ? std::min(255, 2 * yuv[at]) : std::clamp(128 + 2 * (yuv[at] - 128), 0, 255);
        EXPECT_EQ(yuvLit[at], expected) << (at % 2 ? "Y" : "U or V") << " at " << at;
    }

    ASSERT_EQ(writeValue(camera, reg::kTestPattern, kPatternWhite), kGenCpSuccess);
    ASSERT_EQ(writeValue(camera, reg::kExposureTime, 1000), kGenCpSuccess);
    const std::vector<uint8_t> white10 = render(camera, 10), white11 = render(camera, 11);
    EXPECT_EQ(white10[2 * row * 2 + 1], 255) << "a fixed pattern ignores the exposure (Y of white)";
    EXPECT_TRUE(std::equal(white10.begin() + 8, white10.end(), white11.begin() + 8)) << "and does not move";
}

TEST(Pattern, RowPaddingStaysZero) {
    PatternParams p;
    p.layout.pixelFormat = 0x01080001;
    p.layout.width = 16;
    p.layout.height = 4;
    p.layout.paddingX = 4;
    p.layout.payloadSize = 20 * 4;
    p.sensorWidth = p.widthMax = 16;
    p.sensorHeight = p.heightMax = 4;
    p.testPattern = kPatternWhite;
    const std::vector<uint8_t> image = PatternRenderer::buildImage(p);
    for (size_t row = 0; row < 4; ++row) {
        EXPECT_EQ(image[row * 20 + 15], 255) << row;
        EXPECT_EQ(image[row * 20 + 16], 0) << row;
        EXPECT_EQ(image[row * 20 + 19], 0) << row;
    }
}

}  // namespace
}  // namespace camsim
