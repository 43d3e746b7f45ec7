// The event channel of one camera: GenICam mode (the library owns the requests and a
// receive thread hands event packets to the node map) or caller-buffer mode.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "CMyCriticalSection.h"
#include "OrvuU3vCamApi.h"
#include "U3vTransport.h"

struct _CAM_LIST;
struct _EVT_REQ_LIST;

enum EVENT_TYPE : uint32_t { EVENT_TYPE_GENICAM = 0, EVENT_TYPE_BUFFER = 1 };

class CU3vEvent {
public:
    CU3vEvent();
    virtual ~CU3vEvent();
    CU3vEvent(const CU3vEvent&) = delete;
    CU3vEvent& operator=(const CU3vEvent&) = delete;

    uint32_t Initialize(uint64_t hCam);
    void Terminate();

    uint32_t Open(EVENT_TYPE kind, _U3V_SIG_HANDLE* hSignal, uint32_t maxPayload, uint32_t requestCount,
                  uint64_t* phEvt);
    uint32_t Close();
    uint32_t EventEnable(bool enable);
    uint32_t EventNotification(const char* notificationName, bool on);
    uint32_t Register(const char* notificationName, const char* eventName, _U3V_SIG_HANDLE* hSignal);
    uint32_t RegisterCB(const char* notificationName, const char* eventName, void* pContext,
                        UC_CALLBACK_EVENT pCallback);
    uint32_t Deregister(const char* notificationName);
    // Stops every registration's signal or function without waiting: a close calls it first,
    // so that no event callback begins while it stops the receive thread.
    void TakeCallbacksOff();
    uint32_t RegisterBuffer(void* pBuffer, uint32_t size, uint64_t* phBuf);
    uint32_t DeregisterBuffer(uint64_t hBuf);
    uint32_t QueueBuffer(uint64_t hBuf);
    uint32_t GetBuffer(uint64_t* phBuf, _U3V_EVT_REQ** ppRequest);
    uint32_t FlushQueue();
    uint32_t SetEvtReqQueue();
    uint32_t CreateEvtRcvThread();
    void DeleteEvtRcvThread();
    void RcvEvtCompleteProcess();

    uint64_t GetEventHandle() const { return m_hEvt.load(std::memory_order_acquire); }
    EVENT_TYPE GetKind() const { return m_eKind; }
    uint32_t GetMaxPayloadSize() const { return m_uiMaxPayload; }
    // True on this channel's own receive thread (inside an event callback).
    bool IsCallingBack() const;

    static void* RcvEventThread(void* pEvent);

private:
    _CAM_LIST* Camera() const;
    uint32_t AddRegistration(const char* notificationName, const char* eventName, _U3V_SIG_HANDLE* hSignal,
                             void* pContext, UC_CALLBACK_EVENT pCallback);
    uint32_t SetNodeEnum(const char* node, const char* entry);
    uint32_t SetNodeBool(const char* node, bool value);
    void FreeRequests();
    // Switches the notification off, removes the node callback and the record.
    void RemoveRegistration(_CAM_LIST* cam, _EVT_REQ_LIST* req);

    uint64_t m_hCam;
    std::atomic<uint64_t> m_hEvt;
    EVENT_TYPE m_eKind;
    uint32_t m_uiMaxPayload;
    bool m_bSignal;
    _U3V_SIG_HANDLE* m_hSignal;
    pthread_t m_rcvThread;
    bool m_bRcvThreadStop;
    bool m_bRcvThreadRunning;
    Orvu::CMyCriticalSection m_eventLock;
    std::unique_ptr<_U3V_EVT_REQ[]> m_pRequests;
    uint32_t m_uiRequestCount;
    uint8_t* m_pDataBlock;
};
