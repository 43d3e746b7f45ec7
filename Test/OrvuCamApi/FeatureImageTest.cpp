// Image size, region and pixel format on the simulated camera.
#include <string>

#include "FeatureTest.h"

using namespace Orvu;

namespace {

constexpr uint64_t kImageSize = 0x202060;
constexpr uint64_t kOffsetXInc = kImageSize + 0x10, kWidthInc = kImageSize + 0x18, kWidthMax = kImageSize + 0x1C;
constexpr uint64_t kOffsetX = 0x202094, kWidth = 0x202098;

}  // namespace

class FeatureImage : public FeatureTest {
protected:
    void SetUp() override { OpenCamera("[camera]\nwidth = 2048\nheight = 1200\n"); }
};

TEST_F(FeatureImage, LimitsDescribeWhatFitsBesideTheOtherValue)
{
    uint32_t lo = 0, hi = 0, inc = 0;
    Override(kOffsetX, 100);
    Override(kWidthInc, 4);
    ASSERT_EQ(GetCamWidthMinMax(hCam, &lo, &hi, &inc), 0u);
    EXPECT_EQ(lo, 16u);
    EXPECT_EQ(hi, 1948u);
    EXPECT_EQ(inc, 4u);
    // An offset above the maximum leaves no room, rather than a maximum near 2^32.
    Override(kOffsetX, 5000);
    ASSERT_EQ(GetCamWidthMinMax(hCam, &lo, &hi, &inc), 0u);
    EXPECT_EQ(hi, 0u);
    uint32_t sensor = 0;
    ASSERT_EQ(GetCamSensorWidth(hCam, &sensor), 0u);  // the width maximum
    EXPECT_EQ(sensor, 2048u);
}

TEST_F(FeatureImage, SizeWritesCheckMinimumFitAndIncrementWithoutWrapping)
{
    Override(kOffsetX, 96);  // what the host sees; the camera's own offset stays 0
    struct Case {
        uint32_t width;
        CAM_API_STATUS status;
    } cases[] = {
        {1952, CAM_API_STS_SUCCESS},             // 96 + 1952 = 2048
        {1960, CAM_API_STS_INVALID_PARAMETER},   // does not fit
        {1948, CAM_API_STS_INVALID_PARAMETER},   // off the increment of 8
        {8, CAM_API_STS_INVALID_PARAMETER},      // below the minimum
        {0xFFFFFFF0, CAM_API_STS_INVALID_PARAMETER},  // the 32-bit sum would wrap below the maximum
    };
    for (const Case& c : cases) {
        const uint64_t before = Writes(kWidth);
        EXPECT_EQ(SetCamWidth(hCam, c.width), c.status) << c.width;
        EXPECT_EQ(Writes(kWidth), before + (c.status == 0 ? 1 : 0)) << c.width;
    }
    EXPECT_EQ(Reg(kWidth), 1952u);
    Override(kOffsetXInc, 0);  // no increment: the offset cannot be written
    EXPECT_EQ(SetCamOffsetX(hCam, 0), CAM_API_STS_NOT_WRITABLE);
    EXPECT_EQ(Writes(kOffsetX), 0u);
}

TEST_F(FeatureImage, RegionWritesInAnOrderThatAlwaysFits)
{
    ASSERT_EQ(SetCamRoi(hCam, 640, 480, 0, 0), 0u);
    if (!StartApiLog())
        GTEST_SKIP() << "disk too full for the log";
    auto order = [this](const char* a, const char* b) {
        const std::string log = ApiLog();
        const size_t pa = log.rfind(std::string("ENTER: ") + a), pb = log.rfind(std::string("ENTER: ") + b);
        return pa != std::string::npos && pb != std::string::npos && pa < pb;
    };
    ASSERT_EQ(SetCamRoi(hCam, 1280, 960, 320, 240), 0u);
    EXPECT_TRUE(order("SetCamOffsetX", "SetCamWidth"));
    EXPECT_TRUE(order("SetCamWidth", "SetCamOffsetY"));
    EXPECT_TRUE(order("SetCamOffsetY", "SetCamHeight"));
    uint32_t w = 0, h = 0, x = 0, y = 0;
    ASSERT_EQ(GetCamRoi(hCam, &w, &h, &x, &y), 0u);
    EXPECT_EQ(w * 10000 + h, 1280u * 10000 + 960);
    EXPECT_EQ(x * 10000 + y, 320u * 10000 + 240);
    EXPECT_TRUE(LogHasLine("INFO ,", "EXIT: GetCamRoi, *puiWidtht=1280, *puiHeight=960, *puiOffsetX=320, *puiOffsetY=240"));

    ASSERT_EQ(SetCamRoi(hCam, 640, 480, 0, 0), 0u);
    EXPECT_TRUE(order("SetCamWidth", "SetCamOffsetX"));
    EXPECT_TRUE(order("SetCamHeight", "SetCamOffsetY"));

    // A failed step leaves the steps before it written.
    EXPECT_EQ(SetCamRoi(hCam, 1280, 2000, 0, 0), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(Reg(kWidth), 1280u);
}

TEST_F(FeatureImage, PixelFormatFromTheRegisterPairAndBack)
{
    CAM_PIXEL_FORMAT format = 0;
    ASSERT_EQ(SetCamPixelFormat(hCam, Mono16), 0u);
    EXPECT_EQ(Reg(0x220000), Mono16);
    ASSERT_EQ(GetCamPixelFormat(hCam, &format), 0u);
    EXPECT_EQ(format, Mono16);
    Override(0x2020DC, 0x22);  // the second coding of RGB8
    Override(0x2020FC, 24);
    ASSERT_EQ(GetCamPixelFormat(hCam, &format), 0u);
    EXPECT_EQ(format, RGB8);

    const uint64_t before = Writes(0x2020DC);
    EXPECT_EQ(SetCamPixelFormat(hCam, 0x12345678), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(Writes(0x2020DC), before);

    // Neither the registers nor the node give a format: a failure, not format 0.
    Override(0x2020DC, 0x7F);
    ForceStatus(0x220000, 0x8006);
    format = 77;
    EXPECT_NE(GetCamPixelFormat(hCam, &format), 0u);
    EXPECT_EQ(format, 77u);
}
