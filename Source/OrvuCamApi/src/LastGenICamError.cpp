// The last GenICam error as the API hands it out. Each thread keeps its own copy of the
// texts, so a pointer handed out stays valid after the camera library is unloaded and when
// another thread meets an error; it changes only with this thread's next fetch.
#include <string>

#include "CamApiFrame.h"

namespace Orvu {

namespace {

struct GenICamErrorCopy {
    bool set = false;
    std::string description;
    std::string sourceFileName;
    uint32_t sourceLine = 0;
};

thread_local GenICamErrorCopy s_genICamErrMessage;

}  // namespace

CAM_API_STATUS Misc_SetLastGenICamError(CAM_TYPE eType)
{
    if (eType != CAM_TYPE_U3V)
        return CAM_API_STS_INVALID_PARAMETER;
    try {
        _UC_GENICAM_ERROR_INFO info{};
        const uint32_t status = _Uc_Misc_GetLastGenICamError(&info);
        if (status != 0)
            return status;  // the record stays as it was
        GenICamErrorCopy& copy = s_genICamErrMessage;
        copy.description = info.pszDescription != nullptr ? info.pszDescription : "";
        copy.sourceFileName = info.pszFileName != nullptr ? info.pszFileName : "";
        copy.sourceLine = info.uiSourceLine;
        copy.set = true;
        _Uni_WriteLog2F(orvu::LOG_LEVEL_INFO, "  GenICamError:%s\n", copy.description.c_str());
        return status;
    } catch (...) {
        return CAM_API_STS_UNSUCCESSFUL;
    }
}

CAM_API_STATUS Misc_GetLastGenICamError(CAM_GENICAM_ERROR_INFO* pInfo)
{
    ApiCall call("Misc_GetLastGenICamError");
    call.Enter();
    return call.Run([&] {
        if (!call.Initialised() || !call.Pointer(pInfo))
            return;
        const GenICamErrorCopy& copy = s_genICamErrMessage;
        pInfo->pszDescription = copy.set ? copy.description.c_str() : nullptr;
        pInfo->pszSourceFileName = copy.set ? copy.sourceFileName.c_str() : nullptr;
        pInfo->uiSourceLine = copy.sourceLine;
    });
}

}  // namespace Orvu
