// Transfer sizes: what a failing or oversized camera value leaves the caller, and the trace lines.
#include "FeatureTest.h"

using namespace Orvu;

class TransferSizes : public FeatureTest {
protected:
    void SetUp() override { OpenCamera("[camera]\nwidth = 320\nheight = 240\npixel_formats = Mono8\n"); }
};

TEST_F(TransferSizes, FailedReadLeavesTheCallersVariable)
{
    // The camera has no node to fall back on: the register's status reaches the caller.
    ForceStatus(0x30004, 0x8006);
    uint32_t direct = 0;
    const CAM_API_STATUS registerStatus = Cam_ReadReg(hCam, 0x30004, 1, &direct);
    ASSERT_NE(registerStatus, 0u);
    uint32_t size = 77;
    EXPECT_EQ(GetCamEventTransferSize(hCam, &size), registerStatus);
    EXPECT_EQ(size, 77u);
}

TEST_F(TransferSizes, PayloadOf4GiBOrMoreFailsInsteadOfAnsweringItsLowHalf)
{
    Override(0x2000C, 1);  // high quadlet of the 64-bit size
    uint32_t size = 77;
    EXPECT_EQ(GetCamStreamPayloadSize(hCam, &size), CAM_API_STS_UNSUCCESSFUL);
    EXPECT_EQ(size, 77u);
}

TEST_F(TransferSizes, TraceLines)
{
    if (!StartApiLog())
        GTEST_SKIP() << "disk too full for the log";
    uint32_t size = 0;
    ASSERT_EQ(GetCamEventTransferSize(hCam, &size), 0u);
    EXPECT_EQ(GetCamStreamPayloadSize(0, &size), CAM_API_STS_INVALID_CAMERA_HANDLE);
    char enter[64];
    snprintf(enter, sizeof enter, "ENTER: GetCamEventTransferSize, hCam=0x%llX", static_cast<unsigned long long>(hCam));
    EXPECT_TRUE(LogHasLine("INFO ,", enter));
    EXPECT_TRUE(LogHasLine("INFO ,", "EXIT: GetCamEventTransferSize, *puiTransferSize=1024"));
    EXPECT_TRUE(LogHasLine("ERROR,", "EXIT: GetCamStreamPayloadSize(CAM_API_STS_INVALID_CAMERA_HANDLE)"));
}
