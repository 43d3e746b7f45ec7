#include "LastGenICamError.h"

#include <cstdio>
#include <mutex>

#include "OrvuU3vCamApi.h"
#include "U3vCamApiStatus.h"

namespace {

GenICam::GenericException g_lastGenICamError;
// Threads of several cameras may catch exceptions at once; the copy itself must not tear.
std::mutex g_lastGenICamErrorLock;

}  // namespace

void SetLastGenICamError(const GenICam::GenericException& e)
{
    std::lock_guard<std::mutex> lock(g_lastGenICamErrorLock);
    g_lastGenICamError = e;
}

uint32_t UC_Misc_GetLastGenICamError(_UC_GENICAM_ERROR_INFO* pInfo)
{
    if (pInfo == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    // Each thread reads its own copy: texts handed out stay valid until this thread asks
    // again, whatever another thread catches meanwhile. Plain buffers, so that no thread
    // exit handler keeps the library from being unloaded.
    thread_local char description[2048];
    thread_local char fileName[512];
    {
        std::lock_guard<std::mutex> lock(g_lastGenICamErrorLock);
        snprintf(description, sizeof description, "%s", g_lastGenICamError.GetDescription());
        snprintf(fileName, sizeof fileName, "%s", g_lastGenICamError.GetSourceFileName());
        pInfo->uiSourceLine = g_lastGenICamError.GetSourceLine();
    }
    pInfo->pszDescription = description;
    pInfo->pszFileName = fileName;
    return U3V_CAM_API_STS_SUCCESS;
}
