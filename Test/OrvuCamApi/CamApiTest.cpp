#include "CamApiTest.h"

#include <sys/statvfs.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace Orvu;

CamApiTest::CamApiTest(const std::string& cameraLibrary)
{
    if (!cameraLibrary.empty())
        sdk.Link(cameraLibrary, TEST_SDK_LIBRARY_FILE("libOrvuU3vCamApi"));
}

void CamApiTest::TearDown()
{
    if (terminateAtEnd) {
        EXPECT_EQ(Sys_Terminate(), 0u);
    }
    if (!m_logPath.empty())
        Log_Terminate();
}

void CamApiTest::UseSimulator(const std::string& simConfig)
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
}

void CamApiTest::Start(const std::string& simConfig, uint32_t expectedCameras)
{
    UseSimulator(simConfig);
    ASSERT_EQ(Sys_Initialize(0xFFFF), 0u);
    uint32_t count = 0;
    ASSERT_EQ(Sys_GetNumOfCameras(&count), 0u);
    ASSERT_EQ(count, expectedCameras);
}

CAM_HANDLE CamApiTest::Open(uint32_t index)
{
    CAM_HANDLE hCam = 0;
    EXPECT_EQ(Cam_Open(index, &hCam, 0, true, nullptr, 0), 0u);
    EXPECT_NE(hCam, 0u);
    return hCam;
}

bool CamApiTest::DiskHasRoomForLogs() const
{
    struct statvfs fs;
    return statvfs(sdk.Dir().c_str(), &fs) != 0 || fs.f_frsize / 1024 * fs.f_bavail >= 204800;
}

bool CamApiTest::StartApiLog()
{
    if (!DiskHasRoomForLogs())
        return false;
    m_logPath = sdk.Dir() + "/api-log.txt";
    return Log_InitializeFile(m_logPath.c_str(), false, 0) == 0;
}

std::string CamApiTest::ApiLog() const
{
    return ReadFile(m_logPath);
}

bool CamApiTest::LogHasLine(const std::string& level, const std::string& text) const
{
    std::istringstream lines(ApiLog());
    for (std::string line; std::getline(lines, line);) {
        if (line.find(level) != std::string::npos && line.size() >= text.size() &&
            line.compare(line.size() - text.size(), text.size(), text) == 0)
            return true;
    }
    return false;
}
