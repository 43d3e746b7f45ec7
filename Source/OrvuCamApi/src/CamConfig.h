// The API's configuration keys (its log line and the GenICam cache switch) and the
// environment it prepares for the camera library.
#pragma once

namespace Orvu {

// ORVUCAMSDK defaults to the fixed SDK folder. Set before the configuration is read, so that
// the API reads the same file under it as the lower libraries, which start later.
void SetDefaultSdkFolder();
// Reads the configuration file: starts the API log when its line asks for it, and turns the
// GenICam cache off for good when a line says so. Runs first in every Sys_Initialize, after
// SetDefaultSdkFolder.
void LoadConfiguration();
// Unless the cache is off, the cache folder $HOME/OrvuCamSDK/genicam/cache is made and
// GENICAM_CACHE_V3_0 names it.
void SetEnvVariable();
// Writes out and stops a log that the configuration started (Sys_Terminate).
void CloseConfiguredLog();

}  // namespace Orvu
