// System functions on the simulated cameras: start, enumeration, opening, stop.
#include "CamApiTest.h"

using namespace Orvu;

class SysTest : public CamApiTest {};

TEST_F(SysTest, TwoCamerasOpenAndCloseSideBySide)
{
    Start("[camera]\ncount = 2\n", 2);
    CAM_HANDLE first = Open(0);
    CAM_HANDLE second = Open(1);
    ASSERT_NE(first, second);
    uint32_t index = 9;
    EXPECT_EQ(GetCamIndexFromCamHandle(second, &index), 0u);
    EXPECT_EQ(index, 1u);
    CAM_INFO info;
    ASSERT_EQ(Cam_GetInformation(first, 7, &info), 0u);
    EXPECT_STREQ(info.szSerialNumber, "SIM00001");
    ASSERT_EQ(Cam_GetInformation(0, 1, &info), 0u);
    EXPECT_STREQ(info.szSerialNumber, "SIM00002");
    EXPECT_EQ(Cam_Close(first), 0u);
    EXPECT_EQ(Cam_Close(first), CAM_API_STS_INVALID_CAMERA_HANDLE);
    EXPECT_EQ(Cam_Close(second), 0u);
}
