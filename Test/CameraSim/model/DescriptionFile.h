// The GenICam description file the camera serves: its own (CameraDescription.xml,
// built into the library) completed with the camera's names and pixel formats, or the
// text of the file that the configuration names instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CameraModel.h"

namespace camsim {

std::string buildDescriptionXml(const CameraConfig& config, const std::vector<uint32_t>& pixelFormats);

// A GenICam name (letters, digits, underscores, starting with a letter) made from text.
std::string genicamName(const std::string& text);

}  // namespace camsim
