// Stream payload size, event transfer size and streaming state of the simulated camera.
#include "CamApiTest.h"
#include "camsim.h"

using namespace Orvu;

class TransferSizeTest : public CamApiTest {
protected:
    void SetUp() override
    {
        Start("[camera]\nwidth = 320\nheight = 240\npixel_formats = Mono8\n");
        hCam = Open();
    }

    CAM_HANDLE hCam = 0;
};

TEST_F(TransferSizeTest, SizesAndStateComeFromTheCamera)
{
    uint32_t size = 0;
    ASSERT_EQ(GetCamStreamPayloadSize(hCam, &size), 0u);
    EXPECT_EQ(size, Sim<uint64_t (*)(int)>("camsim_payload_size")(0));
    ASSERT_EQ(GetCamEventTransferSize(hCam, &size), 0u);
    EXPECT_EQ(size, 1024u);

    bool streaming = true;
    ASSERT_EQ(GetCamStreamEnable(hCam, &streaming), 0u);
    EXPECT_FALSE(streaming);
    const uint32_t two = 2;  // any nonzero value means streaming
    ASSERT_EQ(Sim<int (*)(int, uint64_t, const void*, uint32_t)>("camsim_write_memory")(0, 0x20004, &two, 4), 0);
    ASSERT_EQ(GetCamStreamEnable(hCam, &streaming), 0u);
    EXPECT_TRUE(streaming);
}

TEST_F(TransferSizeTest, BadHandlesAndPointers)
{
    uint32_t size = 0;
    bool flag = false;
    struct Case {
        CAM_HANDLE hCam;
        bool nullOut;
        CAM_API_STATUS expected;
    } cases[] = {
        {0, true, CAM_API_STS_INVALID_CAMERA_HANDLE},       // the handle is tested first
        {0x1234, false, CAM_API_STS_INVALID_CAMERA_HANDLE},  // never opened
        {hCam, true, CAM_API_STS_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetCamStreamPayloadSize(c.hCam, c.nullOut ? nullptr : &size), c.expected) << c.hCam;
        EXPECT_EQ(GetCamEventTransferSize(c.hCam, c.nullOut ? nullptr : &size), c.expected) << c.hCam;
        EXPECT_EQ(GetCamStreamEnable(c.hCam, c.nullOut ? nullptr : &flag), c.expected) << c.hCam;
    }
}

TEST_F(TransferSizeTest, WhenRegisterAndNodeFailTheRegisterStatusIsReturned)
{
    // The node reads the same register, so both fail; the node's failure (a GenICam error)
    // is not what the caller sees.
    ASSERT_EQ(Sim<int (*)(int, uint64_t, uint32_t, uint16_t)>("camsim_set_gencp_status")(0, 0x30004, 4, 0x8006), 0);
    uint32_t direct = 0;
    const CAM_API_STATUS registerStatus = Cam_ReadReg(hCam, 0x30004, 1, &direct);
    ASSERT_NE(registerStatus, 0u);
    uint32_t size = 0;
    EXPECT_EQ(GetCamEventTransferSize(hCam, &size), registerStatus);
}
