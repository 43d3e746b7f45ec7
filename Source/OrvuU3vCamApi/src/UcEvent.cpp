// Event entry points: GenICam mode with named registrations, and caller-buffer mode.
#include <algorithm>

#include "CU3vEvent.h"
#include "CamList.h"
#include "GenApi/INodeMap.h"
#include "OrvuU3vCamApi.h"
#include "UcLog.h"

namespace {

using ull = unsigned long long;

// Finds the camera that owns the event handle and returns its event object only if that event was
// opened in the asked mode. An unknown handle and a mode mismatch both give null, so every caller
// reports both as an invalid event handle; for example, a GenICam-mode handle passed to
// UC_Evt_QueueBuffer is refused.
CU3vEvent* FindEvent(uint64_t hEvt, EVENT_TYPE kind)
{
    _CAM_LIST* cam = CamList_SearchByEvtHandle(hEvt);
    if (cam == nullptr || cam->pEvent->GetKind() != kind)
        return nullptr;
    return cam->pEvent;
}

// Shared body of both open calls, which differ only in mode, signal and request count. The checks
// run in order: output pointer, then camera handle, then the camera's event object decides. One
// exit line is logged whatever the outcome.
uint32_t OpenEvent(const char* name, uint64_t hCam, EVENT_TYPE kind, _U3V_SIG_HANDLE* hSignal, int32_t iMaxPayload,
                   uint32_t iReqCnt, uint64_t* phEvt)
{
    uint32_t status;
    _CAM_LIST* cam = nullptr;
    if (phEvt == nullptr)
        status = U3V_CAM_API_STS_INVALID_PARAMETER;
    else if ((cam = CamList_SearchByCamHandle(hCam)) == nullptr)
        status = U3V_CAM_API_STS_INVALID_CAMERA_HANDLE;
    else
        status = cam->pEvent->Open(kind, hSignal, static_cast<uint32_t>(iMaxPayload), iReqCnt, phEvt);
    // *phEvt is read only on success, because after the earlier failures it may be null or never
    // written.
    if (status == U3V_CAM_API_STS_SUCCESS)
        UC_OutLogF(status, "EXIT:  %s, *phEvt=0x%llX", name, ull(*phEvt));
    else
        UC_OutLogF(status, "EXIT:  %s", name);
    return status;
}

}  // namespace

uint32_t UC_Evt_OpenUsingGenICam(uint64_t hCam, int32_t iMaxPayload, uint32_t iReqCnt, uint64_t* phEvt)
{
    UC_OutLogF(0, "ENTER: UC_Evt_OpenUsingGenICam, hCam=0x%llX, iMaxPayload=%d, iReqCnt=%d", ull(hCam), iMaxPayload,
               iReqCnt);
    // GenICam mode passes no signal here; signals and callbacks are attached later per event name
    // through UC_Evt_Register and UC_Evt_RegisterCB.
    return OpenEvent("UC_Evt_OpenUsingGenICam", hCam, EVENT_TYPE_GENICAM, nullptr, iMaxPayload, iReqCnt, phEvt);
}

uint32_t UC_Evt_Open(uint64_t hCam, _U3V_SIG_HANDLE* hSignal, int32_t iMaxPayloadSize, uint64_t* phEvt)
{
    UC_OutLogF(0, "ENTER: UC_Evt_Open, hCam=0x%llX, iMaxPayloadSize=%d", ull(hCam), iMaxPayloadSize);
    // Buffer mode takes the caller's signal and has no request count, so 0 is passed.
    return OpenEvent("UC_Evt_Open", hCam, EVENT_TYPE_BUFFER, hSignal, iMaxPayloadSize, 0, phEvt);
}

uint32_t UC_Evt_Close(uint64_t hEvt)
{
    UC_OutLogF(0, "ENTER: UC_Evt_Close, hEvt=0x%llX", ull(hEvt));
    uint32_t status;
    // Close is not tied to one mode: a handle of either kind is found here, without FindEvent's
    // mode check.
    _CAM_LIST* cam = CamList_SearchByEvtHandle(hEvt);
    // The busy checks come before Close is tried, so a close made from a callback is refused
    // rather than attempted.
    if (cam == nullptr)
        status = U3V_CAM_API_STS_INVALID_EVENT_HANDLE;
    else if (cam->pEvent->IsCallingBack() || GenApi::IsNodeMapLockHeld())
        // The close joins the thread that runs the callbacks, which may wait for the node
        // map's lock that this thread holds.
        status = U3V_CAM_API_STS_BUSY;
    else
        status = cam->pEvent->Close();
    UC_OutLog(status, "EXIT:  UC_Evt_Close");
    return status;
}

uint32_t UC_Evt_Register(uint64_t hEvt, const char* pEvtNotificationName, const char* pEvtName,
                         _U3V_SIG_HANDLE* hSignal)
{
    // Both names are formatted only when neither is null; otherwise only the handle is logged, and
    // Register decides what a null name means.
    if (pEvtNotificationName != nullptr && pEvtName != nullptr)
        UC_OutLogF(0, "ENTER: UC_Evt_Register, hEvt=0x%llX, pEvtNotificationName=%s, pEvtName=%s", ull(hEvt),
                   pEvtNotificationName, pEvtName);
    else
        UC_OutLogF(0, "ENTER: UC_Evt_Register, hEvt=0x%llX", ull(hEvt));
    // Only a handle opened by UC_Evt_OpenUsingGenICam passes; a buffer-mode handle is reported as
    // invalid.
    CU3vEvent* event = FindEvent(hEvt, EVENT_TYPE_GENICAM);
    uint32_t status = event == nullptr ? U3V_CAM_API_STS_INVALID_EVENT_HANDLE
                                       : event->Register(pEvtNotificationName, pEvtName, hSignal);
    UC_OutLog(status, "EXIT:  UC_Evt_Register");
    return status;
}

uint32_t UC_Evt_RegisterCB(uint64_t hEvt, const char* pEvtNotificationName, const char* pEvtName, void* pContext,
                           UC_CALLBACK_EVENT pCallback)
{
    if (pEvtNotificationName != nullptr && pEvtName != nullptr)
        UC_OutLogF(0, "ENTER: UC_Evt_RegisterCB, hEvt=0x%llX, pEvtNotificationName=%s, pEvtName=%s", ull(hEvt),
                   pEvtNotificationName, pEvtName);
    else
        UC_OutLogF(0, "ENTER: UC_Evt_RegisterCB, hEvt=0x%llX", ull(hEvt));
    CU3vEvent* event = FindEvent(hEvt, EVENT_TYPE_GENICAM);
    uint32_t status = event == nullptr ? U3V_CAM_API_STS_INVALID_EVENT_HANDLE
                                       : event->RegisterCB(pEvtNotificationName, pEvtName, pContext, pCallback);
    UC_OutLog(status, "EXIT:  UC_Evt_RegisterCB");
    return status;
}

uint32_t UC_Evt_Deregister(uint64_t hEvt, const char* pEvtName)
{
    if (pEvtName != nullptr)
        UC_OutLogF(0, "ENTER: UC_Evt_Deregister, hEvt=0x%llX, pEvtName=%s", ull(hEvt), pEvtName);
    else
        UC_OutLogF(0, "ENTER: UC_Evt_Deregister, hEvt=0x%llX", ull(hEvt));
    // A null pEvtName is still passed on; its meaning is left to Deregister.
    CU3vEvent* event = FindEvent(hEvt, EVENT_TYPE_GENICAM);
    uint32_t status = event == nullptr ? U3V_CAM_API_STS_INVALID_EVENT_HANDLE : event->Deregister(pEvtName);
    UC_OutLog(status, "EXIT:  UC_Evt_Deregister");
    return status;
}

uint32_t UC_Evt_RegisterBuffer(uint64_t hEvt, void* pBuf, int32_t iSize, uint64_t* phBuf)
{
    UC_OutLogF(0, "ENTER: UC_Evt_RegisterBuffer, hEvt=0x%llX, iSize=%d", ull(hEvt), iSize);
    CU3vEvent* event = FindEvent(hEvt, EVENT_TYPE_BUFFER);
    uint32_t status = U3V_CAM_API_STS_INVALID_EVENT_HANDLE;
    if (event != nullptr)
        // A negative size is below any maximum; the null checks still come first.
        status = event->RegisterBuffer(pBuf, static_cast<uint32_t>(std::max(iSize, 0)), phBuf);
    // *phBuf is read only on success, since phBuf may be null or left unwritten when the call
    // fails.
    if (status == U3V_CAM_API_STS_SUCCESS)
        UC_OutLogF(status, "EXIT:  UC_Evt_RegisterBuffer, *phBuf=0x%llX", ull(*phBuf));
    else
        UC_OutLog(status, "EXIT:  UC_Evt_RegisterBuffer");
    return status;
}

uint32_t UC_Evt_DeregisterBuffer(uint64_t hEvt, uint64_t hBuf)
{
    UC_OutLogF(0, "ENTER: UC_Evt_DeregisterBuffer, hEvt=0x%llX, hBuf=0x%llX", ull(hEvt), ull(hBuf));
    CU3vEvent* event = FindEvent(hEvt, EVENT_TYPE_BUFFER);
    uint32_t status = event == nullptr ? U3V_CAM_API_STS_INVALID_EVENT_HANDLE : event->DeregisterBuffer(hBuf);
    UC_OutLog(status, "EXIT:  UC_Evt_DeregisterBuffer");
    return status;
}

uint32_t UC_Evt_QueueBuffer(uint64_t hEvt, uint64_t hBuf)
{
    UC_OutLogF(0, "ENTER: UC_Evt_QueueBuffer, hEvt=0x%llX, hBuf=0x%llX", ull(hEvt), ull(hBuf));
    // Queue, get and flush accept only handles opened by UC_Evt_Open.
    CU3vEvent* event = FindEvent(hEvt, EVENT_TYPE_BUFFER);
    uint32_t status = event == nullptr ? U3V_CAM_API_STS_INVALID_EVENT_HANDLE : event->QueueBuffer(hBuf);
    UC_OutLog(status, "EXIT:  UC_Evt_QueueBuffer");
    return status;
}

// Both output pointers go to GetBuffer unchecked here; the event object decides what a null
// pointer means.
uint32_t UC_Evt_GetBuffer(uint64_t hEvt, uint64_t* phBuf, _U3V_EVT_REQ** ppRequest)
{
    UC_OutLogF(0, "ENTER: UC_Evt_GetBuffer, hEvt=0x%llX", ull(hEvt));
    CU3vEvent* event = FindEvent(hEvt, EVENT_TYPE_BUFFER);
    uint32_t status = event == nullptr ? U3V_CAM_API_STS_INVALID_EVENT_HANDLE : event->GetBuffer(phBuf, ppRequest);
    UC_OutLog(status, "EXIT:  UC_Evt_GetBuffer");
    return status;
}

uint32_t UC_Evt_FlushQueue(uint64_t hEvt)
{
    UC_OutLogF(0, "ENTER: UC_Evt_FlushQueue, hEvt=0x%llX", ull(hEvt));
    CU3vEvent* event = FindEvent(hEvt, EVENT_TYPE_BUFFER);
    uint32_t status = event == nullptr ? U3V_CAM_API_STS_INVALID_EVENT_HANDLE : event->FlushQueue();
    UC_OutLog(status, "EXIT:  UC_Evt_FlushQueue");
    return status;
}
