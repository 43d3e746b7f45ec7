// The branches of the second camera kind (CAM_TYPE_GEV), which no camera of this system has:
// the library's camera type lookup is told that the open simulated camera is of that kind,
// so the feature functions take their node paths to it, while the node functions underneath
// still serve it as the USB3 Vision camera it is. This program links the library's code
// statically to reach that seam.
#include "FeatureFrame.h"
#include "FeatureTest.h"

using namespace Orvu;

namespace {

CAM_HANDLE g_secondKind = 0;

CAM_TYPE SecondKind(CAM_HANDLE hCam)
{
    return hCam == g_secondKind ? CAM_TYPE_GEV : CAM_TYPE_NONE;
}

}  // namespace

class FeatureSecondKind : public FeatureTest {
protected:
    void SetUp() override
    {
        OpenCamera();
        g_secondKind = hCam;
        g_featureCamTypeSeam = SecondKind;
    }
    void TearDown() override
    {
        g_featureCamTypeSeam = nullptr;
        FeatureTest::TearDown();
    }
};

TEST_F(FeatureSecondKind, FunctionsWithoutANodePathRefuse)
{
    uint32_t v = 0;
    bool b = false;
    EXPECT_EQ(GetCamTestPattern(hCam, &v), CAM_API_STS_INVALID_CAMERA_HANDLE);
    EXPECT_EQ(GetCamLineModeAll(hCam, &v), CAM_API_STS_INVALID_CAMERA_HANDLE);
    EXPECT_EQ(GetCamLineInverterAll(hCam, &v), CAM_API_STS_INVALID_CAMERA_HANDLE);
    EXPECT_EQ(GetCamStreamEnable(hCam, &b), CAM_API_STS_NOT_IMPLEMENTED);
    EXPECT_EQ(GetCamStreamPayloadSize(hCam, &v), CAM_API_STS_INVALID_CAMERA_HANDLE);
    char name[64];
    uint32_t size = sizeof name;
    EXPECT_EQ(GetCamUserDefinedName(hCam, name, &size), CAM_API_STS_INVALID_CAMERA_HANDLE);
    // Values the node side has no entry for, refused before the camera is touched.
    EXPECT_EQ(SetCamAcquisitionFrameRateControl(hCam, CAM_CONTROL_MODE_AUTO), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(SetCamExposureTimeControl(hCam, CAM_CONTROL_MODE_NOSPECIFY), CAM_API_STS_NOT_AVAILABLE);
    EXPECT_EQ(SetCamGainAuto(hCam, CAM_CONTROL_MODE_NOSPECIFY), CAM_API_STS_NOT_AVAILABLE);
    EXPECT_EQ(SetCamBalanceWhiteAuto(hCam, CAM_CONTROL_MODE_AUTO), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(SetCamTestPattern(hCam, 9), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(SetCamTriggerSequence(hCam, 2), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(GetCamLineSource(hCam, 3, &v), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(Writes(0x2090BC), 0u);  // no line was selected
}

TEST_F(FeatureSecondKind, NumericFeaturesThroughTheirNodes)
{
    ASSERT_EQ(SetCamGain(hCam, 12.5), 0u);
    EXPECT_EQ(Reg(0x20407C), 125u);  // raw in 1/10 dB
    double gain = 0;
    ASSERT_EQ(GetCamGain(hCam, &gain), 0u);
    EXPECT_DOUBLE_EQ(gain, 12.5);
    EXPECT_EQ(SetCamGain(hCam, 1000.0), CAM_API_STS_INVALID_PARAMETER);  // above the node's maximum
    ASSERT_EQ(SetCamBinningHorizontal(hCam, 2), 0u);
    EXPECT_EQ(Reg(0x21F15C), 2u);
    ASSERT_EQ(SetCamWidth(hCam, 640), 0u);
    uint32_t width = 0, lo = 0, hi = 0, inc = 0;
    ASSERT_EQ(GetCamWidth(hCam, &width), 0u);
    EXPECT_EQ(width, 640u);
    ASSERT_EQ(GetCamWidthMinMax(hCam, &lo, &hi, &inc), 0u);
    EXPECT_EQ(lo, 16u);
    EXPECT_EQ(inc, 8u);
    ASSERT_EQ(SetCamPixelFormat(hCam, Mono16), 0u);
    EXPECT_EQ(Reg(0x220000), Mono16);
    CAM_PIXEL_FORMAT format = 0;
    ASSERT_EQ(GetCamPixelFormat(hCam, &format), 0u);
    EXPECT_EQ(format, Mono16);
}

TEST_F(FeatureSecondKind, EnumerationsThroughTheirEntries)
{
    SetReg(0x220020, 1);  // ExposureMode Timed
    SetReg(0x220018, 1);  // TriggerSelector FrameBurstStart
    uint32_t v = 9;
    ASSERT_EQ(GetCamTriggerSequence(hCam, &v), 0u);
    EXPECT_EQ(v, 6u);
    SetReg(0x220018, 0);
    ASSERT_EQ(GetCamTriggerSequence(hCam, &v), 0u);
    EXPECT_EQ(v, 0u);
    ASSERT_EQ(SetCamTriggerSequence(hCam, 1), 0u);
    EXPECT_EQ(Reg(0x220020), 2u);  // TriggerWidth
    ASSERT_EQ(SetCamTriggerSource(hCam, CAM_TRIGGER_SOURCE_SOFTWARE), 0u);
    EXPECT_EQ(Reg(0x20707C), 64u);
    ASSERT_EQ(SetCamTriggerMode(hCam, true), 0u);
    EXPECT_EQ(Reg(0x20703C), 1u);
    ASSERT_EQ(SetCamLineSource(hCam, 1, CAM_LINE_SOURCE_FRAME_TRANSFER_ACTIVE), 0u);
    ASSERT_EQ(GetCamLineSource(hCam, 1, &v), 0u);
    EXPECT_EQ(v, CAM_LINE_SOURCE_FRAME_TRANSFER_ACTIVE);
    ASSERT_EQ(SetCamGainAuto(hCam, CAM_CONTROL_MODE_AUTO), 0u);  // "Continuous"
    ASSERT_EQ(GetCamGainAuto(hCam, &v), 0u);
    EXPECT_EQ(v, CAM_CONTROL_MODE_AUTO);
    ASSERT_EQ(SetCamReverseX(hCam, true), 0u);
    EXPECT_EQ(Reg(0x21F1D0), 1u);
}

TEST_F(FeatureSecondKind, LineInverterLineByLine)
{
    ASSERT_EQ(SetCamLineInverterAll(hCam, 0x5), 0u);
    EXPECT_EQ(Reg(0x209050), 0x5u);
}

TEST_F(FeatureSecondKind, CommandsWaitUntilDoneAndTimeOutWhenNever)
{
    ASSERT_EQ(ExecuteCamSoftwareTrigger(hCam), 0u);
    EXPECT_EQ(Writes(0x2070DC), 1u);
    HoldCommand(0x2070DC, true);
    EXPECT_EQ(ExecuteCamSoftwareTrigger(hCam), CAM_API_STS_TIMEOUT);
}
