#include "CamConfig.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CamApiLog.h"
#include "LogConfig.h"
#include "SdkLibraryPath.h"

namespace Orvu {

namespace {

// Once a configuration line turns the cache off it stays off for the process.
bool s_bUseGenICamCache = true;

orvu::LogConfig& Config()
{
    static orvu::LogConfig config(UniLog());
    return config;
}

// A "GENICAM_CACHE" line is the cache switch and never a log line.
bool ReadCacheKey(const std::string& line)
{
    if (line.find("GENICAM_CACHE") == std::string::npos)
        return false;
    if (line.find("NO_CACHE") != std::string::npos)
        s_bUseGenICamCache = false;
    return true;
}

// stat, else mkdir; false when the folder is not there afterwards.
bool MakeFolder(const char* path)
{
    struct stat st;
    if (stat(path, &st) == 0)
        return true;
    return mkdir(path, 0777) == 0;
}

}  // namespace

void SetDefaultSdkFolder()
{
    if (getenv("ORVUCAMSDK") == nullptr)
        setenv("ORVUCAMSDK", orvu::kFixedSdkFolder, 1);
}

void LoadConfiguration()
{
    Config().ClearPath();
    Config().Load(ReadCacheKey);
}

void SetEnvVariable()
{
    const char* home = getenv("HOME");
    if (!s_bUseGenICamCache || home == nullptr)
        return;
    // The cache lives in $HOME/OrvuCamSDK/genicam/cache; a HOME that does not fit is skipped.
    char path[4096];
    const size_t len = strlen(home);
    const char* slash = len > 0 && home[len - 1] == '/' ? "" : "/";
    const char* const parts[] = {"OrvuCamSDK", "/genicam", "/cache"};
    int n = snprintf(path, sizeof path, "%s%s", home, slash);
    for (const char* part : parts) {
        if (n < 0 || static_cast<size_t>(n) >= sizeof path)
            return;
        n += snprintf(path + n, sizeof path - n, "%s", part);
        if (static_cast<size_t>(n) >= sizeof path)
            return;
        if (!MakeFolder(path)) {
            if (g_bUniLogInit)
                _Uni_WriteLog2(orvu::LOG_LEVEL_DEBUG, "  genicam cache folder not exist.");
            return;
        }
    }
    setenv("GENICAM_CACHE_V3_0", path, 1);
}

void CloseConfiguredLog()
{
    Config().Close();
}

}  // namespace Orvu
