// One temporary SDK folder for a benchmark run: lib/ links the built camera library and
// transport, home/ is the HOME, the simulator's cameras are the given configuration (its
// default camera for ""), the API is initialised and camera 0 open.
#pragma once

#include <string>

#include "OrvuCamApi.h"

class BenchCamera {
public:
    explicit BenchCamera(const std::string& simConfig = "");
    ~BenchCamera();
    BenchCamera(const BenchCamera&) = delete;
    BenchCamera& operator=(const BenchCamera&) = delete;

    // The open camera, 0 when the set-up failed.
    Orvu::CAM_HANDLE Camera() const { return m_hCam; }

private:
    std::string m_dir;
    Orvu::CAM_HANDLE m_hCam = 0;
};
