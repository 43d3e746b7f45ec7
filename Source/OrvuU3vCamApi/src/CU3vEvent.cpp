#include "CU3vEvent.h"

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "CCsAutoLock.h"
#include "CEventCallback.h"
#include "CU3vXml.h"
#include "CamList.h"
#include "EngineThread.h"
#include "EvtBufList.h"
#include "EvtReqList.h"
#include "OrvuU3vApiDll.h"
#include "UcLog.h"

namespace {

// Event interface register (offset inside the EIRM).
constexpr uint64_t kEiControl = 0x00;
// Bytes of the event packet head carried in front of the data: reserved, event id and
// timestamp (request offsets 16 to 27).
constexpr uint32_t kEventHeadBytes = 12;

}  // namespace

CU3vEvent::CU3vEvent()
    : m_hCam(0), m_hEvt(0), m_eKind(EVENT_TYPE_GENICAM), m_uiMaxPayload(0), m_bSignal(false), m_hSignal(nullptr),
      m_rcvThread(), m_bRcvThreadStop(false), m_bRcvThreadRunning(false), m_uiRequestCount(3), m_pDataBlock(nullptr)
{
}

CU3vEvent::~CU3vEvent()
{
    Terminate();
}

_CAM_LIST* CU3vEvent::Camera() const
{
    return CamList_SearchByCamHandle(m_hCam);
}

namespace {

// The event channel whose receive thread this is; set by the thread itself.
thread_local const CU3vEvent* t_pOwnEvent = nullptr;

}  // namespace

bool CU3vEvent::IsCallingBack() const
{
    return t_pOwnEvent == this;
}

uint32_t CU3vEvent::Initialize(uint64_t hCam)
{
    m_hCam = hCam;
    m_hEvt.store(0);
    m_eKind = EVENT_TYPE_GENICAM;
    m_uiMaxPayload = 0;
    m_uiRequestCount = 3;
    if (!m_bSignal && UC_SysCreateSignal(&m_hSignal) == U3V_CAM_API_STS_SUCCESS)
        m_bSignal = true;
    return U3V_CAM_API_STS_SUCCESS;
}

void CU3vEvent::Terminate()
{
    // The receive thread waits on the signal closed below.
    DeleteEvtRcvThread();
    if (m_bSignal) {
        UC_SysCloseSignal(m_hSignal);
        m_hSignal = nullptr;
        m_bSignal = false;
    }
    FreeRequests();
}

void CU3vEvent::FreeRequests()
{
    Orvu::CCsAutoLock lock(m_eventLock, true);
    m_pRequests.reset();
    free(m_pDataBlock);
    m_pDataBlock = nullptr;
}

uint32_t CU3vEvent::Open(EVENT_TYPE kind, _U3V_SIG_HANDLE* hSignal, uint32_t maxPayload, uint32_t requestCount,
                         uint64_t* phEvt)
{
    _U3V_SIG_HANDLE* transportSignal = hSignal;
    if (kind == EVENT_TYPE_GENICAM) {
        if (requestCount < 3 || requestCount > 30)
            return U3V_CAM_API_STS_INVALID_PARAMETER;
        transportSignal = m_hSignal;
    } else if (transportSignal == nullptr) {
        transportSignal = m_hSignal;
    }
    U3V_HANDLE hEvt = 0;
    uint32_t transport = _U3vEvtOpen(m_hCam, transportSignal, maxPayload, &hEvt);
    if (transport != U3V_API_STS_SUCCESS)
        return ConvU3vApiStatus(transport);
    m_uiMaxPayload = maxPayload;
    m_eKind = kind;
    m_hEvt.store(hEvt, std::memory_order_release);
    uint32_t status = EventEnable(true);
    if (status != U3V_CAM_API_STS_SUCCESS) {
        // The channel stays open so that a close (of the channel or the camera) cleans up.
        *phEvt = hEvt;
        return status;
    }
    if (kind == EVENT_TYPE_GENICAM) {
        m_uiRequestCount = requestCount;
        status = SetEvtReqQueue();
        if (status == U3V_CAM_API_STS_SUCCESS)
            status = CreateEvtRcvThread();
        if (status != U3V_CAM_API_STS_SUCCESS) {
            Close();
            *phEvt = 0;
            return status;
        }
    }
    *phEvt = hEvt;
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t CU3vEvent::EventEnable(bool enable)
{
    _CAM_LIST* cam = Camera();
    if (cam == nullptr)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    uint32_t value = enable ? 1 : 0;
    uint32_t words = 1;
    return UC_Cam_WriteReg(m_hCam, cam->ullEirmAddress + kEiControl, &value, &words);
}

uint32_t CU3vEvent::SetEvtReqQueue()
{
    Orvu::CCsAutoLock lock(m_eventLock, true);
    m_pRequests.reset();
    free(m_pDataBlock);
    m_pDataBlock = nullptr;
    m_pRequests.reset(new (std::nothrow) _U3V_EVT_REQ[m_uiRequestCount]());
    m_pDataBlock = static_cast<uint8_t*>(calloc(m_uiRequestCount, m_uiMaxPayload));
    if (!m_pRequests || m_pDataBlock == nullptr)
        return U3V_CAM_API_STS_NO_MEMORY;
    for (uint32_t i = 0; i < m_uiRequestCount; ++i) {
        m_pRequests[i].Status = 0;
        m_pRequests[i].pData = m_pDataBlock + uint64_t(i) * m_uiMaxPayload;
        uint32_t transport = _U3vEvtPutRequest(GetEventHandle(), &m_pRequests[i]);
        if (transport != U3V_API_STS_SUCCESS)
            return ConvU3vApiStatus(transport);
    }
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t CU3vEvent::CreateEvtRcvThread()
{
    m_bRcvThreadStop = false;
    if (!StartEngineThread(&m_rcvThread, RcvEventThread, this, 27, true))
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    m_bRcvThreadRunning = true;
    return U3V_CAM_API_STS_SUCCESS;
}

void CU3vEvent::DeleteEvtRcvThread()
{
    StopEngineThread(m_rcvThread, m_bRcvThreadRunning, m_bRcvThreadStop, m_hSignal);
}

void* CU3vEvent::RcvEventThread(void* pEvent)
{
    auto* self = static_cast<CU3vEvent*>(pEvent);
    t_pOwnEvent = self;
    while (!__atomic_load_n(&self->m_bRcvThreadStop, __ATOMIC_ACQUIRE)) {
        UC_SysWaitForSignal(self->m_hSignal, 0xFFFFFFFF);
        if (__atomic_load_n(&self->m_bRcvThreadStop, __ATOMIC_ACQUIRE))
            break;
        self->RcvEvtCompleteProcess();
    }
    return nullptr;
}

void CU3vEvent::RcvEvtCompleteProcess()
{
    _CAM_LIST* cam = Camera();
    if (cam == nullptr || cam->pXml == nullptr)
        return;
    std::unique_ptr<_U3V_EVT_REQ*[]> taken(new (std::nothrow) _U3V_EVT_REQ*[m_uiRequestCount]);
    std::unique_ptr<uint32_t[]> statuses(new (std::nothrow) uint32_t[m_uiRequestCount]);
    if (!taken || !statuses)
        return;
    uint32_t count = 0;
    {
        Orvu::CCsAutoLock lock(m_eventLock, true);
        for (; count < m_uiRequestCount; ++count) {
            _U3V_EVT_REQ* request = nullptr;
            statuses[count] = _U3vEvtGetRequest(GetEventHandle(), &request);
            if (request == nullptr)
                break;
            taken[count] = request;
        }
    }
    // Delivered without the event lock: the callbacks run inside the node map's lock, and a
    // callback of another thread that holds it may call into this channel. The requests
    // taken belong to this thread until they are queued again.
    const size_t messageRoom = size_t(m_uiMaxPayload) + kEventHeadBytes;
    for (uint32_t i = 0; i < count; ++i) {
        _U3V_EVT_REQ* request = taken[i];
        if (statuses[i] != U3V_API_STS_SUCCESS || request->Status != 0 || request->flags != 0)
            continue;
        auto* message = static_cast<uint8_t*>(malloc(messageRoom));
        if (message == nullptr)
            continue;
        memcpy(message, reinterpret_cast<const uint8_t*>(request) + 16, kEventHeadBytes);
        if (request->pData != nullptr)
            memcpy(message + kEventHeadBytes, request->pData, m_uiMaxPayload);
        else
            memset(message + kEventHeadBytes, 0, m_uiMaxPayload);
        auto size = static_cast<uint32_t>(request->length < messageRoom ? request->length : messageRoom);
        cam->pXml->EventDeliverMessage(message, size, request->event_id);
        free(message);
    }
    Orvu::CCsAutoLock lock(m_eventLock, true);
    for (uint32_t i = 0; i < count; ++i) {
        taken[i]->Status = 0;
        if (_U3vEvtPutRequest(GetEventHandle(), taken[i]) != U3V_API_STS_SUCCESS)
            break;
    }
}

uint32_t CU3vEvent::SetNodeEnum(const char* node, const char* entry)
{
    uint64_t hNode = 0;
    uint32_t status = UC_Nd_GetNode(m_hCam, node, &hNode);
    if (status != U3V_CAM_API_STS_SUCCESS)
        return status;
    return UC_Nd_SetEnumStrValue(hNode, entry, true);
}

uint32_t CU3vEvent::SetNodeBool(const char* node, bool value)
{
    uint64_t hNode = 0;
    uint32_t status = UC_Nd_GetNode(m_hCam, node, &hNode);
    if (status != U3V_CAM_API_STS_SUCCESS)
        return status;
    return UC_Nd_SetBoolValue(hNode, value, true);
}

uint32_t CU3vEvent::EventNotification(const char* notificationName, bool on)
{
    if (SetNodeEnum("EventSelector", notificationName) == U3V_CAM_API_STS_SUCCESS &&
        (SetNodeEnum("EventNotification", on ? "On" : "Off") == U3V_CAM_API_STS_SUCCESS ||
         SetNodeBool("EventNotification", on) == U3V_CAM_API_STS_SUCCESS))
        return U3V_CAM_API_STS_SUCCESS;

    char name[kEvtNameLength + 32];
    int n = snprintf(name, sizeof(name), "EventNotificationOf%s", notificationName);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(name))
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    uint64_t hNode = 0;
    uint32_t status = UC_Nd_GetNode(m_hCam, name, &hNode);
    if (status == U3V_CAM_API_STS_NOT_IMPLEMENTED)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    if (status == U3V_CAM_API_STS_INVALID_PARAMETER || status == U3V_CAM_API_STS_XML_LOAD_ERR ||
        status == U3V_CAM_API_STS_GENICAM_ERR)
        return status;
    if (status != U3V_CAM_API_STS_SUCCESS)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    status = UC_Nd_SetBoolValue(hNode, on, true);
    if (status == U3V_CAM_API_STS_SUCCESS || status == U3V_CAM_API_STS_GENICAM_ERR)
        return status;
    return U3V_CAM_API_STS_UNSUCCESSFUL;
}

uint32_t CU3vEvent::AddRegistration(const char* notificationName, const char* eventName, _U3V_SIG_HANDLE* hSignal,
                                    void* pContext, UC_CALLBACK_EVENT pCallback)
{
    _CAM_LIST* cam = Camera();
    if (cam == nullptr || cam->pXml == nullptr)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    if (notificationName == nullptr || eventName == nullptr || strlen(notificationName) >= kEvtNameLength ||
        strlen(eventName) >= kEvtNameLength)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    // The node map's lock first, as everywhere: a callback that holds it may register or
    // deregister too, also on this channel's receive thread while it delivers an event (the
    // delivery holds no lock of the channel then). Held across the whole change, it also
    // keeps delivery (which fires the callbacks inside it) from meeting a half-made
    // registration. One made inside a callback is first called for the next event.
    CU3vXml::MapHold map(cam->pXml);
    Orvu::CCsAutoLock lock(m_eventLock, true);
    // One registration per notification: the camera switches a notification on and off as
    // a whole, so a second one would go silent when the first is removed.
    if (EvtReqList_SearchByEvtName(cam, notificationName) != nullptr)
        return U3V_CAM_API_STS_ALREADY_ACTIVATED;
    uint32_t status = EventNotification(notificationName, true);
    if (status != U3V_CAM_API_STS_SUCCESS)
        return status;
    _EVT_REQ_LIST* req = EvtReqList_Add(cam);
    if (req == nullptr) {
        EventNotification(notificationName, false);
        return U3V_CAM_API_STS_NO_MEMORY;
    }
    strcpy(req->szNotificationName, notificationName);
    strcpy(req->szEvtName, eventName);
    if (pCallback != nullptr)
        req->pCallback->SetReceiveCompleteEventCallBack(m_hCam, GetEventHandle(), pContext, pCallback);
    else
        req->pCallback->SetReceiveCompleteEventHandle(hSignal);
    status = cam->pXml->RegisterCallback(eventName, *req->pCallback, &CEventCallback::OnEvent, &req->iCallbackHandle);
    if (status != U3V_CAM_API_STS_SUCCESS) {
        EventNotification(notificationName, false);
        EvtReqList_Delete(cam, req->hEvtReq);
        return status;
    }
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t CU3vEvent::Register(const char* notificationName, const char* eventName, _U3V_SIG_HANDLE* hSignal)
{
    return AddRegistration(notificationName, eventName, hSignal, nullptr, nullptr);
}

uint32_t CU3vEvent::RegisterCB(const char* notificationName, const char* eventName, void* pContext,
                               UC_CALLBACK_EVENT pCallback)
{
    return AddRegistration(notificationName, eventName, nullptr, pContext, pCallback);
}

uint32_t CU3vEvent::Deregister(const char* notificationName)
{
    _CAM_LIST* cam = Camera();
    if (cam == nullptr || cam->pXml == nullptr)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    if (notificationName == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    // Stopped first, without the node map's lock, which the receive thread takes again for
    // every event: no call begins from here on.
    {
        Orvu::CCsAutoLock lock(m_eventLock, true);
        if (_EVT_REQ_LIST* req = EvtReqList_SearchByEvtName(cam, notificationName))
            req->pCallback->SetReceiveCompleteEventHandle(nullptr);
    }
    // Event callbacks run only inside the node map's lock, which this takes next: a call that
    // runs on another thread has ended once it is held, and no other begins. On the receive
    // thread (a callback taking itself or another one off) the running call ends normally:
    // it uses nothing of its registration after the caller's function.
    CU3vXml::MapHold map(cam->pXml);
    Orvu::CCsAutoLock lock(m_eventLock, true);
    _EVT_REQ_LIST* req = EvtReqList_SearchByEvtName(cam, notificationName);
    if (req == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    RemoveRegistration(cam, req);
    return U3V_CAM_API_STS_SUCCESS;
}

void CU3vEvent::RemoveRegistration(_CAM_LIST* cam, _EVT_REQ_LIST* req)
{
    EventNotification(req->szNotificationName, false);
    if (cam->pXml != nullptr)
        cam->pXml->DeregisterCallback(req->iCallbackHandle);
    req->pCallback->SetReceiveCompleteEventHandle(nullptr);
    EvtReqList_Delete(cam, req->hEvtReq);
}

void CU3vEvent::TakeCallbacksOff()
{
    _CAM_LIST* cam = Camera();
    if (cam == nullptr)
        return;
    Orvu::CCsAutoLock lock(m_eventLock, true);
    for (_EVT_REQ_LIST* req = EvtReqList_GetFirst(cam); req != nullptr; req = req->pNext)
        req->pCallback->SetReceiveCompleteEventHandle(nullptr);
}

uint32_t CU3vEvent::Close()
{
    // The receive thread may deliver a whole pass of events after the stop request: taken
    // off first, the registrations call nothing then, and the stop waits for a call that runs.
    TakeCallbacksOff();
    EventEnable(false);
    if (m_eKind == EVENT_TYPE_GENICAM)
        DeleteEvtRcvThread();
    U3V_HANDLE hEvt = GetEventHandle();
    _U3vEvtFlushRequest(hEvt);
    // Bounded: each request the channel holds comes back once after the flush.
    _CAM_LIST* cam = Camera();
    int32_t limit = (m_eKind == EVENT_TYPE_GENICAM ? int32_t(m_uiRequestCount) : EvtBufList_GetCount(cam)) + 1;
    for (int32_t i = 0; i < limit; ++i) {
        sched_yield();
        _U3V_EVT_REQ* request = nullptr;
        _U3vEvtGetRequest(hEvt, &request);
        if (request == nullptr)
            break;
    }
    _U3vDevResetPipe(m_hCam, 2);
    _U3vEvtClose(hEvt);
    if (cam != nullptr) {
        if (m_eKind == EVENT_TYPE_GENICAM) {
            while (_EVT_REQ_LIST* req = EvtReqList_GetFirst(cam))
                RemoveRegistration(cam, req);
        }
        EvtBufList_AllDelete(cam);
    }
    FreeRequests();
    m_hEvt.store(0, std::memory_order_release);
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t CU3vEvent::RegisterBuffer(void* pBuffer, uint32_t size, uint64_t* phBuf)
{
    _CAM_LIST* cam = Camera();
    if (cam == nullptr)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    if (pBuffer == nullptr || phBuf == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    if (size < m_uiMaxPayload)
        return U3V_CAM_API_STS_BUFFER_TOO_SMALL;
    _EVT_BUF_LIST* buf = EvtBufList_Add(cam);
    if (buf == nullptr)
        return U3V_CAM_API_STS_NO_MEMORY;
    buf->req.pData = pBuffer;
    *phBuf = buf->hBuf;
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t CU3vEvent::DeregisterBuffer(uint64_t hBuf)
{
    _CAM_LIST* cam = Camera();
    if (cam == nullptr)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    _EVT_BUF_LIST* buf = EvtBufList_SearchByBufHandle(cam, hBuf);
    if (buf == nullptr)
        return U3V_CAM_API_STS_INVALID_REQUEST_HANDLE;
    if (buf->uiQueued != 0)
        return U3V_CAM_API_STS_BUSY;
    EvtBufList_Delete(cam, hBuf);
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t CU3vEvent::QueueBuffer(uint64_t hBuf)
{
    _CAM_LIST* cam = Camera();
    if (cam == nullptr)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    _EVT_BUF_LIST* buf = EvtBufList_SearchByBufHandle(cam, hBuf);
    if (buf == nullptr)
        return U3V_CAM_API_STS_INVALID_REQUEST_HANDLE;
    const uint32_t transport = _U3vEvtPutRequest(GetEventHandle(), &buf->req);
    if (transport == U3V_API_STS_SUCCESS)
        ++buf->uiQueued;
    return ConvU3vApiStatus(transport);
}

uint32_t CU3vEvent::GetBuffer(uint64_t* phBuf, _U3V_EVT_REQ** ppRequest)
{
    if (phBuf == nullptr || ppRequest == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    _CAM_LIST* cam = Camera();
    if (cam == nullptr)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    _U3V_EVT_REQ* request = nullptr;
    uint32_t transport = _U3vEvtGetRequest(GetEventHandle(), &request);
    if (request == nullptr) {
        if (transport == U3V_API_STS_EMPTY_COMPLETE_QUEUE)
            return U3V_CAM_API_STS_EMPTY_COMPLETE_QUEUE;
        if (transport == U3V_API_STS_SUCCESS)
            return U3V_CAM_API_STS_UNSUCCESSFUL;
        return ConvU3vApiStatus(transport);
    }
    _EVT_BUF_LIST* buf = EvtBufList_SearchByBufHandle(cam, reinterpret_cast<uint64_t>(request));
    if (buf == nullptr)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    *phBuf = buf->hBuf;
    if (buf->uiQueued != 0)
        --buf->uiQueued;
    if (transport != U3V_API_STS_SUCCESS)
        return ConvU3vApiStatus(transport);
    if (request->Status != 0)
        return ConvU3vReqStatus(request->Status);
    *ppRequest = request;
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t CU3vEvent::FlushQueue()
{
    return ConvU3vApiStatus(_U3vEvtFlushRequest(GetEventHandle()));
}
