/*
 * Checks four format queries against a table of expected answers: bit count per pixel, data depth,
 * whether a code counts as monochrome, and whether it is a Bayer mosaic. The table covers each
 * listed format code plus two codes outside that list, and each row is checked in one loop.
 */
#include <gtest/gtest.h>

#include "OrvuCamUtl.h"

namespace {

// One row per format code, giving the answer expected from each of the four queries for that code.
struct QueryCase {
    CAM_PIXEL_FORMAT format;
    uint32_t bitPerPixel;
    uint8_t depth;
    bool mono;
    bool bayer;
};

// Answers for every code of the system, plus codes the dictionary does not know.
const QueryCase kQueryCases[] = {
    {Mono8, 8, 8, true, false},
    {Mono10, 16, 10, true, false},
    {Mono12, 16, 12, true, false},
    {Mono16, 16, 16, true, false},
    {BayerGR8, 8, 8, false, true},
    {BayerRG8, 8, 8, false, true},
    {BayerGB8, 8, 8, false, true},
    {BayerBG8, 8, 8, false, true},
    {BayerGR10, 16, 10, false, true},
    {BayerRG10, 16, 10, false, true},
    {BayerGB10, 16, 10, false, true},
    {BayerBG10, 16, 10, false, true},
    {BayerGR12, 16, 12, false, true},
    {BayerRG12, 16, 12, false, true},
    {BayerGB12, 16, 12, false, true},
    {BayerBG12, 16, 12, false, true},
    {RGB8, 24, 8, false, false},
    {BGR8, 24, 8, false, false},
    {BGR10, 48, 10, false, false},
    {RGB10, 48, 0, true, false},
    {RGB12, 48, 0, true, false},
    {BGR12, 48, 0, true, false},
    {YUV411_8_UYYVYY, 12, 8, false, false},
    {YUV422_8_UYVY, 16, 8, false, false},
    {YUV8_UYV, 24, 8, false, false},
    {0, 0, 0, true, false},
    {0x01AB0000u, 0xAB, 0, true, false},
};

TEST(PixelFormat, QueriesAnswerForEveryCode)
{
    for (const QueryCase& c : kQueryCases) {
        // The trace prints the code in hex so a failing row can be found in the table, since the
        // codes themselves are not readable in decimal.
        SCOPED_TRACE(testing::Message() << std::hex << "format 0x" << c.format);
        // Each query is checked on its own, so one row can report up to four separate failures.
        EXPECT_EQ(BitPerPixel(c.format), c.bitPerPixel);
        EXPECT_EQ(DataDepth(c.format), c.depth);
        EXPECT_EQ(IsMonochromic(c.format), c.mono);
        EXPECT_EQ(IsPixelBayer(c.format), c.bayer);
    }
}

}  // namespace
