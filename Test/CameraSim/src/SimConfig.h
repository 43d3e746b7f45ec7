// Reads the file named by ORVU_CAMSIM_CONFIG that declares the simulated cameras
// (format in README.md). Without the variable there is one default camera.
#pragma once

#include <string>
#include <vector>

#include "CameraModel.h"

namespace camsim {

// The cameras declared by the text of a configuration file. Problems are reported in
// *errors (one line each, "line N: ..."), and the offending line is ignored.
std::vector<CameraConfig> parseSimConfig(const std::string& text, std::vector<std::string>* errors);

// The cameras declared by ORVU_CAMSIM_CONFIG, or the default camera. Problems are
// written to stderr.
std::vector<CameraConfig> loadSimConfig();

// The default camera.
CameraConfig defaultCameraConfig();

}  // namespace camsim
