// Entry points of the USB3 Vision camera library. The camera API binds them by name at
// run time; tests include this header to call them the same way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "UcExport.h"

struct _U3V_SIG_HANDLE;
struct _U3V_EVT_REQ;

// Buffer record of a request-model stream buffer.
struct _UC_BUF_INFO {
    void* pLeader;
    void* pPayload;
    void* pTrailer;
    uint32_t uiPayloadSize;
};
static_assert(sizeof(_UC_BUF_INFO) == (sizeof(void*) == 8 ? 32 : 16), "buffer information layout");
static_assert(offsetof(_UC_BUF_INFO, uiPayloadSize) == 3 * sizeof(void*), "buffer information layout");

// Image information handed to the image-acquired callback and the slot lock.
struct _UC_IMAGE_INFO {
    uint64_t ullTimestamp;
    uint32_t uiPixelFormat;
    uint32_t uiSizeX;
    uint32_t uiSizeY;
    uint32_t uiOffsetX;
    uint32_t uiOffsetY;
    uint32_t uiPaddingX;
    uint64_t ullBlockId;
    void* pvBuf;
    uint32_t uiBufSize;
    uint64_t ullImageId;
    uint32_t uiStatus;
};
// In the 32-bit build a u64 field aligns to 4 bytes only.
static_assert(offsetof(_UC_IMAGE_INFO, ullBlockId) == 32 && offsetof(_UC_IMAGE_INFO, pvBuf) == 40 &&
                  offsetof(_UC_IMAGE_INFO, uiBufSize) == (sizeof(void*) == 8 ? 48 : 44) &&
                  offsetof(_UC_IMAGE_INFO, ullImageId) == (sizeof(void*) == 8 ? 56 : 48) &&
                  offsetof(_UC_IMAGE_INFO, uiStatus) == (sizeof(void*) == 8 ? 64 : 56) &&
                  sizeof(_UC_IMAGE_INFO) == (sizeof(void*) == 8 ? 72 : 60),
              "image information layout");

// The last GenICam error as UC_Misc_GetLastGenICamError hands it out.
struct _UC_GENICAM_ERROR_INFO {
    const char* pszDescription;
    const char* pszFileName;
    uint32_t uiSourceLine;
};
static_assert(sizeof(_UC_GENICAM_ERROR_INFO) == (sizeof(void*) == 8 ? 24 : 12), "GenICam error record layout");

typedef void (*UC_CALLBACK_IMAGE_ACQUIRED)(uint64_t hCam, uint64_t hStrm, _UC_IMAGE_INFO* pInfo, uint32_t uiIndex,
                                           void* pContext);
typedef void (*UC_CALLBACK_IMAGE_ERROR)(uint64_t hCam, uint64_t hStrm, uint32_t uiStatus, uint32_t uiIndex,
                                        void* pContext);
typedef void (*UC_CALLBACK_LOST_IMAGE)(uint64_t hCam, uint64_t hStrm, uint32_t uiIndex, void* pContext);
typedef void (*UC_CALLBACK_EVENT)(uint64_t hCam, uint64_t hEvt, void* pContext);

// Acquisition mode of UC_Strm_StartAcquisition: 9 and 10 have their own command values.
typedef int32_t UC_ACQ_MODE_TYPE;

extern "C" {

// System
UC_EXPORT uint32_t UC_Sys_Initialize();
UC_EXPORT uint32_t UC_Sys_Terminate();
UC_EXPORT uint32_t UC_Sys_GetInformation(int32_t iCmd, void* pBuf, uint32_t* piSize);
UC_EXPORT uint32_t UC_Sys_GetNumOfCameras(int32_t* piNum);
UC_EXPORT bool GetInitFlg();

// Signals
UC_EXPORT uint32_t UC_SysCreateSignal(_U3V_SIG_HANDLE** phSignal);
UC_EXPORT uint32_t UC_SysCloseSignal(_U3V_SIG_HANDLE* hSignal);
UC_EXPORT uint32_t UC_SysWaitForSignal(_U3V_SIG_HANDLE* hSignal, uint32_t uiTimeoutMs);
UC_EXPORT uint32_t UC_SysSetSignal(_U3V_SIG_HANDLE* hSignal);
UC_EXPORT uint32_t UC_SysResetSignal(_U3V_SIG_HANDLE* hSignal);

// Own log (the camera API reaches it through these)
UC_EXPORT uint32_t UC_LogCamInitializeMem(uint32_t size, uint32_t level);
UC_EXPORT uint32_t UC_LogCamInitializeFile(const char* path, bool bAppend, uint32_t level);
UC_EXPORT uint32_t UC_LogCamTerminate();
UC_EXPORT uint32_t UC_LogCamWrite(uint32_t level, const char* text);
UC_EXPORT uint32_t UC_LogCamMemFlush();
UC_EXPORT uint32_t UC_LogCamOutMemToFile(const char* path);

// Transport log pass-through
UC_EXPORT uint32_t UC_LogInitializeMem(uint32_t size, uint32_t level);
UC_EXPORT uint32_t UC_LogInitializeFile(const char* path, bool bAppend, uint32_t level);
UC_EXPORT uint32_t UC_LogTerminate();
UC_EXPORT uint32_t UC_LogWrite(uint32_t level, const char* text);
UC_EXPORT uint32_t UC_LogMemFlush();
UC_EXPORT uint32_t UC_LogOutMemToFile(const char* path);

// Debug hooks kept for binary compatibility
UC_EXPORT const char* U3vApiStatusString(uint32_t status);
UC_EXPORT const char* U3vReqStatusString(uint32_t status);
UC_EXPORT const char* GenCpStatusString(uint32_t status);
UC_EXPORT void DEBUG_PRINT(const char* format, ...);
UC_EXPORT void DEBUG_PRINT_MSG();
UC_EXPORT void DEBUG_PRINT_TO_FILE();
UC_EXPORT int DEBUG_PRINT_TO_FILE_DATE();

// Camera
UC_EXPORT uint32_t UC_Cam_Open(uint32_t iIdx, _U3V_SIG_HANDLE* hRemoval, uint64_t* phCam, bool bUseGenICam,
                               const char* pXml);
UC_EXPORT uint32_t UC_Cam_Close(uint64_t hCam);
UC_EXPORT uint32_t UC_Cam_Reset(uint64_t hCam);
UC_EXPORT uint32_t UC_Cam_GetInformation(uint64_t hCam, uint32_t uiDevIdx, uint32_t iIdx, void* pBuf,
                                         uint32_t* piSize);
UC_EXPORT uint32_t UC_Cam_GetParentAdpInfo(uint64_t hCam, uint32_t iIdx, uint32_t* puiValues);
UC_EXPORT uint32_t UC_Cam_GetXmlData(uint64_t hCam, void* pBuf, uint32_t* piSize);
UC_EXPORT uint32_t UC_Cam_AbortPipe(uint64_t hCam, uint32_t iFlg);
UC_EXPORT uint32_t UC_Cam_ResetPipe(uint64_t hCam, uint32_t iFlg);
UC_EXPORT uint32_t UC_Cam_ReadReg(uint64_t hCam, uint64_t iAdrs, void* pData, uint32_t* piSize);
UC_EXPORT uint32_t UC_Cam_WriteReg(uint64_t hCam, uint64_t iAdrs, const void* pData, uint32_t* piSize);
UC_EXPORT uint32_t UC_Cam_SaveParameter(uint64_t hCam, const char* pszFileName);
UC_EXPORT uint32_t UC_Cam_LoadParameter(uint64_t hCam, const char* pszFileName, bool bEnableDPC);

// Nodes
UC_EXPORT uint32_t UC_Nd_GetNode(uint64_t hCam, const char* pszName, uint64_t* phNode);
// Holds the camera's node map lock across several calls of this thread (recursive; one unlock
// per lock, on the same thread), so that they form one step for other threads; callbacks of
// the default kind that the calls cause run at the last unlock. 0xB000 without a node map.
// An unlock on a thread that does not hold the lock leaves it as it is and answers 0x804
// (access denied), with an ERROR line in the library's log.
// No trace lines: the feature functions take it around every selector and its value.
UC_EXPORT uint32_t UC_Nd_LockNodeMap(uint64_t hCam);
UC_EXPORT uint32_t UC_Nd_UnlockNodeMap(uint64_t hCam);
// The camera changed the named node past the node map (a register write that changes a feature
// the camera also keeps elsewhere): the node drops its caches and its callbacks of both kinds
// run once, as for a write through it. The codes of UC_Nd_GetNode; 258 on a GenICam exception.
// No trace lines: the feature functions call it after their register writes.
UC_EXPORT uint32_t UC_Nd_NodeChanged(uint64_t hCam, const char* pszName);
UC_EXPORT uint32_t UC_Nd_GetType(uint64_t hNode, int32_t* piType);
UC_EXPORT uint32_t UC_Nd_GetAccessMode(uint64_t hNode, int32_t* piMode);
UC_EXPORT uint32_t UC_Nd_GetVisibility(uint64_t hNode, int32_t* piVisibility);
UC_EXPORT uint32_t UC_Nd_GetCachingMode(uint64_t hNode, int32_t* piMode);
UC_EXPORT uint32_t UC_Nd_GetRepresentation(uint64_t hNode, int32_t* piRepresentation);
UC_EXPORT uint32_t UC_Nd_GetNumOfFeatures(uint64_t hNode, int32_t* piNum);
UC_EXPORT uint32_t UC_Nd_GetFeatureByIndex(uint64_t hNode, int32_t iIndex, uint64_t* phNode);
UC_EXPORT uint32_t UC_Nd_GetName(uint64_t hNode, char* pszBuf, uint32_t* piSize);
UC_EXPORT uint32_t UC_Nd_GetDescription(uint64_t hNode, char* pszBuf, uint32_t* piSize);
UC_EXPORT uint32_t UC_Nd_GetToolTip(uint64_t hNode, char* pszBuf, uint32_t* piSize);
UC_EXPORT uint32_t UC_Nd_GetUnit(uint64_t hNode, char* pszBuf, uint32_t* piSize);
UC_EXPORT uint32_t UC_Nd_SetBoolValue(uint64_t hNode, bool bValue, bool bVerify);
UC_EXPORT uint32_t UC_Nd_GetBoolValue(uint64_t hNode, bool* pbValue, bool bVerify, bool bIgnoreCache);
UC_EXPORT uint32_t UC_Nd_CmdExecute(uint64_t hNode, bool bVerify);
UC_EXPORT uint32_t UC_Nd_GetCmdIsDone(uint64_t hNode, bool* pbDone, bool bVerify);
UC_EXPORT uint32_t UC_Nd_SetEnumIntValue(uint64_t hNode, int64_t iValue, bool bVerify);
UC_EXPORT uint32_t UC_Nd_GetEnumIntValue(uint64_t hNode, int64_t* piValue, bool bVerify, bool bIgnoreCache);
UC_EXPORT uint32_t UC_Nd_GetEnumEntryIntValue(uint64_t hNode, int64_t* piValue);
UC_EXPORT uint32_t UC_Nd_SetEnumStrValue(uint64_t hNode, const char* pszValue, bool bVerify);
UC_EXPORT uint32_t UC_Nd_GetNumOfEnumEntries(uint64_t hNode, int32_t* piNum);
UC_EXPORT uint32_t UC_Nd_GetEnumEntryByIndex(uint64_t hNode, uint32_t uiIndex, uint64_t* phNode);
UC_EXPORT uint32_t UC_Nd_GetEnumStrValue(uint64_t hNode, char* pszBuf, uint32_t* piSize, bool bVerify,
                                         bool bIgnoreCache);
UC_EXPORT uint32_t UC_Nd_GetEnumEntryStrValue(uint64_t hNode, char* pszBuf, uint32_t* piSize);
UC_EXPORT uint32_t UC_Nd_GetFloatMin(uint64_t hNode, double* pdValue);
UC_EXPORT uint32_t UC_Nd_GetFloatMax(uint64_t hNode, double* pdValue);
UC_EXPORT uint32_t UC_Nd_GetFloatInc(uint64_t hNode, double* pdValue);
UC_EXPORT uint32_t UC_Nd_GetFloatHasInc(uint64_t hNode, bool* pbValue);
UC_EXPORT uint32_t UC_Nd_GetFloatDisplayNotation(uint64_t hNode, int32_t* piNotation);
UC_EXPORT uint32_t UC_Nd_GetFloatDisplayPrecision(uint64_t hNode, int64_t* piPrecision);
UC_EXPORT uint32_t UC_Nd_SetFloatValue(uint64_t hNode, double dValue, bool bVerify);
UC_EXPORT uint32_t UC_Nd_GetFloatValue(uint64_t hNode, double* pdValue, bool bVerify, bool bIgnoreCache);
UC_EXPORT uint32_t UC_Nd_GetIntMin(uint64_t hNode, int64_t* piValue);
UC_EXPORT uint32_t UC_Nd_GetIntMax(uint64_t hNode, int64_t* piValue);
UC_EXPORT uint32_t UC_Nd_GetIntInc(uint64_t hNode, int64_t* piValue);
UC_EXPORT uint32_t UC_Nd_SetIntValue(uint64_t hNode, int64_t iValue, bool bVerify);
UC_EXPORT uint32_t UC_Nd_GetIntValue(uint64_t hNode, int64_t* piValue, bool bVerify, bool bIgnoreCache);
UC_EXPORT uint32_t UC_Nd_SetStrValue(uint64_t hNode, const char* pszValue, bool bVerify);
UC_EXPORT uint32_t UC_Nd_GetStrValue(uint64_t hNode, char* pszBuf, uint32_t* piSize, bool bVerify,
                                     bool bIgnoreCache);
UC_EXPORT uint32_t UC_Misc_GetLastGenICamError(_UC_GENICAM_ERROR_INFO* pInfo);

// Stream: request model
UC_EXPORT uint32_t UC_Strm_Open(uint64_t hCam, _U3V_SIG_HANDLE* hSignal, int32_t iMaxPayloadSize,
                                uint32_t iMaxPacketSize, uint64_t* phStrm);
UC_EXPORT uint32_t UC_Strm_Close(uint64_t hStrm);
UC_EXPORT uint32_t UC_Strm_StartAcquisition(uint64_t hStrm, UC_ACQ_MODE_TYPE eAcquisitionModeType);
UC_EXPORT uint32_t UC_Strm_StopAcquisition(uint64_t hStrm);
UC_EXPORT uint32_t UC_Strm_RegisterBuffer(uint64_t hStrm, void* pBuf, int32_t iSize, uint64_t* phBuf);
UC_EXPORT uint32_t UC_Strm_DeregisterBuffer(uint64_t hStrm, uint64_t hBuf);
UC_EXPORT uint32_t UC_Strm_QueueBuffer(uint64_t hStrm, uint64_t hBuf);
UC_EXPORT uint32_t UC_Strm_GetBuffer(uint64_t hStrm, uint64_t* phBuf, void** ppPayload, uint32_t* piSize,
                                     void** ppLeader, void** ppTrailer);
UC_EXPORT uint32_t UC_Strm_FlushQueue(uint64_t hStrm);
UC_EXPORT uint32_t UC_Strm_GetBufferInformation(uint64_t hStrm, uint64_t hBuf, _UC_BUF_INFO* pInfo);
UC_EXPORT uint32_t UC_Strm_GetLostCount(uint64_t hStrm, uint64_t* piLostCount);

// Stream: simple mode
UC_EXPORT uint32_t UC_Strm_OpenSimple(uint64_t hCam, _U3V_SIG_HANDLE* hSignal, int32_t iMaxPayloadSize,
                                      uint32_t iMaxPacketSize, uint32_t iReqCnt, int32_t iApiAddReqCnt,
                                      uint64_t* phStrm);
UC_EXPORT uint32_t UC_Strm_GetImage(uint64_t hStrm, void* pBuf, uint32_t* piSize, _UC_IMAGE_INFO* pInfo);
UC_EXPORT uint32_t UC_Strm_GetApiCurrentBufferIndex(uint64_t hStrm, uint32_t* puiIndex);
UC_EXPORT uint32_t UC_Strm_LockApiImageBufferPointer(uint64_t hStrm, uint32_t uiIndex, _UC_IMAGE_INFO* pInfo);
UC_EXPORT uint32_t UC_Strm_UnlockApiImageBufferPointer(uint64_t hStrm, uint32_t uiIndex);
UC_EXPORT uint32_t UC_Strm_SetCallbackImageAcquired(uint64_t hStrm, void* pContext,
                                                    UC_CALLBACK_IMAGE_ACQUIRED pCallback);
UC_EXPORT uint32_t UC_Strm_SetCallbackImageError(uint64_t hStrm, void* pContext, UC_CALLBACK_IMAGE_ERROR pCallback);
UC_EXPORT uint32_t UC_Strm_SetCallbackLostImage(uint64_t hStrm, void* pContext, UC_CALLBACK_LOST_IMAGE pCallback);

// Events
UC_EXPORT uint32_t UC_Evt_OpenUsingGenICam(uint64_t hCam, int32_t iMaxPayload, uint32_t iReqCnt, uint64_t* phEvt);
UC_EXPORT uint32_t UC_Evt_Open(uint64_t hCam, _U3V_SIG_HANDLE* hSignal, int32_t iMaxPayloadSize, uint64_t* phEvt);
UC_EXPORT uint32_t UC_Evt_Close(uint64_t hEvt);
UC_EXPORT uint32_t UC_Evt_Register(uint64_t hEvt, const char* pEvtNotificationName, const char* pEvtName,
                                   _U3V_SIG_HANDLE* hSignal);
UC_EXPORT uint32_t UC_Evt_RegisterCB(uint64_t hEvt, const char* pEvtNotificationName, const char* pEvtName,
                                     void* pContext, UC_CALLBACK_EVENT pCallback);
UC_EXPORT uint32_t UC_Evt_Deregister(uint64_t hEvt, const char* pEvtName);
UC_EXPORT uint32_t UC_Evt_RegisterBuffer(uint64_t hEvt, void* pBuf, int32_t iSize, uint64_t* phBuf);
UC_EXPORT uint32_t UC_Evt_DeregisterBuffer(uint64_t hEvt, uint64_t hBuf);
UC_EXPORT uint32_t UC_Evt_QueueBuffer(uint64_t hEvt, uint64_t hBuf);
UC_EXPORT uint32_t UC_Evt_GetBuffer(uint64_t hEvt, uint64_t* phBuf, _U3V_EVT_REQ** ppRequest);
UC_EXPORT uint32_t UC_Evt_FlushQueue(uint64_t hEvt);

}  // extern "C"
