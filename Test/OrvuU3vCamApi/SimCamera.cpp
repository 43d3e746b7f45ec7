#include "SimCamera.h"

#include <cstdlib>
#include <fstream>

void SimCamera::Start(const std::string& simConfig)
{
    if (!simConfig.empty()) {
        std::string path = sdk.Dir() + "/camsim.cfg";
        std::ofstream(path) << simConfig;
        setenv("ORVU_CAMSIM_CONFIG", path.c_str(), 1);
    } else {
        unsetenv("ORVU_CAMSIM_CONFIG");
    }
    m_usb = dlopen("libusb-1.0.so.0", RTLD_NOW);
    ASSERT_NE(m_usb, nullptr);
    ASSERT_NE(Sim<int (*)()>("camsim_reset"), nullptr) << "the simulator is not first in LD_LIBRARY_PATH";
    ASSERT_EQ(UC_Sys_Initialize(), 0u);
}

void SimCamera::TearDown()
{
    EXPECT_EQ(UC_Sys_Terminate(), 0u);
}

uint32_t SimCamera::OpenCamera(uint64_t* phCam, const char* pXml, uint32_t index)
{
    int32_t count = 0;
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
    int64_t value = -1;
    EXPECT_EQ(UC_Nd_GetIntValue(Node(hCam, name), &value, false, false), 0u) << name;
    return value;
}

