#include "LastGenICamError.h"

#include <cstdio>

#include "OrvuU3vCamApi.h"
#include "U3vCamApiStatus.h"

namespace {

// The last GenICam error is kept per thread from the moment it is caught: a thread fetches the
// error that its own call met, never one that another thread caught in between, and the texts
// it is handed change only with its own next error. Plain buffers, so that no thread exit
// handler keeps the library from being unloaded; before any error they are empty, line 0.
struct LastGenICamError {
    char description[2048];
    char fileName[512];
    uint32_t sourceLine;
};

thread_local LastGenICamError t_lastGenICamError;

}  // namespace

void SetLastGenICamError(const GenICam::GenericException& e)
{
    LastGenICamError& last = t_lastGenICamError;
    snprintf(last.description, sizeof last.description, "%s", e.GetDescription());
    snprintf(last.fileName, sizeof last.fileName, "%s", e.GetSourceFileName());
    last.sourceLine = e.GetSourceLine();
}

uint32_t UC_Misc_GetLastGenICamError(_UC_GENICAM_ERROR_INFO* pInfo)
{
    if (pInfo == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    const LastGenICamError& last = t_lastGenICamError;
    pInfo->pszDescription = last.description;
    pInfo->pszFileName = last.fileName;
    pInfo->uiSourceLine = last.sourceLine;
    return U3V_CAM_API_STS_SUCCESS;
}
