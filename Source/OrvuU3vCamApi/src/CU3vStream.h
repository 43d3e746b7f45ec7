// The stream channel of one camera: the request model, in which the application queues
// its own buffers, and the simple mode, in which the library keeps a buffer pool, a ring
// of application-visible image slots and a receive and a notification thread.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "CMyCriticalSection.h"
#include "OrvuU3vCamApi.h"
#include "U3vTransport.h"

struct _CAM_LIST;

enum STREAM_TYPE : uint32_t { STREAM_TYPE_SIMPLE = 0, STREAM_TYPE_REQUEST = 1 };

class CU3vStream {
public:
    CU3vStream();
    virtual ~CU3vStream();
    CU3vStream(const CU3vStream&) = delete;
    CU3vStream& operator=(const CU3vStream&) = delete;

    uint32_t Initialize(uint64_t hCam);
    void Terminate();

    uint32_t Open(STREAM_TYPE kind, _U3V_SIG_HANDLE* hSignal, uint32_t maxPayload, uint32_t maxPacket,
                  uint32_t ringCount, int32_t extraPoolCount);
    uint32_t Close();
    uint32_t SetStreamInterface(uint32_t payload, uint32_t packet);
    uint32_t StreamEnable(bool enable);
    uint32_t StartAcquisition(UC_ACQ_MODE_TYPE mode);
    uint32_t StopAcquisition();
    uint32_t AbortAcquisition();

    uint32_t RegisterBuffer(void* pBuffer, uint32_t size, uint64_t* phBuf);
    uint32_t DeregisterBuffer(uint64_t hBuf);
    uint32_t QueueBuffer(uint64_t hBuf);
    uint32_t GetStrmBuffer(uint64_t* phBuf, void** ppPayload, uint32_t* puiSize, void** ppLeader, void** ppTrailer);
    uint32_t FlushQueue();
    uint32_t GetBufferInformation(uint64_t hBuf, _UC_BUF_INFO* pInfo);
    uint32_t GetLostCount(uint64_t* pCount);

    // Simple mode
    uint32_t SetReqQueue(uint32_t ringCount);
    uint32_t CreateRcvThread();
    uint32_t CreateNotificationThread();
    void DeleteRcvThread();
    void DeleteNotificationThread();
    void RcvCompleteProcess();
    void NotificationCompleteProcess();
    void NotificationErrorProcess();
    void NotificationLostProcess();
    uint32_t SetCallbackImageAcquired(void* pContext, UC_CALLBACK_IMAGE_ACQUIRED pCallback);
    uint32_t SetCallbackImageError(void* pContext, UC_CALLBACK_IMAGE_ERROR pCallback);
    uint32_t SetCallbackBusyBuffer(void* pContext, UC_CALLBACK_LOST_IMAGE pCallback);
    // Removes the three callbacks without waiting: a close calls it first, so that no call
    // begins while it stops the threads, and it waits only for a call that runs.
    void TakeCallbacksOff();
    uint32_t LockApiImageBufferPointer(uint32_t index, _UC_IMAGE_INFO* pInfo);
    uint32_t UnlockApiImageBufferPointer(uint32_t index);
    uint32_t GetCurrentApiImageBufferIndex(uint32_t* puiIndex);
    uint32_t GetImage(void* pBuffer, uint32_t* puiSize, _UC_IMAGE_INFO* pInfo);

    uint64_t GetStreamHandle() const { return m_hStrm.load(std::memory_order_acquire); }
    STREAM_TYPE GetKind() const { return m_eKind; }
    uint32_t GetMaxPayloadSize() const { return m_stBufInfo.MaxPayloadSize; }
    uint32_t GetRingCount() const { return m_uiRingCount; }
    uint32_t GetPoolCount() const { return m_uiRingCount + m_uiExtraPoolCount; }
    // True on this stream's own receive or notification thread (inside a callback).
    bool IsCallingBack() const;

    static void* RcvStreamThread(void* pStream);
    static void* NotificationThread(void* pStream);

private:
    struct RingSlot {
        uint32_t uiStatus = 0;
        Orvu::CMyCriticalSection lock;
        uint64_t hBuf = 0;
        void* pPayload = nullptr;
        void* pLeader = nullptr;
        void* pTrailer = nullptr;
        uint32_t uiSize = 0;
        uint64_t ullImageId = 0;
        // Set while the application holds the slot through the lock entry point, so that
        // an unlock never releases a lock that the engine's own threads hold.
        bool bAppLocked = false;
        // The thread that holds the slot for the application or for its image-acquired
        // callback; a copy of the newest image asked for on that thread must not wait
        // for the slot it already holds.
        std::atomic<pthread_t> holder{pthread_t()};
    };

    _CAM_LIST* Camera() const;
    uint32_t WriteSirm(uint64_t offset, uint32_t value);
    uint32_t WriteAcquisitionCommand(uint32_t value);
    uint32_t SetTLParamsLocked(int64_t value);
    // Takes one completed request; false when the transport handed none back.
    bool TakeRequest(uint32_t* pStatus, uint64_t* phBuf);
    void DrainCompleted();
    void ReleaseBufferMemory();
    void UnlockAllSlots();
    void ReleaseApplicationLocks();
    static bool HeldByThisThread(const RingSlot& slot);
    static void ReleaseSlot(RingSlot& slot);
    uint32_t CopySlot(const RingSlot& slot, void* pBuffer, uint32_t* puiSize, _UC_IMAGE_INFO* pInfo) const;
    void FillImageInfo(const RingSlot& slot, _UC_IMAGE_INFO* pInfo) const;
    // Under the stream lock: one more failed frame, meant for this slot.
    void CountFailedFrameLocked(uint32_t index, uint32_t status);
    // Tries the lock a few times over some 50 ms; true when taken.
    static bool TryBriefly(Orvu::CMyCriticalSection& lock);
    template <class Callback>
    uint32_t SetCallback(Callback& target, void*& targetContext, void* pContext, Callback pCallback);
    // On the notification thread: takes the registered callback and its context for a call
    // that begins now; false when none is registered. EndCall follows a call begun.
    template <class Callback>
    bool BeginCall(const Callback& registered, void* const& registeredContext, Callback* pCallback,
                   void** pContext);
    void EndCall();
    bool HasAcquiredCallback();

    UC_CALLBACK_IMAGE_ACQUIRED m_pAcquiredCallback;
    UC_CALLBACK_IMAGE_ERROR m_pErrorCallback;
    UC_CALLBACK_LOST_IMAGE m_pLostCallback;
    uint64_t m_hCam;
    std::atomic<uint64_t> m_hStrm;
    STREAM_TYPE m_eKind;
    _U3V_STRM_BUF_INFO m_stBufInfo;

    uint8_t* m_pPoolMemory;
    bool m_bRcvSignal;
    _U3V_SIG_HANDLE* m_hRcvSignal;
    pthread_t m_rcvThread;
    bool m_bRcvThreadRunning;
    bool m_bRcvThreadStop;
    Orvu::CMyCriticalSection m_streamLock;
    _U3V_SIG_HANDLE* m_hUserSignal;
    bool m_bNotifySignal;
    _U3V_SIG_HANDLE* m_hNotifySignal;
    std::atomic<bool> m_bAcquiredPending;
    std::atomic<bool> m_bErrorPending;
    std::atomic<bool> m_bLostPending;
    pthread_t m_notifyThread;
    bool m_bNotifyThreadStop;
    bool m_bNotifyThreadRunning;
    uint32_t m_uiLastErrorStatus;
    std::unique_ptr<uint64_t[]> m_pPoolHandles;
    uint64_t m_ullImageCounter;
    uint64_t m_ullAcquiredCount;
    uint64_t m_ullNotifiedCount;
    uint64_t m_ullErrorCount;
    uint64_t m_ullBusyCount;
    uint32_t m_uiLastAcquiredIndex;
    int32_t m_iFirstErrorIndex;
    int32_t m_iFirstBusyIndex;
    uint32_t m_uiRingCount;
    std::unique_ptr<RingSlot[]> m_pRing;
    uint32_t m_uiNextWriteIndex;
    int32_t m_iCurrentIndex;
    void* m_pAcquiredContext;
    void* m_pErrorContext;
    void* m_pLostContext;
    uint32_t m_uiExtraPoolCount;
    // Guards the three callbacks with their contexts and the call that runs. A setter that
    // replaces the callback of the running call waits for that call's end only: calls are
    // numbered as they begin, and none of the replaced callback begins after the swap, so
    // the wait is one call long however fast the triggers come.
    std::mutex m_callbackMutex;
    std::condition_variable m_callEnded;
    const void* m_pRunningCallback;  // the registration whose call runs, or null
    uint64_t m_ullCallsBegun;
    uint64_t m_ullCallsEnded;
};
