// Starting and stopping the API, system information and the camera enumeration.
#include <atomic>
#include <cstring>

#include "CamApiFrame.h"
#include "CamConfig.h"
#include "CamTable.h"

namespace Orvu {

namespace {

// Read by every call on any thread (callback threads included).
std::atomic<bool> s_bInit{false};
std::atomic<bool> s_bUseU3v{false};  // the camera library is loaded and initialised

const char kCameraApiVersion[] = "1.1.0";

// Loads and initialises the camera library; on any failure it is unloaded again.
bool StartCameraLibrary()
{
    OrvuU3vCamApiDLL_Load();
    if (_Uc_Sys_Initialize() == 0)
        return true;
    OrvuU3vCamApiDLL_Free();
    return false;
}

}  // namespace

bool GetInitFlg()
{
    return s_bInit;
}

CAM_API_STATUS Sys_Initialize(uint32_t uiCamTypeFlags)
{
    ApiCall call("Sys_Initialize");
    // The configuration may start the log, so it is read before the entry line; it is looked
    // for under the SDK folder, whose default is set first.
    SetDefaultSdkFolder();
    try {
        LoadConfiguration();
    } catch (...) {
        // An unreadable configuration leaves the defaults.
    }
    call.Enter();
    return call.Run([&] {
        if (s_bInit) {
            call.Fail(CAM_API_STS_ALREADY_INITIALIZED);
            return;
        }
        SetEnvVariable();
        ResetCamTable();
        if (uiCamTypeFlags != CAM_INIT_U3V && uiCamTypeFlags != CAM_INIT_GEV && uiCamTypeFlags != CAM_INIT_ALL) {
            call.Fail(CAM_API_STS_INVALID_PARAMETER);
            return;
        }
        try {
            if (uiCamTypeFlags & CAM_INIT_U3V) {
                s_bUseU3v = StartCameraLibrary();
                if (!s_bUseU3v && uiCamTypeFlags == CAM_INIT_U3V)
                    call.ExitText("EXIT: Sys_Initialize (U3v)");
            }
        } catch (...) {
            // Nothing stays loaded, so a later initialisation can succeed.
            OrvuU3vCamApiDLL_Free();
            s_bUseU3v = false;
        }
        if (!s_bUseU3v) {
            call.SetStatus(CAM_API_STS_DLL_LOAD_ERR);
            call.ShowStatus(CAM_API_STS_UNSUCCESSFUL);
            return;
        }
        s_bInit = true;
    });
}

CAM_API_STATUS Sys_Terminate()
{
    ApiCall call("Sys_Terminate");
    call.Enter();
    CAM_API_STATUS status = call.Run([&] {
        if (s_bUseU3v) {
            // Refused from inside a callback of the camera library, which then still runs
            // in it: keep everything loaded.
            if (_Uc_Sys_Terminate() == CAM_API_STS_BUSY) {
                call.Fail(CAM_API_STS_BUSY);
                return;
            }
        }
        ResetCamTable();
        ClearHandleLists();
        OrvuU3vCamApiDLL_Free();
        s_bUseU3v = false;
        s_bInit = false;
    });
    if (status != CAM_API_STS_BUSY) {
        try {
            CloseConfiguredLog();
        } catch (...) {
        }
    }
    return status;
}

CAM_API_STATUS Sys_GetInformation(CAM_SYSTEM_INFO* pInfo)
{
    ApiCall call("Sys_GetInformation");
    call.Enter();
    return call.Run([&] {
        if (!call.Initialised() || !call.Pointer(pInfo))
            return;
        memset(pInfo, 0, sizeof *pInfo);
        char* const fields[] = {pInfo->szUsbLibraryVersion, pInfo->szTransportVersion, pInfo->szCameraLibraryVersion};
        for (int item = 1; item <= 3; ++item) {
            uint32_t size = 0;
            _Uc_Sys_GetInformation(item, nullptr, &size);
            if (size <= sizeof pInfo->szUsbLibraryVersion)
                _Uc_Sys_GetInformation(item, fields[item - 1], &size);
        }
        memcpy(pInfo->szCameraApiVersion, kCameraApiVersion, sizeof kCameraApiVersion);
    });
}

CAM_API_STATUS Sys_GetNumOfCameras(uint32_t* puiNum)
{
    ApiCall call("Sys_GetNumOfCameras");
    call.Enter();
    return call.Run([&] {
        if (!call.Initialised() || !call.Pointer(puiNum))
            return;
        *puiNum = 0;
        ResetCamTable();
        int32_t n = 0;
        if (call.Lower(_Uc_Sys_GetNumOfCameras(&n)) != CAM_API_STS_SUCCESS)
            return;
        if (n < 0 || static_cast<uint32_t>(n) > kMaxCameras) {
            call.Fail(CAM_API_STS_UNSUCCESSFUL);
            return;
        }
        FillCamTable(static_cast<uint32_t>(n));
        *puiNum = static_cast<uint32_t>(n);
        call.Outputs(", *puiNum=%d", n);
    });
}

}  // namespace Orvu

// Hooks kept for applications built against older versions.
void Orvu::DEBUG_PRINT(const char*, ...) {}
void Orvu::DEBUG_PRINT_MSG() {}
void Orvu::DEBUG_PRINT_TO_FILE() {}
int Orvu::DEBUG_PRINT_TO_FILE_DATE()
{
    return 0;
}
