// Converter dispatch: the choice table, the Bayer mode and ConvImage's outcomes.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

#include "OrvuCamUtl.h"

namespace {

// Converters by their exported name.
ConverterFunc Named(const char* name)
{
    // dlsym with RTLD_DEFAULT searches the process's global symbol scope, so the dispatcher's
    // pointer is compared with the one the loader resolves for that exported name; a name that is
    // not found gives null.
    return reinterpret_cast<ConverterFunc>(dlsym(RTLD_DEFAULT, name));
}

// For Bayer formats the mono columns name the plain MonoN converter of the same depth, so a
// request without color skips demosaicing; every other format expects the same converter whether
// color is requested or not.
struct ChoiceCase {
    CAM_PIXEL_FORMAT format;
    const char* bgraColor;
    const char* bgraMono;
    const char* bgrColor;
    const char* bgrMono;
};

const ChoiceCase kChoices[] = {
    {Mono8, "ConvMono8ToBGRA", "ConvMono8ToBGRA", "ConvMono8ToBGR", "ConvMono8ToBGR"},
    {Mono10, "ConvMono10ToBGRA", "ConvMono10ToBGRA", "ConvMono10ToBGR", "ConvMono10ToBGR"},
    {Mono12, "ConvMono12ToBGRA", "ConvMono12ToBGRA", "ConvMono12ToBGR", "ConvMono12ToBGR"},
    {Mono16, "ConvMono16ToBGRA", "ConvMono16ToBGRA", "ConvMono16ToBGR", "ConvMono16ToBGR"},
    {BayerGR8, "ConvByrGR8ToBGRA", "ConvMono8ToBGRA", "ConvByrGR8ToBGR", "ConvMono8ToBGR"},
    {BayerRG8, "ConvByrRG8ToBGRA", "ConvMono8ToBGRA", "ConvByrRG8ToBGR", "ConvMono8ToBGR"},
    {BayerGB8, "ConvByrGB8ToBGRA", "ConvMono8ToBGRA", "ConvByrGB8ToBGR", "ConvMono8ToBGR"},
    {BayerBG8, "ConvByrBG8ToBGRA", "ConvMono8ToBGRA", "ConvByrBG8ToBGR", "ConvMono8ToBGR"},
    {BayerGR10, "ConvByrGR10ToBGRA", "ConvMono10ToBGRA", "ConvByrGR10ToBGR", "ConvMono10ToBGR"},
    {BayerRG10, "ConvByrRG10ToBGRA", "ConvMono10ToBGRA", "ConvByrRG10ToBGR", "ConvMono10ToBGR"},
    {BayerGB10, "ConvByrGB10ToBGRA", "ConvMono10ToBGRA", "ConvByrGB10ToBGR", "ConvMono10ToBGR"},
    {BayerBG10, "ConvByrBG10ToBGRA", "ConvMono10ToBGRA", "ConvByrBG10ToBGR", "ConvMono10ToBGR"},
    {BayerGR12, "ConvByrGR12ToBGRA", "ConvMono12ToBGRA", "ConvByrGR12ToBGR", "ConvMono12ToBGR"},
    {BayerRG12, "ConvByrRG12ToBGRA", "ConvMono12ToBGRA", "ConvByrRG12ToBGR", "ConvMono12ToBGR"},
    {BayerGB12, "ConvByrGB12ToBGRA", "ConvMono12ToBGRA", "ConvByrGB12ToBGR", "ConvMono12ToBGR"},
    {BayerBG12, "ConvByrBG12ToBGRA", "ConvMono12ToBGRA", "ConvByrBG12ToBGR", "ConvMono12ToBGR"},
    {RGB8, "ConvRGB8PToBGRA", "ConvRGB8PToBGRA", "ConvRGB8PToBGR", "ConvRGB8PToBGR"},
    {BGR8, "ConvBGR8PToBGRA", "ConvBGR8PToBGRA", "ConvBGR8PToBGR", "ConvBGR8PToBGR"},
    {BGR10, "ConvBGR10PToBGRA", "ConvBGR10PToBGRA", "ConvBGR10PToBGR", "ConvBGR10PToBGR"},
    {BGR12, "ConvBGR12PToBGRA", "ConvBGR12PToBGRA", "ConvBGR12PToBGR", "ConvBGR12PToBGR"},
    {YUV411_8_UYYVYY, "ConvYUV411PToBGRA", "ConvYUV411PToBGRA", "ConvYUV411PToBGR", "ConvYUV411PToBGR"},
    {YUV422_8_UYVY, "ConvYUV422PToBGRA", "ConvYUV422PToBGRA", "ConvYUV422PToBGR", "ConvYUV422PToBGR"},
    {YUV8_UYV, "ConvYUV444PToBGRA", "ConvYUV444PToBGRA", "ConvYUV444PToBGR", "ConvYUV444PToBGR"},
};

// PrepareLUT runs once for the suite because ConvImage below runs table-based converters. TearDown
// puts the Bayer mode back to bilinear after every test, so a test that switches to adaptive mode
// cannot change the converters the next test expects.
class Dispatch : public testing::Test {
protected:
    static void SetUpTestSuite() { PrepareLUT(); }
    void TearDown() override { SetBayerConvMode(BAYER_CONV_BILINEAR); }
};

TEST_F(Dispatch, ChoosesTheConverterOfEachFormat)
{
    for (const ChoiceCase& c : kChoices) {
        // Each failure is tagged with the row's color BGRA name, which identifies the format.
        SCOPED_TRACE(c.bgraColor);
        EXPECT_EQ(GetBGRAConverter(c.format, true), Named(c.bgraColor));
        EXPECT_EQ(GetBGRAConverter(c.format, false), Named(c.bgraMono));
        EXPECT_EQ(GetBGRConverter(c.format, true), Named(c.bgrColor));
        EXPECT_EQ(GetBGRConverter(c.format, false), Named(c.bgrMono));
    }
    // RGB10 and RGB12, zero and an unlisted code get no converter for either output kind.
    const CAM_PIXEL_FORMAT none[] = {RGB10, RGB12, 0u, 0x01080002u};
    for (CAM_PIXEL_FORMAT f : none) {
        EXPECT_EQ(GetBGRAConverter(f, true), nullptr);
        EXPECT_EQ(GetBGRConverter(f, false), nullptr);
    }
}

TEST_F(Dispatch, BayerModeSelectsAdaptiveOnlyForEightBitMosaics)
{
    const struct {
        CAM_PIXEL_FORMAT format;
        const char* acpiBGRA;
        const char* acpiBGR;
    } eight[] = {{BayerGR8, "ConvByrGR8ToBGRAACPI", "ConvByrGR8ToBGRACPI"},
                 {BayerRG8, "ConvByrRG8ToBGRAACPI", "ConvByrRG8ToBGRACPI"},
                 {BayerGB8, "ConvByrGB8ToBGRAACPI", "ConvByrGB8ToBGRACPI"},
                 {BayerBG8, "ConvByrBG8ToBGRAACPI", "ConvByrBG8ToBGRACPI"}};
    // Without this guard, a dispatcher returning null and a name that fails to resolve would both
    // be null and the comparisons below would pass.
    ASSERT_NE(Named("ConvByrRG8ToBGRAACPI"), nullptr);

    // Taken before the mode change, to show that a pointer already handed out is not altered by
    // it.
    ConverterFunc bilinear = GetBGRAConverter(BayerRG8, true);
    // In adaptive mode only the color requests for 8-bit mosaics switch to the ACPI converters;
    // mono requests still get Mono8, and the 10-bit check below still gets bilinear.
    ASSERT_EQ(SetBayerConvMode(BAYER_CONV_ACPI), CAM_API_STS_SUCCESS);
    for (const auto& e : eight) {
        EXPECT_EQ(GetBGRAConverter(e.format, true), Named(e.acpiBGRA));
        EXPECT_EQ(GetBGRConverter(e.format, true), Named(e.acpiBGR));
        EXPECT_EQ(GetBGRAConverter(e.format, false), Named("ConvMono8ToBGRA"));
    }
    EXPECT_EQ(GetBGRAConverter(BayerRG10, true), Named("ConvByrRG10ToBGRA"));
    EXPECT_EQ(bilinear, Named("ConvByrRG8ToBGRA"));  // handed out before the change: kept

    ASSERT_EQ(SetBayerConvMode(2), CAM_API_STS_SUCCESS);  // any other value means bilinear
    EXPECT_EQ(GetBGRAConverter(BayerRG8, true), Named("ConvByrRG8ToBGRA"));
}

TEST_F(Dispatch, ConvImageRunsTheChosenConverter)
{
    // The 2x2 BayerRG8 frame without color goes through the Mono8 path, so each byte fills B, G
    // and R with alpha 255; for example, src[1] = 20 gives bgra[4..7] = 20, 20, 20, 255.
    const uint8_t src[4] = {10, 20, 30, 40};
    uint8_t bgra[16], bgr[12];
    ASSERT_EQ(ConvImage(0, BayerRG8, false, bgra, src, 2, 2), CAM_API_STS_SUCCESS);
    for (int p = 0; p < 4; ++p) {
        EXPECT_TRUE(bgra[4 * p] == src[p] && bgra[4 * p + 1] == src[p] && bgra[4 * p + 2] == src[p] &&
                    bgra[4 * p + 3] == 255);
    }
    // The 4x1 Mono8 frame fills all 16 bytes, and bgra[15] is the alpha of the fourth pixel.
    ASSERT_EQ(ConvImage(2, Mono8, true, bgra, src, 4, 1), CAM_API_STS_SUCCESS);  // any kind but 1: BGRA
    EXPECT_EQ(bgra[15], 255);
    memset(bgr, 0xEE, sizeof(bgr));
    ASSERT_EQ(ConvImage(CONV_DST_BGR, Mono8, true, bgr, src, 4, 1), CAM_API_STS_SUCCESS);
    EXPECT_EQ(std::vector<uint8_t>(bgr, bgr + 12), (std::vector<uint8_t>{10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40}));

    // One BGR12 pixel as three little-endian 16-bit words, 0x0400, 0x0800 and 0x0C00. Each word
    // shifted right by 4 gives the expected 0x40, 0x80 and 0xC0, in the same order.
    const uint8_t words[12] = {0, 4, 0, 8, 0, 12};
    ASSERT_EQ(ConvImage(CONV_DST_BGR, BGR12, true, bgr, words, 1, 1), CAM_API_STS_SUCCESS);
    EXPECT_EQ(std::vector<uint8_t>(bgr, bgr + 3), (std::vector<uint8_t>{0x40, 0x80, 0xC0}));

    // Formats without a converter, and a null source, are refused with INVALID_PARAMETER for
    // either output kind.
    EXPECT_EQ(ConvImage(0, RGB10, true, bgra, words, 1, 1), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(ConvImage(1, RGB12, true, bgr, words, 1, 1), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(ConvImage(0, Mono8, true, bgra, nullptr, 1, 1), CAM_API_STS_INVALID_PARAMETER);
}

}  // namespace
