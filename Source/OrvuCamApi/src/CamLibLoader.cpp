/*
 * Binds the camera library at run time and forwards each camera library call into it. The list
 * macro CAMAPI_UC_ENTRY_POINTS is expanded twice: once into one function pointer per entry point,
 * each starting as null, and once into the table that gives the static SdkLibrary each symbol's
 * name, the pointer to fill and its required flag. OrvuU3vCamApiDLL_Load and _Free load and
 * release the library through that one object. Each _Uc_ forwarder then calls through its pointer,
 * or answers 0xFFFFFFFF while the library is not loaded or the symbol is missing, rather than
 * calling a null pointer.
 */
#include "CamLibLoader.h"

#include "CamApiLog.h"
#include "SdkLibrary.h"

extern "C" {
// decltype(&UC_name) gives each pointer exactly the type of the declared UC_ prototype, so every
// call through it is checked against that prototype at compile time. The pointers have static
// storage, so they are null until the load fills them.
#define CAMAPI_DEFINE_POINTER(name, required) decltype(&UC_##name) pUc_##name = nullptr;
CAMAPI_UC_ENTRY_POINTS(CAMAPI_DEFINE_POINTER)
#undef CAMAPI_DEFINE_POINTER
}

namespace {

// Stringising builds each symbol name: an entry Cam_Open becomes {"UC_Cam_Open", &pUc_Cam_Open,
// required}. The required flag is the list's own second argument and is passed to SdkLibrary
// unchanged, and the table keeps the list's order.
const orvu::SdkLibrary::EntryPoint kEntryPoints[] = {
#define CAMAPI_ENTRY_POINT(name, required) {"UC_" #name, &pUc_##name, required},
    CAMAPI_UC_ENTRY_POINTS(CAMAPI_ENTRY_POINT)
#undef CAMAPI_ENTRY_POINT
};

// The loader's messages become debug notes in the API log, and they are dropped while that log is
// off, so nothing is written before the configuration starts the log.
void DebugLine(const char* text)
{
    if (Orvu::g_bUniLogInit)
        Orvu::_Uni_WriteLog2(orvu::LOG_LEVEL_DEBUG, text);
}

#if defined(__LP64__)
// LP64 builds load the file with the _64 suffix; other builds use the name without it.
const char kLibraryName[] = "libOrvuU3vCamApi_64.so";
#else
const char kLibraryName[] = "libOrvuU3vCamApi.so";  // the 32-bit build's name
#endif

// The process has one loader object, built during static initialisation from both file names, the
// entry table and the debug writer. kEntryPoints and DebugLine are defined earlier in this file,
// so they are ready when it is constructed.
orvu::SdkLibrary s_library(kLibraryName, "OrvuU3vCamApi.dll", kEntryPoints, DebugLine);

}  // namespace

extern "C" {

uint32_t OrvuU3vCamApiDLL_Load()
{
    // The answer is 0 whatever Load finds or fails to find. Whether loading worked shows through
    // OrvuU3vCamApiDLL_IsLoaded and, for each symbol, through the forwarders' 0xFFFFFFFF answer.
    s_library.Load();
    return 0;
}

void OrvuU3vCamApiDLL_Free()
{
    // Releases the library through the same loader object that Load used.
    s_library.Free();
}

// Each forwarder copies its pointer into a local first, so the null test and the call use one read
// of it. For example, with the library loaded but UC_Cam_Reset missing, _Uc_Cam_Reset answers
// 0xFFFFFFFF, and Cam_ResetPort's conversion passes a failure status on to its caller instead of
// crashing.
#define CAMAPI_FORWARDER(name, params, args)                                       \
    uint32_t _Uc_##name params                                                     \
    {                                                                              \
        auto entry = pUc_##name;                                                   \
        return (s_library.IsLoaded() && entry != nullptr) ? entry args : 0xFFFFFFFFu;  \
    }
// Each line gives the parameter list and the argument list separately. The arguments must name the
// parameters in the UC_ prototype's order, because they go straight through the pointer. Every
// forwarder answers a uint32_t status, so callers test 0 for success and hand other values to the
// status conversion.
CAMAPI_FORWARDER(Sys_Initialize, (), ())
CAMAPI_FORWARDER(Sys_Terminate, (), ())
CAMAPI_FORWARDER(Sys_GetInformation, (int32_t iCmd, void* pBuf, uint32_t* piSize), (iCmd, pBuf, piSize))
CAMAPI_FORWARDER(Sys_GetNumOfCameras, (int32_t* piNum), (piNum))
CAMAPI_FORWARDER(Cam_GetInformation, (uint64_t hCam, uint32_t uiDevIdx, uint32_t iIdx, void* pBuf, uint32_t* piSize), (hCam, uiDevIdx, iIdx, pBuf, piSize))
CAMAPI_FORWARDER(Cam_Open, (uint32_t iIdx, _U3V_SIG_HANDLE* hRemoval, uint64_t* phCam, bool bUseGenICam, const char* pXml), (iIdx, hRemoval, phCam, bUseGenICam, pXml))
CAMAPI_FORWARDER(Cam_Close, (uint64_t hCam), (hCam))
CAMAPI_FORWARDER(Cam_ReadReg, (uint64_t hCam, uint64_t iAdrs, void* pData, uint32_t* piSize), (hCam, iAdrs, pData, piSize))
CAMAPI_FORWARDER(Cam_WriteReg, (uint64_t hCam, uint64_t iAdrs, const void* pData, uint32_t* piSize), (hCam, iAdrs, pData, piSize))
CAMAPI_FORWARDER(Cam_GetXmlData, (uint64_t hCam, void* pBuf, uint32_t* piSize), (hCam, pBuf, piSize))
CAMAPI_FORWARDER(Cam_GetParentAdpInfo, (uint64_t hCam, uint32_t iIdx, uint32_t* puiValues), (hCam, iIdx, puiValues))
CAMAPI_FORWARDER(Cam_Reset, (uint64_t hCam), (hCam))
CAMAPI_FORWARDER(Cam_AbortPipe, (uint64_t hCam, uint32_t iFlg), (hCam, iFlg))
CAMAPI_FORWARDER(Cam_ResetPipe, (uint64_t hCam, uint32_t iFlg), (hCam, iFlg))
CAMAPI_FORWARDER(Nd_GetNode, (uint64_t hCam, const char* pszName, uint64_t* phNode), (hCam, pszName, phNode))
CAMAPI_FORWARDER(Nd_LockNodeMap, (uint64_t hCam), (hCam))
CAMAPI_FORWARDER(Nd_UnlockNodeMap, (uint64_t hCam), (hCam))
CAMAPI_FORWARDER(Nd_NodeChanged, (uint64_t hCam, const char* pszName), (hCam, pszName))
CAMAPI_FORWARDER(Nd_GetType, (uint64_t hNode, int32_t* piType), (hNode, piType))
CAMAPI_FORWARDER(Nd_GetNumOfFeatures, (uint64_t hNode, int32_t* piNum), (hNode, piNum))
CAMAPI_FORWARDER(Nd_GetFeatureByIndex, (uint64_t hNode, int32_t iIndex, uint64_t* phNode), (hNode, iIndex, phNode))
CAMAPI_FORWARDER(Nd_GetName, (uint64_t hNode, char* pszBuf, uint32_t* piSize), (hNode, pszBuf, piSize))
CAMAPI_FORWARDER(Nd_GetAccessMode, (uint64_t hNode, int32_t* piMode), (hNode, piMode))
CAMAPI_FORWARDER(Nd_GetVisibility, (uint64_t hNode, int32_t* piVisibility), (hNode, piVisibility))
CAMAPI_FORWARDER(Nd_GetCachingMode, (uint64_t hNode, int32_t* piMode), (hNode, piMode))
CAMAPI_FORWARDER(Nd_GetDescription, (uint64_t hNode, char* pszBuf, uint32_t* piSize), (hNode, pszBuf, piSize))
CAMAPI_FORWARDER(Nd_GetToolTip, (uint64_t hNode, char* pszBuf, uint32_t* piSize), (hNode, pszBuf, piSize))
CAMAPI_FORWARDER(Nd_GetRepresentation, (uint64_t hNode, int32_t* piRepresentation), (hNode, piRepresentation))
CAMAPI_FORWARDER(Nd_GetUnit, (uint64_t hNode, char* pszBuf, uint32_t* piSize), (hNode, pszBuf, piSize))
CAMAPI_FORWARDER(Nd_GetIntMin, (uint64_t hNode, int64_t* piValue), (hNode, piValue))
CAMAPI_FORWARDER(Nd_GetIntMax, (uint64_t hNode, int64_t* piValue), (hNode, piValue))
CAMAPI_FORWARDER(Nd_GetIntInc, (uint64_t hNode, int64_t* piValue), (hNode, piValue))
CAMAPI_FORWARDER(Nd_SetIntValue, (uint64_t hNode, int64_t iValue, bool bVerify), (hNode, iValue, bVerify))
CAMAPI_FORWARDER(Nd_GetIntValue, (uint64_t hNode, int64_t* piValue, bool bVerify, bool bIgnoreCache), (hNode, piValue, bVerify, bIgnoreCache))
CAMAPI_FORWARDER(Nd_GetFloatMin, (uint64_t hNode, double* pdValue), (hNode, pdValue))
CAMAPI_FORWARDER(Nd_GetFloatMax, (uint64_t hNode, double* pdValue), (hNode, pdValue))
CAMAPI_FORWARDER(Nd_GetFloatHasInc, (uint64_t hNode, bool* pbValue), (hNode, pbValue))
CAMAPI_FORWARDER(Nd_GetFloatInc, (uint64_t hNode, double* pdValue), (hNode, pdValue))
CAMAPI_FORWARDER(Nd_GetFloatDisplayNotation, (uint64_t hNode, int32_t* piNotation), (hNode, piNotation))
CAMAPI_FORWARDER(Nd_GetFloatDisplayPrecision, (uint64_t hNode, int64_t* piPrecision), (hNode, piPrecision))
CAMAPI_FORWARDER(Nd_SetFloatValue, (uint64_t hNode, double dValue, bool bVerify), (hNode, dValue, bVerify))
CAMAPI_FORWARDER(Nd_GetFloatValue, (uint64_t hNode, double* pdValue, bool bVerify, bool bIgnoreCache), (hNode, pdValue, bVerify, bIgnoreCache))
CAMAPI_FORWARDER(Nd_SetBoolValue, (uint64_t hNode, bool bValue, bool bVerify), (hNode, bValue, bVerify))
CAMAPI_FORWARDER(Nd_GetBoolValue, (uint64_t hNode, bool* pbValue, bool bVerify, bool bIgnoreCache), (hNode, pbValue, bVerify, bIgnoreCache))
CAMAPI_FORWARDER(Nd_CmdExecute, (uint64_t hNode, bool bVerify), (hNode, bVerify))
CAMAPI_FORWARDER(Nd_GetCmdIsDone, (uint64_t hNode, bool* pbDone, bool bVerify), (hNode, pbDone, bVerify))
CAMAPI_FORWARDER(Nd_SetStrValue, (uint64_t hNode, const char* pszValue, bool bVerify), (hNode, pszValue, bVerify))
CAMAPI_FORWARDER(Nd_GetStrValue, (uint64_t hNode, char* pszBuf, uint32_t* piSize, bool bVerify, bool bIgnoreCache), (hNode, pszBuf, piSize, bVerify, bIgnoreCache))
CAMAPI_FORWARDER(Nd_GetNumOfEnumEntries, (uint64_t hNode, int32_t* piNum), (hNode, piNum))
CAMAPI_FORWARDER(Nd_SetEnumIntValue, (uint64_t hNode, int64_t iValue, bool bVerify), (hNode, iValue, bVerify))
CAMAPI_FORWARDER(Nd_GetEnumIntValue, (uint64_t hNode, int64_t* piValue, bool bVerify, bool bIgnoreCache), (hNode, piValue, bVerify, bIgnoreCache))
CAMAPI_FORWARDER(Nd_SetEnumStrValue, (uint64_t hNode, const char* pszValue, bool bVerify), (hNode, pszValue, bVerify))
CAMAPI_FORWARDER(Nd_GetEnumStrValue, (uint64_t hNode, char* pszBuf, uint32_t* piSize, bool bVerify, bool bIgnoreCache), (hNode, pszBuf, piSize, bVerify, bIgnoreCache))
CAMAPI_FORWARDER(Nd_GetEnumEntryByIndex, (uint64_t hNode, uint32_t uiIndex, uint64_t* phNode), (hNode, uiIndex, phNode))
CAMAPI_FORWARDER(Nd_GetEnumEntryIntValue, (uint64_t hNode, int64_t* piValue), (hNode, piValue))
CAMAPI_FORWARDER(Nd_GetEnumEntryStrValue, (uint64_t hNode, char* pszBuf, uint32_t* piSize), (hNode, pszBuf, piSize))
CAMAPI_FORWARDER(Strm_Open, (uint64_t hCam, _U3V_SIG_HANDLE* hSignal, int32_t iMaxPayloadSize, uint32_t iMaxPacketSize, uint64_t* phStrm), (hCam, hSignal, iMaxPayloadSize, iMaxPacketSize, phStrm))
CAMAPI_FORWARDER(Strm_Close, (uint64_t hStrm), (hStrm))
CAMAPI_FORWARDER(Strm_StartAcquisition, (uint64_t hStrm, UC_ACQ_MODE_TYPE eAcquisitionModeType), (hStrm, eAcquisitionModeType))
CAMAPI_FORWARDER(Strm_StopAcquisition, (uint64_t hStrm), (hStrm))
CAMAPI_FORWARDER(Strm_RegisterBuffer, (uint64_t hStrm, void* pBuf, int32_t iSize, uint64_t* phBuf), (hStrm, pBuf, iSize, phBuf))
CAMAPI_FORWARDER(Strm_DeregisterBuffer, (uint64_t hStrm, uint64_t hBuf), (hStrm, hBuf))
CAMAPI_FORWARDER(Strm_QueueBuffer, (uint64_t hStrm, uint64_t hBuf), (hStrm, hBuf))
CAMAPI_FORWARDER(Strm_GetBuffer, (uint64_t hStrm, uint64_t* phBuf, void** ppPayload, uint32_t* piSize, void** ppLeader, void** ppTrailer), (hStrm, phBuf, ppPayload, piSize, ppLeader, ppTrailer))
CAMAPI_FORWARDER(Strm_FlushQueue, (uint64_t hStrm), (hStrm))
CAMAPI_FORWARDER(Strm_GetBufferInformation, (uint64_t hStrm, uint64_t hBuf, _UC_BUF_INFO* pInfo), (hStrm, hBuf, pInfo))
CAMAPI_FORWARDER(Strm_OpenSimple, (uint64_t hCam, _U3V_SIG_HANDLE* hSignal, int32_t iMaxPayloadSize, uint32_t iMaxPacketSize, uint32_t iReqCnt, int32_t iApiAddReqCnt, uint64_t* phStrm), (hCam, hSignal, iMaxPayloadSize, iMaxPacketSize, iReqCnt, iApiAddReqCnt, phStrm))
CAMAPI_FORWARDER(Strm_GetImage, (uint64_t hStrm, void* pBuf, uint32_t* piSize, _UC_IMAGE_INFO* pInfo), (hStrm, pBuf, piSize, pInfo))
CAMAPI_FORWARDER(Strm_GetApiCurrentBufferIndex, (uint64_t hStrm, uint32_t* puiIndex), (hStrm, puiIndex))
CAMAPI_FORWARDER(Strm_LockApiImageBufferPointer, (uint64_t hStrm, uint32_t uiIndex, _UC_IMAGE_INFO* pInfo), (hStrm, uiIndex, pInfo))
CAMAPI_FORWARDER(Strm_UnlockApiImageBufferPointer, (uint64_t hStrm, uint32_t uiIndex), (hStrm, uiIndex))
CAMAPI_FORWARDER(Strm_SetCallbackImageAcquired, (uint64_t hStrm, void* pContext, UC_CALLBACK_IMAGE_ACQUIRED pCallback), (hStrm, pContext, pCallback))
CAMAPI_FORWARDER(Strm_SetCallbackImageError, (uint64_t hStrm, void* pContext, UC_CALLBACK_IMAGE_ERROR pCallback), (hStrm, pContext, pCallback))
CAMAPI_FORWARDER(Strm_SetCallbackLostImage, (uint64_t hStrm, void* pContext, UC_CALLBACK_LOST_IMAGE pCallback), (hStrm, pContext, pCallback))
CAMAPI_FORWARDER(Strm_GetLostCount, (uint64_t hStrm, uint64_t* piLostCount), (hStrm, piLostCount))
CAMAPI_FORWARDER(Evt_OpenUsingGenICam, (uint64_t hCam, int32_t iMaxPayload, uint32_t iReqCnt, uint64_t* phEvt), (hCam, iMaxPayload, iReqCnt, phEvt))
CAMAPI_FORWARDER(Evt_Register, (uint64_t hEvt, const char* pEvtNotificationName, const char* pEvtName, _U3V_SIG_HANDLE* hSignal), (hEvt, pEvtNotificationName, pEvtName, hSignal))
CAMAPI_FORWARDER(Evt_RegisterCB, (uint64_t hEvt, const char* pEvtNotificationName, const char* pEvtName, void* pContext, UC_CALLBACK_EVENT pCallback), (hEvt, pEvtNotificationName, pEvtName, pContext, pCallback))
CAMAPI_FORWARDER(Evt_Deregister, (uint64_t hEvt, const char* pEvtName), (hEvt, pEvtName))
CAMAPI_FORWARDER(Evt_Open, (uint64_t hCam, _U3V_SIG_HANDLE* hSignal, int32_t iMaxPayloadSize, uint64_t* phEvt), (hCam, hSignal, iMaxPayloadSize, phEvt))
CAMAPI_FORWARDER(Evt_RegisterBuffer, (uint64_t hEvt, void* pBuf, int32_t iSize, uint64_t* phBuf), (hEvt, pBuf, iSize, phBuf))
CAMAPI_FORWARDER(Evt_DeregisterBuffer, (uint64_t hEvt, uint64_t hBuf), (hEvt, hBuf))
CAMAPI_FORWARDER(Evt_QueueBuffer, (uint64_t hEvt, uint64_t hBuf), (hEvt, hBuf))
CAMAPI_FORWARDER(Evt_GetBuffer, (uint64_t hEvt, uint64_t* phBuf, _U3V_EVT_REQ** ppRequest), (hEvt, phBuf, ppRequest))
CAMAPI_FORWARDER(Evt_FlushQueue, (uint64_t hEvt), (hEvt))
CAMAPI_FORWARDER(Evt_Close, (uint64_t hEvt), (hEvt))
CAMAPI_FORWARDER(Misc_GetLastGenICamError, (_UC_GENICAM_ERROR_INFO* pInfo), (pInfo))
CAMAPI_FORWARDER(LogCamInitializeMem, (uint32_t size, uint32_t level), (size, level))
CAMAPI_FORWARDER(LogCamInitializeFile, (const char* path, bool bAppend, uint32_t level), (path, bAppend, level))
CAMAPI_FORWARDER(LogCamTerminate, (), ())
CAMAPI_FORWARDER(LogCamWrite, (uint32_t level, const char* text), (level, text))
CAMAPI_FORWARDER(LogCamMemFlush, (), ())
CAMAPI_FORWARDER(LogCamOutMemToFile, (const char* path), (path))
CAMAPI_FORWARDER(LogInitializeMem, (uint32_t size, uint32_t level), (size, level))
CAMAPI_FORWARDER(LogInitializeFile, (const char* path, bool bAppend, uint32_t level), (path, bAppend, level))
CAMAPI_FORWARDER(LogTerminate, (), ())
CAMAPI_FORWARDER(LogWrite, (uint32_t level, const char* text), (level, text))
CAMAPI_FORWARDER(LogMemFlush, (), ())
CAMAPI_FORWARDER(LogOutMemToFile, (const char* path), (path))
CAMAPI_FORWARDER(Cam_SaveParameter, (uint64_t hCam, const char* pszFileName), (hCam, pszFileName))
CAMAPI_FORWARDER(Cam_LoadParameter, (uint64_t hCam, const char* pszFileName, bool bEnableDPC), (hCam, pszFileName, bEnableDPC))
#undef CAMAPI_FORWARDER

}  // extern "C"

namespace Orvu {

// This is the loader question exposed to the rest of the API. It has C++ linkage inside Orvu,
// unlike the extern "C" load and free functions.
bool OrvuU3vCamApiDLL_IsLoaded()
{
    return s_library.IsLoaded();
}

}  // namespace Orvu
