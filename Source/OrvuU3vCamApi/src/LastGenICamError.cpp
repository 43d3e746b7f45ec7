#include "LastGenICamError.h"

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
    std::lock_guard<std::mutex> lock(g_lastGenICamErrorLock);
    // The texts stay valid until the next exception is stored.
    pInfo->pszDescription = g_lastGenICamError.GetDescription();
    pInfo->pszFileName = g_lastGenICamError.GetSourceFileName();
    pInfo->uiSourceLine = g_lastGenICamError.GetSourceLine();
    return U3V_CAM_API_STS_SUCCESS;
}
