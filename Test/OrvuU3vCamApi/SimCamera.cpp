/*
 * Fixture helpers that load the simulator, initialise the library for each test, open cameras and
 * read integer nodes, recording lookup failures without stopping the test.
 */
#include "SimCamera.h"

void SimCamera::Start(const std::string& simConfig)
{
    m_usb = sdk.UseSimulator(simConfig);
    ASSERT_NE(m_usb, nullptr) << "the simulator is not first in LD_LIBRARY_PATH";
    ASSERT_EQ(UC_Sys_Initialize(), 0u);
}

void SimCamera::TearDown()
{
    EXPECT_EQ(UC_Sys_Terminate(), 0u);
}

uint32_t SimCamera::OpenCamera(uint64_t* phCam, const char* pXml, uint32_t index)
{
    int32_t count = 0;
    // Cameras are enumerated before the open, and an enumeration error is returned in place of
    // opening.
    uint32_t status = UC_Sys_GetNumOfCameras(&count);
    if (status != 0)
        return status;
    return UC_Cam_Open(index, nullptr, phCam, true, pXml);
}

uint64_t SimCamera::Node(uint64_t hCam, const char* name)
{
    uint64_t hNode = 0;
    EXPECT_EQ(UC_Nd_GetNode(hCam, name, &hNode), 0u) << name;
    return hNode;
}

int64_t SimCamera::IntValue(uint64_t hCam, const char* name)
{
    // Stays -1 if the read fails.
    int64_t value = -1;
    EXPECT_EQ(UC_Nd_GetIntValue(Node(hCam, name), &value, false, false), 0u) << name;
    return value;
}

