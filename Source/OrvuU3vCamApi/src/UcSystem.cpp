// System entry points, the transport log pass-through and the debug hooks.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "CU3vEvent.h"
#include "CU3vStream.h"
#include "CamList.h"
#include "GenApi/INodeMap.h"
#include "OrvuU3vApiDll.h"
#include "OrvuU3vCamApi.h"
#include "UcConfig.h"
#include "UcLog.h"

namespace {

// Set only once the transport and the camera list are initialized, cleared by UC_Sys_Terminate;
// GetInitFlg exposes it, and GetInformation and GetNumOfCameras return NOT_INITIALIZED while it is
// false.
bool s_bInit = false;

const char kCameraLibraryVersion[] = "1.1.0";

}  // namespace

bool GetInitFlg()
{
    return s_bInit;
}

uint32_t UC_Sys_Initialize()
{
    // The debug log is set up before the ENTER line, so a repeated call that fails with
    // ALREADY_INITIALIZED is logged too.
    SetU3vCamDebugLog();
    UC_OutLog(0, "ENTER: UC_Sys_Initialize");
    uint32_t status = U3V_CAM_API_STS_SUCCESS;
    if (s_bInit) {
        status = U3V_CAM_API_STS_ALREADY_INITIALIZED;
    } else {
        OrvuU3vApiDLL_Load();
        uint32_t transport = _U3vSysInitialize();
        // On a transport failure the DLL is freed again and s_bInit stays false, so Initialize can
        // be tried again; the transport code goes through ConvU3vApiStatus.
        if (transport != 0) {
            OrvuU3vApiDLL_Free();
            status = ConvU3vApiStatus(transport);
        } else {
            CamList_Init();
            s_bInit = true;
        }
    }
    UC_OutLog(status, "EXIT:  UC_Sys_Initialize");
    return status;
}

namespace {

// True on a stream or event thread of an open camera, that is inside one of its callbacks,
// or inside a node map's lock (a node callback of the default kind), where ending a camera
// would wait for threads that may wait for that lock.
bool OnEngineThread()
{
    if (GenApi::IsNodeMapLockHeld())
        return true;
    for (_CAM_LIST* cam = CamList_GetFirst(); cam != nullptr; cam = cam->pNext) {
        if (cam->pStream->IsCallingBack() || cam->pEvent->IsCallingBack())
            return true;
    }
    return false;
}

}  // namespace

uint32_t UC_Sys_Terminate()
{
    UC_OutLog(0, "ENTER: UC_Sys_Terminate");
    // This check comes before anything is closed, so a BUSY answer leaves every camera and the
    // transport as they were.
    if (OnEngineThread()) {
        // Ending the library from a callback would free the engine that runs it.
        UC_OutLog(U3V_CAM_API_STS_BUSY, "EXIT:  UC_Sys_Terminate");
        return U3V_CAM_API_STS_BUSY;
    }
    for (_CAM_LIST* cam = CamList_GetFirst(); cam != nullptr;) {
        // next is saved first so the walk never reads cam->pNext after UC_Cam_Close has run on
        // cam.
        _CAM_LIST* next = cam->pNext;
        UC_Cam_Close(cam->hCam);
        cam = next;
    }
    // Cameras close first, then the transport ends, the list is emptied and the DLL freed; the
    // EXIT line is written before CloseU3vCamDebugLog so it still lands in the log.
    _U3vSysTerminate();
    CamList_AllDelete();
    OrvuU3vApiDLL_Free();
    s_bInit = false;
    UC_OutLog(0, "EXIT:  UC_Sys_Terminate");
    CloseU3vCamDebugLog();
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t UC_Sys_GetInformation(int32_t iCmd, void* pBuf, uint32_t* piSize)
{
    UC_OutLogF(0, "ENTER: UC_Sys_GetInformation, iCmd=%d", iCmd);
    uint32_t status = U3V_CAM_API_STS_SUCCESS;
    if (!s_bInit) {
        status = U3V_CAM_API_STS_NOT_INITIALIZED;
    } else if (iCmd == 1 || iCmd == 2) {
        if (piSize == nullptr) {
            status = U3V_CAM_API_STS_INVALID_PARAMETER;
        } else {
            // *piSize is widened to 64 bits for the transport call and narrowed back only when the
            // transport reports 0; on failure *piSize keeps the caller's value.
            uint64_t size64 = *piSize;
            uint32_t transport = _U3vSysGetInformation(static_cast<uint32_t>(iCmd), &size64, static_cast<char*>(pBuf));
            if (transport == 0)
                *piSize = static_cast<uint32_t>(size64);
            else
                status = ConvU3vApiStatus(transport);
        }
    } else if (iCmd == 3) {
        // sizeof counts the terminating NUL, so needed is 6 for the five characters of the version
        // text.
        const uint32_t needed = sizeof(kCameraLibraryVersion);
        // A null pBuf is a size query that writes needed to *piSize; a buffer smaller than that,
        // say *piSize of 4 against 6, fails with INVALID_PARAMETER.
        if (piSize == nullptr) {
            status = U3V_CAM_API_STS_INVALID_PARAMETER;
        } else if (pBuf == nullptr) {
            *piSize = needed;
        } else if (*piSize < needed) {
            status = U3V_CAM_API_STS_INVALID_PARAMETER;
        } else {
            memcpy(pBuf, kCameraLibraryVersion, needed);
            *piSize = needed;
        }
    } else {
        status = U3V_CAM_API_STS_INVALID_PARAMETER;
    }
    UC_OutLog(status, "EXIT:  UC_Sys_GetInformation");
    return status;
}

uint32_t UC_Sys_GetNumOfCameras(int32_t* piNum)
{
    UC_OutLog(0, "ENTER: UC_Sys_GetNumOfCameras");
    uint32_t status;
    if (!s_bInit) {
        status = U3V_CAM_API_STS_NOT_INITIALIZED;
    } else if (piNum == nullptr) {
        status = U3V_CAM_API_STS_INVALID_PARAMETER;
    } else {
        // piNum is reinterpreted as unsigned for the transport, which writes the device count
        // straight into it.
        uint32_t transport = _U3vSysGetNumOfDevices(reinterpret_cast<uint32_t*>(piNum));
        status = ConvU3vApiStatus(transport);
    }
    if (status == U3V_CAM_API_STS_SUCCESS)
        UC_OutLogF(status, "EXIT:  UC_Sys_GetNumOfCameras, *piNum=%d", *piNum);
    else
        UC_OutLog(status, "EXIT:  UC_Sys_GetNumOfCameras");
    return status;
}

// The transport's log, reached through this library so that one binding serves both.
uint32_t UC_LogInitializeMem(uint32_t size, uint32_t level)
{
    // Each log call forwards to the transport and converts its code with ConvU3vApiStatus, with no
    // s_bInit check.
    return ConvU3vApiStatus(_U3vLogInitializeMem(size, level));
}

uint32_t UC_LogInitializeFile(const char* path, bool bAppend, uint32_t level)
{
    return ConvU3vApiStatus(_U3vLogInitializeFile(path, bAppend, level));
}

uint32_t UC_LogTerminate()
{
    return ConvU3vApiStatus(_U3vLogTerminate());
}

uint32_t UC_LogWrite(uint32_t level, const char* text)
{
    return ConvU3vApiStatus(_U3vLogWrite(level, text));
}

uint32_t UC_LogMemFlush()
{
    return ConvU3vApiStatus(_U3vLogMemFlush());
}

uint32_t UC_LogOutMemToFile(const char* path)
{
    return ConvU3vApiStatus(_U3vLogOutMemToFile(path));
}

// Hooks that older applications link against; they carry no diagnostics any more.
const char* U3vApiStatusString(uint32_t)
{
    return nullptr;
}

const char* U3vReqStatusString(uint32_t)
{
    return nullptr;
}

const char* GenCpStatusString(uint32_t)
{
    return nullptr;
}

void DEBUG_PRINT(const char*, ...) {}

void DEBUG_PRINT_MSG() {}

void DEBUG_PRINT_TO_FILE() {}

int DEBUG_PRINT_TO_FILE_DATE()
{
    // Appends the current time, as ctime_r text ending in a newline, to OrvuU3vCamApi.log in the
    // working directory; answers 0 if the file will not open, otherwise fclose's result.
    FILE* file = fopen("OrvuU3vCamApi.log", "at");
    if (file == nullptr)
        return 0;
    time_t now = time(nullptr);
    char text[64];
    fputs(ctime_r(&now, text), file);
    return fclose(file);
}
