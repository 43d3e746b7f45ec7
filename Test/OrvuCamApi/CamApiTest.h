// Fixture for camera API tests on the simulated cameras: a temporary SDK folder whose lib/
// links the built camera library and transport (TestSdk), the simulator configuration of the
// test's choice, and the API log in a file that the test can read.
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "OrvuCamApi.h"
#include "TestSdk.h"

class CamApiTest : public ::testing::Test {
protected:
    // Links the camera library (or another library named by `cameraLibrary`) into lib/.
    explicit CamApiTest(const std::string& cameraLibrary = CAMAPI_CAMLIB);
    void TearDown() override;

    // Declares the simulated cameras (simConfig "": one default camera) and makes the
    // simulator's test API reachable. Call before Sys_Initialize.
    void UseSimulator(const std::string& simConfig = "");
    // UseSimulator, Sys_Initialize(0xFFFF) and Sys_GetNumOfCameras; asserts the count.
    void Start(const std::string& simConfig = "", uint32_t expectedCameras = 1);
    // Opens public camera `index` with GenICam use; asserts success.
    Orvu::CAM_HANDLE Open(uint32_t index = 0);

    // A function of the simulator's test API (camsim.h).
    template <class F>
    F Sim(const char* name)
    {
        return reinterpret_cast<F>(dlsym(m_usb, name));
    }

    // Whether the log module will write files here (it refuses below 200 MiB free).
    bool DiskHasRoomForLogs() const;
    // Starts the API log as a file at DEBUG level; false (and the test should skip) when the
    // disk is too full for the log module to write.
    bool StartApiLog();
    // The API log's text so far.
    std::string ApiLog() const;
    // Whether the API log holds `text` on a line of the level tag ("INFO ," "WARN ," "ERROR,").
    bool LogHasLine(const std::string& level, const std::string& text) const;

    TestSdk sdk{CAMLIB_TRANSPORT};
    bool terminateAtEnd = true;  // TearDown calls Sys_Terminate

private:
    void* m_usb = nullptr;
    std::string m_logPath;
};
