// Camera events: GenICam mode (the camera library's own buffers, events by name to a signal)
// and the request model (the caller's buffers, completed events with their packet fields).
#include <cstdio>

#include "CamApiFrame.h"
#include "U3vApi.h"

namespace Orvu {

namespace {

using ull = unsigned long long;

constexpr uint32_t kDefaultEventBufferCount = 8;
// Node names are "Event" and the event name, cut to fit.
constexpr size_t kEventNodeNameSize = 128;
// The maximum event size is the most event data a request receives: 0 (a camera that says so)
// would receive none. Refused with a note.
bool EventSizeFits(ApiCall& call, const char* function, uint32_t size)
{
    if (size != 0)
        return true;
    _Uni_WriteLog2F(orvu::LOG_LEVEL_ERROR, "  %s: maximum event size 0 holds no event data.\n", function);
    return call.Fail(CAM_API_STS_INVALID_PARAMETER);
}

}  // namespace

CAM_API_STATUS Evt_OpenSimple(CAM_HANDLE hCam, CAM_EVENT_HANDLE* phEvt, uint32_t uiApiBufferCount)
{
    ApiCall call("Evt_OpenSimple");
    call.Enter(", hCam=0x%llX, uiApiBufferCount=%d", ull(hCam), uiApiBufferCount);
    return call.Run([&] {
        // The transfer size is the camera's on every open; its status is already the API's.
        uint32_t size = 0;
        if (!call.Initialised() || !call.Fail(GetCamEventTransferSize(hCam, &size)))
            return;
        if (uiApiBufferCount == 0)
            uiApiBufferCount = kDefaultEventBufferCount;
        if (!call.Camera(hCam) || !EventSizeFits(call, "Evt_OpenSimple", size) ||
            call.Lower(_Uc_Evt_OpenUsingGenICam(hCam, static_cast<int32_t>(size), uiApiBufferCount, phEvt)) !=
                CAM_API_STS_SUCCESS)
            return;
        PushBackEvtList({CAM_TYPE_U3V, hCam, *phEvt});
        call.Outputs(", *phEvt=0x%llX", ull(*phEvt));
    });
}

CAM_API_STATUS Evt_Open(CAM_HANDLE hCam, CAM_EVENT_HANDLE* phEvt, uint32_t* puiMaxPayloadSize,
                        CAM_SIGNAL_HANDLE hSignal)
{
    ApiCall call("Evt_Open");
    if (puiMaxPayloadSize != nullptr)
        call.Enter(", hCam=0x%llX, *puiMaxPayloadSize=%d", ull(hCam), *puiMaxPayloadSize);
    else
        call.Enter(", hCam=0x%llX, *puiMaxPayloadSize=NULL", ull(hCam));
    return call.Run([&] {
        if (!call.Initialised() || !call.Pointer(puiMaxPayloadSize))
            return;
        // 0 asks for the camera's own transfer size, written into the caller's variable.
        if (*puiMaxPayloadSize == 0 && !call.Fail(GetCamEventTransferSize(hCam, puiMaxPayloadSize)))
            return;
        if (!call.Camera(hCam) || !EventSizeFits(call, "Evt_Open", *puiMaxPayloadSize))
            return;
        SignalHold hold;
        if (!call.Signal(hSignal, hold))
            return;
        // The camera library also answers a channel that it left open after failing to switch
        // the events on; that channel keeps the signal until the camera closes.
        uint64_t opened = 0;
        call.Lower(_Uc_Evt_Open(hCam, LowerSignal(hSignal), static_cast<int32_t>(*puiMaxPayloadSize),
                                phEvt != nullptr ? &opened : nullptr));
        if (opened != 0)
            *phEvt = opened;
        if (!call.Ok()) {
            if (opened != 0)
                KeepSignalHold(hCam, 0, nullptr, hold);
            return;
        }
        PushBackEvtList({CAM_TYPE_U3V, hCam, *phEvt});
        KeepSignalHold(hCam, *phEvt, nullptr, hold);
        call.Outputs(", *phEvt=0x%llX, *puiMaxPayloadSize=%d", ull(*phEvt), *puiMaxPayloadSize);
    });
}

CAM_API_STATUS Evt_Activate(CAM_EVENT_HANDLE hEvt, const char* pszEventName, CAM_SIGNAL_HANDLE hSignal)
{
    ApiCall call("Evt_Activate");
    call.Enter(", hEvt=0x%llX", ull(hEvt));
    return call.Run([&] {
        CAM_HANDLE hCam = 0;
        SignalHold hold;
        if (!call.Initialised() || !call.Event(hEvt, &hCam) || !call.Pointer(pszEventName) ||
            !call.Signal(hSignal, hold))
            return;
        char nodeName[kEventNodeNameSize];
        snprintf(nodeName, sizeof nodeName, "Event%s", pszEventName);
        // The camera library sets the signal from its event thread until the event is
        // deactivated or its channel closed.
        if (call.Lower(_Uc_Evt_Register(hEvt, pszEventName, nodeName, LowerSignal(hSignal))) == CAM_API_STS_SUCCESS)
            KeepSignalHold(hCam, hEvt, pszEventName, hold);
    });
}

CAM_API_STATUS Evt_Deactivate(CAM_EVENT_HANDLE hEvt, const char* pszEventName)
{
    ApiCall call("Evt_Deactivate");
    call.Enter(", hEvt=0x%llX", ull(hEvt));
    return call.Run([&] {
        if (call.Initialised() && call.Event(hEvt) &&
            call.Lower(_Uc_Evt_Deregister(hEvt, pszEventName)) == CAM_API_STS_SUCCESS)
            EraseEvtActivation(hEvt, pszEventName);
    });
}

CAM_API_STATUS Evt_CreateRequest(CAM_EVENT_HANDLE hEvt, void* pvBuffer, uint32_t uiSize,
                                 CAM_EVENT_REQUEST_HANDLE* phRequest)
{
    ApiCall call("Evt_CreateRequest");
    call.Enter(", hEvt=0x%llX", ull(hEvt));
    return call.Run([&] {
        if (call.Initialised() && call.Event(hEvt))
            call.Lower(_Uc_Evt_RegisterBuffer(hEvt, pvBuffer, static_cast<int32_t>(uiSize), phRequest));
    });
}

CAM_API_STATUS Evt_ReleaseRequest(CAM_EVENT_HANDLE hEvt, CAM_EVENT_REQUEST_HANDLE hRequest)
{
    ApiCall call("Evt_ReleaseRequest");
    call.Enter(", hEvt=0x%llX", ull(hEvt));
    return call.Run([&] {
        if (call.Initialised() && call.Event(hEvt))
            call.Lower(_Uc_Evt_DeregisterBuffer(hEvt, hRequest));
    });
}

CAM_API_STATUS Evt_EnqueueRequest(CAM_EVENT_HANDLE hEvt, CAM_EVENT_REQUEST_HANDLE hRequest)
{
    ApiCall call("Evt_EnqueueRequest");
    call.Enter(", hEvt=0x%llX", ull(hEvt));
    return call.Run([&] {
        if (call.Initialised() && call.Event(hEvt))
            call.Lower(_Uc_Evt_QueueBuffer(hEvt, hRequest));
    });
}

CAM_API_STATUS Evt_DequeueRequest(CAM_EVENT_HANDLE hEvt, CAM_EVENT_REQUEST_HANDLE* phRequest,
                                  CAM_EVENT_INFO* pInfo)
{
    ApiCall call("Evt_DequeueRequest");
    call.Enter(", hEvt=0x%llX", ull(hEvt));
    return call.Run([&] {
        if (!call.Initialised() || !call.Pointer(pInfo) || !call.Event(hEvt))
            return;
        _U3V_EVT_REQ* request = nullptr;
        if (call.Lower(_Uc_Evt_GetBuffer(hEvt, phRequest, &request)) != CAM_API_STS_SUCCESS)
            return;
        pInfo->usRequestId = request->req_id;
        pInfo->usEventId = request->event_id;
        pInfo->ullTimestamp = request->timestamp;
        pInfo->pvEventData = request->pData;
    });
}

CAM_API_STATUS Evt_FlushWaitQueue(CAM_EVENT_HANDLE hEvt)
{
    ApiCall call("Evt_FlushWaitQueue");
    call.Enter(", hEvt=0x%llX", ull(hEvt));
    return call.Run([&] {
        if (call.Initialised() && call.Event(hEvt))
            call.Lower(_Uc_Evt_FlushQueue(hEvt));
    });
}

CAM_API_STATUS Evt_Close(CAM_EVENT_HANDLE hEvt)
{
    ApiCall call("Evt_Close");
    call.Enter(", hEvt=0x%llX", ull(hEvt));
    return call.Run([&] {
        // A failed close keeps the record, so the call can be repeated.
        if (call.Initialised() && call.Event(hEvt) && call.Lower(_Uc_Evt_Close(hEvt)) == CAM_API_STS_SUCCESS)
            EraseEvtList(hEvt);
    });
}

}  // namespace Orvu
