// Feature file entry points: save and load a camera's feature values.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "CU3vXml.h"
#include "CamList.h"
#include "OrvuU3vCamApi.h"
#include "UcLog.h"

namespace {

using ull = unsigned long long;

// The folder part of the name (up to its last slash or backslash) must exist; a bare
// file name goes to the working folder. *pError says why it was not found.
bool FolderExists(const char* fileName, int* pError)
{
    std::string name(fileName);
    size_t separator = name.find_last_of("/\\");
    if (separator == std::string::npos)
        return true;
    std::string folder = name.substr(0, separator);
    struct stat st;
    if (!folder.empty() && stat(folder.c_str(), &st) == 0)
        return true;
    *pError = folder.empty() ? ENOENT : errno;
    return false;
}

// The port object of a GenICam camera, or the status that refuses the call.
uint32_t FindPort(uint64_t hCam, CU3vXml** ppXml)
{
    _CAM_LIST* cam = CamList_SearchByCamHandle(hCam);
    if (cam == nullptr)
        return U3V_CAM_API_STS_INVALID_CAMERA_HANDLE;
    if (cam->pXml == nullptr)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    *ppXml = cam->pXml;
    return U3V_CAM_API_STS_SUCCESS;
}

}  // namespace

uint32_t UC_Cam_SaveParameter(uint64_t hCam, const char* pszFileName)
{
    UC_OutLogF(0, "ENTER: UC_Cam_SaveParameter, hCam=0x%llX, filename=%s", ull(hCam),
               pszFileName != nullptr ? pszFileName : "(null)");
    uint32_t status;
    int error = 0;
    if (pszFileName == nullptr) {
        status = U3V_CAM_API_STS_INVALID_PARAMETER;
    } else if (!FolderExists(pszFileName, &error)) {
        _UC_WriteLog2F(UC_LOG_WARN, "  SaveParameter refused %s: its folder cannot be found (%s)\n", pszFileName,
                       strerror(error));
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    } else {
        CU3vXml* xml = nullptr;
        status = FindPort(hCam, &xml);
        if (status == U3V_CAM_API_STS_SUCCESS)
            status = xml->SaveParameter(pszFileName);
    }
    UC_OutLog(status, "EXIT:  UC_Cam_SaveParameter");
    return status;
}

uint32_t UC_Cam_LoadParameter(uint64_t hCam, const char* pszFileName, bool bEnableDPC)
{
    UC_OutLogF(0, "ENTER: UC_Cam_LoadParameter, hCam=0x%llX, filename=%s, bEnableDPC=%d", ull(hCam),
               pszFileName != nullptr ? pszFileName : "(null)", bEnableDPC);
    uint32_t status;
    struct stat st;
    if (pszFileName == nullptr) {
        status = U3V_CAM_API_STS_INVALID_PARAMETER;
    } else if (stat(pszFileName, &st) != 0) {
        _UC_WriteLog2F(UC_LOG_WARN, "  LoadParameter refused %s: it cannot be found (%s)\n", pszFileName,
                       strerror(errno));
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    } else {
        CU3vXml* xml = nullptr;
        status = FindPort(hCam, &xml);
        if (status == U3V_CAM_API_STS_SUCCESS)
            status = xml->LoadParameter(pszFileName, bEnableDPC);
    }
    UC_OutLog(status, "EXIT:  UC_Cam_LoadParameter");
    return status;
}
