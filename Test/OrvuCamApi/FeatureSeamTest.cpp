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

namespace {

// A camera that names its pixel format by coding and size, two of its test patterns on the
// older node, with no TestImageSelector, and its exposure control on the older
// ExposureTimeControl, with no ExposureAuto. Its registers are the simulator's plain memory.
const char kOlderNodesDescription[] = R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="OlderNodes" VendorName="Orvu" ToolTip="test" StandardNameSpace="None"
  SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0" MajorVersion="1" MinorVersion="0"
  SubMinorVersion="0" ProductGuid="11111111-2222-3333-4444-555555555555"
  VersionGuid="11111111-2222-3333-4444-777777777777" xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root">
    <pFeature>PixelFormat</pFeature><pFeature>PixelCoding</pFeature><pFeature>PixelSize</pFeature>
    <pFeature>TestPattern</pFeature><pFeature>ExposureTimeControl</pFeature>
  </Category>
  <Enumeration Name="PixelFormat">
    <EnumEntry Name="Mono8"><Value>17301505</Value></EnumEntry>
    <pValue>PixelFormatReg</pValue>
  </Enumeration>
  <Enumeration Name="PixelCoding">
    <EnumEntry Name="Mono"><Value>0</Value></EnumEntry>
    <EnumEntry Name="RGB"><Value>1</Value></EnumEntry>
    <EnumEntry Name="BGR10"><Value>2</Value></EnumEntry>
    <EnumEntry Name="YUV422_8_UYVY"><Value>3</Value></EnumEntry>
    <pValue>PixelCodingReg</pValue>
  </Enumeration>
  <Enumeration Name="PixelSize">
    <EnumEntry Name="Bpp8"><Value>8</Value></EnumEntry>
    <EnumEntry Name="Bpp16"><Value>16</Value></EnumEntry>
    <EnumEntry Name="Bpp24"><Value>24</Value></EnumEntry>
    <EnumEntry Name="Bpp48"><Value>48</Value></EnumEntry>
    <pValue>PixelSizeReg</pValue>
  </Enumeration>
  <Enumeration Name="TestPattern">
    <EnumEntry Name="Off"><Value>0</Value></EnumEntry>
    <EnumEntry Name="GreyA"><Value>1</Value></EnumEntry>
    <EnumEntry Name="GreyB"><Value>2</Value></EnumEntry>
    <pValue>TestPatternReg</pValue>
  </Enumeration>
  <Enumeration Name="ExposureTimeControl">
    <EnumEntry Name="Manual"><Value>1</Value></EnumEntry>
    <EnumEntry Name="Auto"><Value>2</Value></EnumEntry>
    <EnumEntry Name="Once"><Value>3</Value></EnumEntry>
    <pValue>ExposureTimeControlReg</pValue>
  </Enumeration>
  <IntReg Name="PixelFormatReg"><Address>0x10000000</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
  <IntReg Name="PixelCodingReg"><Address>0x10000004</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
  <IntReg Name="PixelSizeReg"><Address>0x10000008</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
  <IntReg Name="TestPatternReg"><Address>0x1000000C</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
  <IntReg Name="ExposureTimeControlReg"><Address>0x10000010</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
  <Port Name="Device"/>
</RegisterDescription>
)";

constexpr uint64_t kPixelFormatReg = 0x10000000, kPixelCodingReg = 0x10000004, kPixelSizeReg = 0x10000008,
                   kTestPatternReg = 0x1000000C, kExposureTimeControlReg = 0x10000010;

}  // namespace

class FeatureOlderNodes : public FeatureTest {
protected:
    void SetUp() override
    {
        Start("[camera]\nplain_memory = yes\n");
        ASSERT_EQ(Cam_Open(0, &hCam, 0, true, kOlderNodesDescription, 0), 0u);
        SetReg(kPixelFormatReg, 17301505);
    }
    void TearDown() override
    {
        g_featureCamTypeSeam = nullptr;
        FeatureTest::TearDown();
    }
    // The camera is taken for the second kind from here on.
    void TakeAsSecondKind()
    {
        g_secondKind = hCam;
        g_featureCamTypeSeam = SecondKind;
    }
};

// A format that the PixelFormat node has no entry for is written as its coding and size, the
// coding under its first name the camera knows. Formats without a register pair reach the
// nodes on either kind of camera; the others only where the registers are not used.
TEST_F(FeatureOlderNodes, PixelFormatByCodingAndSize)
{
    struct Row {
        CAM_PIXEL_FORMAT format;
        bool secondKind;
        uint32_t coding, size;
    };
    const Row rows[] = {
        {BGR10, false, 2, 48},
        {RGB8, true, 1, 24},           // "RGB8" is not known: "RGB"
        {YUV422_8_UYVY, true, 3, 16},  // "YUV422Packed" is not known: "YUV422_8_UYVY"
        {BGR12, true, 0, 0},           // neither coding is known: refused, nothing written
    };
    for (const Row& row : rows) {
        if (row.secondKind)
            TakeAsSecondKind();
        SetReg(kPixelCodingReg, 0);
        SetReg(kPixelSizeReg, 0);
        const CAM_API_STATUS status = SetCamPixelFormat(hCam, row.format);
        EXPECT_EQ(status == 0, row.size != 0) << std::hex << row.format << " answered " << status;
        EXPECT_EQ(Reg(kPixelCodingReg), row.coding) << std::hex << row.format;
        EXPECT_EQ(Reg(kPixelSizeReg), row.size) << std::hex << row.format;
        EXPECT_EQ(Reg(kPixelFormatReg), 17301505u) << std::hex << row.format;
    }
}

// Without TestImageSelector, the two grey patterns go to the older TestPattern node; other
// patterns have no node to go to.
TEST_F(FeatureOlderNodes, GreyPatternsOnTheOlderNode)
{
    TakeAsSecondKind();
    struct Row {
        CAM_TEST_PATTERN_TYPE pattern;
        CAM_API_STATUS status;
        uint32_t reg;
    };
    const Row rows[] = {{3, 0, 1}, {4, 0, 2}, {0, CAM_API_STS_NOT_IMPLEMENTED, 2}, {5, CAM_API_STS_NOT_IMPLEMENTED, 2}};
    for (const Row& row : rows) {
        EXPECT_EQ(SetCamTestPattern(hCam, row.pattern), row.status) << row.pattern;
        EXPECT_EQ(Reg(kTestPatternReg), row.reg) << row.pattern;
    }
}

// Without ExposureAuto the exposure control is read from ExposureTimeControl: its entries of the
// table as their modes, an entry the table lacks as 0xFFFFFFFF, a failed read as 17.
TEST_F(FeatureOlderNodes, ExposureControlOnTheOlderNode)
{
    TakeAsSecondKind();
    struct Row {
        uint32_t reg;
        CAM_API_STATUS status;
        uint32_t mode;
    };
    const Row rows[] = {
        {1, 0, CAM_CONTROL_MODE_MANUAL},
        {2, 0, CAM_CONTROL_MODE_AUTO},
        {3, CAM_API_STS_UNSUCCESSFUL, 77},    // "Once"
        {9, CAM_API_STS_NOT_IMPLEMENTED, 77},  // no entry: the read fails
    };
    for (const Row& row : rows) {
        SetReg(kExposureTimeControlReg, row.reg);
        uint32_t mode = 77;
        EXPECT_EQ(GetCamExposureTimeControl(hCam, &mode), row.status) << row.reg;
        EXPECT_EQ(mode, row.mode) << row.reg;
    }
}
