// Where the upper libraries find the library below them: "lib/" under the SDK folder that
// ORVUCAMSDK names, or under the fixed SDK folder when the variable is unset.
#pragma once

#include <cstddef>

namespace orvu {

constexpr const char* kFixedSdkFolder = "/opt/OrvuCamSDK/";

// Writes the full path of `libraryName` (e.g. "libOrvuU3vApi2_64.so") into `path`. False, and
// nothing to load, when ORVUCAMSDK is set to a relative or empty folder (the loaded code would
// depend on the working folder) or the path does not fit into `size`.
bool SdkLibraryPath(const char* libraryName, char* path, size_t size);

}  // namespace orvu
