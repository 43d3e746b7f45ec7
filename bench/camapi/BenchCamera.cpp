/*
 * Builds a throwaway SDK folder under /tmp, links the built camera library and transport into its
 * lib/, points ORVUCAMSDK and HOME into it, then initialises the API and opens camera 0. The
 * destructor terminates the API and deletes the folder. A failure at any step leaves the handle 0,
 * which the benchmarks report as the simulated camera not being available.
 */
#include "BenchCamera.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

using namespace Orvu;

BenchCamera::BenchCamera(const std::string& simConfig)
{
    char pattern[] = "/tmp/camapi-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return;
    m_dir = pattern;
    mkdir((m_dir + "/lib").c_str(), 0755);
    mkdir((m_dir + "/home").c_str(), 0755);
    if (symlink(CAMAPI_CAMLIB, (m_dir + "/lib/libOrvuU3vCamApi_64.so").c_str()) != 0 ||
        symlink(CAMAPI_TRANSPORT, (m_dir + "/lib/libOrvuU3vApi2_64.so").c_str()) != 0)
        return;
    setenv("ORVUCAMSDK", m_dir.c_str(), 1);
    setenv("HOME", (m_dir + "/home").c_str(), 1);
    // The simulator reads its configuration when the transport loads it, inside Sys_Initialize.
    if (simConfig.empty()) {
        // Clearing any inherited value matters: with the variable gone, the simulator falls back
        // to its default camera.
        unsetenv("ORVU_CAMSIM_CONFIG");
    } else {
        const std::string path = m_dir + "/camsim.cfg";
        std::ofstream(path) << simConfig;
        setenv("ORVU_CAMSIM_CONFIG", path.c_str(), 1);
    }
    uint32_t count = 0;
    if (Sys_Initialize(CAM_INIT_ALL) != 0 || Sys_GetNumOfCameras(&count) != 0 || count == 0 ||
        Cam_Open(0, &m_hCam, 0, true, nullptr, 0) != 0)
        m_hCam = 0;
}

BenchCamera::~BenchCamera()
{
    Sys_Terminate();
    if (!m_dir.empty() && system(("rm -rf '" + m_dir + "'").c_str()) != 0) {
    }
}
