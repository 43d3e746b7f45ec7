/*
 * Carries the fixture's setup and log helpers. The constructor links a camera library into the SDK
 * folder, and Start chains UseSimulator, Sys_Initialize and the camera count. TearDown calls
 * Sys_Terminate unless a test cleared terminateAtEnd, and stops the API log only once StartApiLog
 * has named a file.
 */
#include "CamApiTest.h"

#include <iostream>
#include <sstream>

using namespace Orvu;

CamApiTest::CamApiTest(const std::string& cameraLibrary)
{
    // An empty name leaves lib/ without a camera library link.
    if (!cameraLibrary.empty())
        sdk.Link(cameraLibrary, TEST_SDK_LIBRARY_FILE("libOrvuU3vCamApi"));
}

void CamApiTest::TearDown()
{
    if (terminateAtEnd) {
        EXPECT_EQ(Sys_Terminate(), 0u);
    }
    // m_logPath is set just before Log_InitializeFile, so this runs even when that call failed.
    if (!m_logPath.empty())
        Log_Terminate();
}

void CamApiTest::UseSimulator(const std::string& simConfig)
{
    m_usb = sdk.UseSimulator(simConfig);
    ASSERT_NE(m_usb, nullptr) << "the simulator is not first in LD_LIBRARY_PATH";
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
    return EnoughDiskForLog(sdk.Dir());
}

bool CamApiTest::StartApiLog()
{
    // Said where the test's output shows it: the checks of log lines are left out.
    if (!DiskHasRoomForLogs()) {
        std::cout << "[   NOTE   ] no API log (under 200 MiB free in " << sdk.Dir() << "): its lines go unchecked\n";
        return false;
    }
    m_logPath = sdk.Dir() + "/api-log.txt";
    if (Log_InitializeFile(m_logPath.c_str(), false, 0) == 0)
        return true;
    std::cout << "[   NOTE   ] the API log did not start: its lines go unchecked\n";
    return false;
}

std::string CamApiTest::ApiLog() const
{
    return ReadFile(m_logPath);
}

bool CamApiTest::LogHasLine(const std::string& level, const std::string& text) const
{
    std::istringstream lines(ApiLog());
    for (std::string line; std::getline(lines, line);) {
        // A line matches when the level tag appears anywhere in it and the line ends with text.
        // The size test keeps the compare offset from going below zero.
        if (line.find(level) != std::string::npos && line.size() >= text.size() &&
            line.compare(line.size() - text.size(), text.size(), text) == 0)
            return true;
    }
    return false;
}
