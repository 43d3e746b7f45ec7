/*
 * Runs one camera's image stream in one of two modes. In request mode the caller registers and
 * queues its own buffers and takes completed ones back with GetStrmBuffer. In simple mode Open
 * allocates and queues a pool, then starts a receive thread that moves completed frames into a
 * ring of slots, and a notification thread that sets the caller's signal and calls the acquired,
 * error and lost callbacks. m_streamLock guards the ring indices and counters both threads share,
 * each slot's own lock keeps the receive thread from rewriting a frame that the application or a
 * callback still reads, and m_callbackMutex guards the callback pointers and the begun and ended
 * call counts. Initialize must come before Open, Close undoes Open, and Terminate also closes the
 * signals.
 */
#include "CU3vStream.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "CCsAutoLock.h"
#include "CU3vXml.h"
#include "CamList.h"
#include "EngineThread.h"
#include "OrvuU3vApiDll.h"
#include "StrmBufList.h"
#include "UcConfig.h"
#include "UcLog.h"
#include "LastGenICamError.h"
#include "U3vStreamPacket.h"

namespace {

// Streaming interface registers (offsets inside the SIRM).
constexpr uint64_t kSiControl = 0x04;
constexpr uint64_t kSiPayloadTransferSize = 0x1C;
constexpr uint64_t kSiPayloadTransferCount = 0x20;
constexpr uint64_t kSiPayloadFinalTransfer1Size = 0x24;
constexpr uint64_t kSiPayloadFinalTransfer2Size = 0x28;
// Value register of the camera's acquisition command block.
constexpr uint64_t kAcquisitionCommand = 0x20303C;
// Transfer size used by SetStreamInterface when the open gave a packet size of 0.
constexpr uint32_t kDefaultPacketSize = 65536;

// Leader and trailer fields that the image information carries.
template <class T>
T FieldAt(const void* block, size_t offset)
{
    T value;
    // Read through memcpy, so a field at any offset of the leader or trailer block is read without
    // needing the alignment of T.
    memcpy(&value, static_cast<const uint8_t*>(block) + offset, sizeof(value));
    return value;
}

// The transport leaves a request's trailer buffer empty when the block ended without its
// trailer (an overflow, a time-out, the next leader, a flush).
bool HoldsTrailer(const void* trailer)
{
    // A trailer buffer counts as filled only when it starts with the trailer magic; a null pointer
    // or any other first word means no trailer.
    return trailer != nullptr && FieldAt<uint32_t>(trailer, 0) == kU3vTrailerMagic;
}

// The block id of the block in a request: its trailer's, or without one its leader's; 0 when
// neither came.
uint64_t BlockIdOf(const void* leader, const void* trailer)
{
    // The trailer's id wins when both are present; the leader's is the fallback for a block cut
    // off before its trailer.
    if (HoldsTrailer(trailer))
        return FieldAt<uint64_t>(trailer, 8);
    if (leader != nullptr && FieldAt<uint32_t>(leader, 0) == kU3vLeaderMagic)
        return FieldAt<uint64_t>(leader, 8);
    return 0;
}

}  // namespace

// The image counter starts at all ones so that the first pre-increment in RcvCompleteProcess gives
// image id 0; the index fields start at -1, meaning no slot yet, and ten extra pool buffers are
// the default until a simple open sets another count.
CU3vStream::CU3vStream()
    : m_pAcquiredCallback(nullptr), m_pErrorCallback(nullptr), m_pLostCallback(nullptr), m_hCam(0), m_hStrm(0),
      m_eKind(STREAM_TYPE_REQUEST), m_stBufInfo{}, m_pPoolMemory(nullptr), m_bRcvSignal(false),
      m_hRcvSignal(nullptr), m_rcvThread(), m_bRcvThreadRunning(false), m_bRcvThreadStop(false),
      m_hUserSignal(nullptr), m_bNotifySignal(false), m_hNotifySignal(nullptr), m_bAcquiredPending(false),
      m_bErrorPending(false), m_bLostPending(false), m_notifyThread(), m_bNotifyThreadStop(false),
      m_bNotifyThreadRunning(false), m_uiLastErrorStatus(0), m_ullImageCounter(~0ull), m_ullAcquiredCount(0),
      m_ullNotifiedCount(0), m_ullErrorCount(0), m_ullBusyCount(0), m_uiLastAcquiredIndex(0), m_iFirstErrorIndex(-1),
      m_iFirstBusyIndex(-1), m_uiRingCount(0), m_uiNextWriteIndex(0), m_iCurrentIndex(-1),
      m_pAcquiredContext(nullptr), m_pErrorContext(nullptr), m_pLostContext(nullptr), m_uiExtraPoolCount(10),
      m_pRunningCallback(nullptr), m_ullCallsBegun(0), m_ullCallsEnded(0)
{
}

CU3vStream::~CU3vStream()
{
    Terminate();
}

_CAM_LIST* CU3vStream::Camera() const
{
    return CamList_SearchByCamHandle(m_hCam);
}

namespace {

// The stream whose receive or notification thread this is; null on other threads. Each
// thread sets it itself, so the answer never depends on when pthread_create returned.
thread_local const CU3vStream* t_pOwnStream = nullptr;

}  // namespace

bool CU3vStream::IsCallingBack() const
{
    return t_pOwnStream == this;
}

uint32_t CU3vStream::Initialize(uint64_t hCam)
{
    m_hCam = hCam;
    m_eKind = STREAM_TYPE_REQUEST;
    m_iCurrentIndex = -1;
    m_iFirstErrorIndex = -1;
    m_iFirstBusyIndex = -1;
    m_ullAcquiredCount = m_ullNotifiedCount = m_ullErrorCount = m_ullBusyCount = 0;
    // Any callbacks left from before are dropped without waiting.
    TakeCallbacksOff();
    // Each signal is created only when not yet made, so a repeated Initialize keeps the ones it
    // has; a failed creation leaves its flag false, so Terminate does not close it.
    if (!m_bRcvSignal && UC_SysCreateSignal(&m_hRcvSignal) == U3V_CAM_API_STS_SUCCESS)
        m_bRcvSignal = true;
    if (!m_bNotifySignal && UC_SysCreateSignal(&m_hNotifySignal) == U3V_CAM_API_STS_SUCCESS)
        m_bNotifySignal = true;
    return U3V_CAM_API_STS_SUCCESS;
}

void CU3vStream::Terminate()
{
    // The threads wait on the signals closed below: they are stopped and joined first,
    // without waiting for slots that the application still holds.
    TakeCallbacksOff();
    // Released before the notification thread is stopped, since that thread may be blocked in a
    // slot's Lock until the application lets go.
    ReleaseApplicationLocks();
    DeleteNotificationThread();
    DeleteRcvThread();
    // Only after both threads are joined, so nothing can take a slot again; unlocking a slot that
    // is free does nothing.
    UnlockAllSlots();
    if (m_bRcvSignal) {
        UC_SysCloseSignal(m_hRcvSignal);
        m_hRcvSignal = nullptr;
        m_bRcvSignal = false;
    }
    if (m_bNotifySignal) {
        UC_SysCloseSignal(m_hNotifySignal);
        m_hNotifySignal = nullptr;
        m_bNotifySignal = false;
    }
    // The pool goes last, once no thread can read it.
    ReleaseBufferMemory();
}

void CU3vStream::ReleaseBufferMemory()
{
    // Under the stream lock, with the ring count set to 0, so index checks against m_uiRingCount
    // refuse every slot once the ring is gone.
    Orvu::CCsAutoLock lock(m_streamLock, true);
    m_pRing.reset();
    m_uiRingCount = 0;
    m_pPoolHandles.reset();
    free(m_pPoolMemory);
    m_pPoolMemory = nullptr;
}

void CU3vStream::ReleaseApplicationLocks()
{
    // The ring pointer is checked too, so this does nothing before any simple open or after the
    // memory is released.
    for (uint32_t i = 0; i < m_uiRingCount && m_pRing; ++i) {
        if (m_pRing[i].bAppLocked)
            ReleaseSlot(m_pRing[i]);
    }
}

void CU3vStream::UnlockAllSlots()
{
    for (uint32_t i = 0; i < m_uiRingCount && m_pRing; ++i)
        ReleaseSlot(m_pRing[i]);
}

bool CU3vStream::HeldByThisThread(const RingSlot& slot)
{
    // True only while this thread's id is the stored holder, which the acquired callback's thread
    // and LockApiImageBufferPointer set and ReleaseSlot clears.
    return pthread_equal(slot.holder.load(), pthread_self()) != 0;
}

void CU3vStream::ReleaseSlot(RingSlot& slot)
{
    // The owner marks are cleared before the Unlock: cleared after it, they could wipe the marks
    // of a thread that took the slot in between.
    slot.bAppLocked = false;
    slot.holder.store(pthread_t());
    slot.lock.Unlock();
}

uint32_t CU3vStream::Open(STREAM_TYPE kind, _U3V_SIG_HANDLE* hSignal, uint32_t maxPayload, uint32_t maxPacket,
                          uint32_t ringCount, int32_t extraPoolCount)
{
    // A payload of 0 is refused before anything opens; SetStreamInterface and the pool sizes
    // depend on it.
    if (maxPayload == 0)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    _U3V_SIG_HANDLE* transportSignal = hSignal;
    // A simple stream always has the transport set the library's own receive signal, and the
    // caller's signal is set later by the notification thread; only 3 to 30 ring slots are
    // accepted.
    if (kind == STREAM_TYPE_SIMPLE) {
        if (ringCount < 3 || ringCount > 30)
            return U3V_CAM_API_STS_INVALID_PARAMETER;
        transportSignal = m_hRcvSignal;
    } else if (transportSignal == nullptr) {
        transportSignal = m_hRcvSignal;
    }
    _U3V_STRM_BUF_INFO info = {};
    info.Version = 1;
    info.MaxPayloadSize = maxPayload;
    info.MaxPacketSize = maxPacket;
    U3V_HANDLE hStrm = 0;
    uint32_t transport = _U3vStrmOpen(m_hCam, transportSignal, &info, &hStrm);
    if (transport != U3V_API_STS_SUCCESS)
        return ConvU3vApiStatus(transport);
    // Stored only now: a refused open (the stream is open already) changes nothing, and the
    // receive thread of a running stream reads these.
    m_eKind = kind;
    m_stBufInfo = info;
    m_hStrm.store(hStrm, std::memory_order_release);
    if (kind == STREAM_TYPE_SIMPLE)
        m_uiExtraPoolCount = static_cast<uint32_t>(std::clamp(extraPoolCount, 5, 64));
    // Request mode needs no ring or threads: the caller registers and queues its own buffers.
    if (kind == STREAM_TYPE_REQUEST) {
        SetStreamInterface(info.MaxPayloadSize, info.MaxPacketSize);
        return U3V_CAM_API_STS_SUCCESS;
    }

    m_hUserSignal = hSignal;
    // A failed pool setup is undone through Close, which also frees whatever SetReqQueue allocated
    // before failing.
    uint32_t status = SetReqQueue(ringCount);
    if (status != U3V_CAM_API_STS_SUCCESS) {
        Close();
        return status;
    }
    {
        // Reset under the stream lock before the threads exist, so both start from an empty ring:
        // next write at slot 0, no current slot, image ids starting again at 0.
        Orvu::CCsAutoLock lock(m_streamLock, true);
        m_uiNextWriteIndex = 0;
        m_iCurrentIndex = -1;
        m_ullImageCounter = ~0ull;
        m_ullAcquiredCount = m_ullNotifiedCount = m_ullErrorCount = m_ullBusyCount = 0;
        m_iFirstErrorIndex = -1;
        m_iFirstBusyIndex = -1;
    }
    // If either thread fails to start, Close runs its whole teardown, threads included.
    if (CreateRcvThread() != U3V_CAM_API_STS_SUCCESS || CreateNotificationThread() != U3V_CAM_API_STS_SUCCESS) {
        Close();
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    }
    // The transfer layout is written only once the pool is queued and both threads run.
    SetStreamInterface(info.MaxPayloadSize, info.MaxPacketSize);
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t CU3vStream::WriteSirm(uint64_t offset, uint32_t value)
{
    _CAM_LIST* cam = Camera();
    if (cam == nullptr)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    uint32_t words = 1;
    // The offset is added to the camera's SIRM base address from its list entry.
    return UC_Cam_WriteReg(m_hCam, cam->ullSirmAddress + offset, &value, &words);
}

uint32_t CU3vStream::SetStreamInterface(uint32_t payload, uint32_t packet)
{
    // Worked example with packet 0 and payload 1000000: k is 65536, 15 whole transfers, remainder
    // 16960; since that exceeds 32, the last 32 bytes go into a second final transfer, so final1
    // is 16928 and final2 is 32. A payload that k divides leaves both finals 0, a remainder of 1
    // to 32 stays whole in final1, and the split also needs the payload itself not to be a
    // multiple of 65536, whatever k is.
    uint32_t k = packet == 0 ? kDefaultPacketSize : packet;
    uint32_t remainder = payload % k;
    uint32_t final1 = remainder;
    uint32_t final2 = 0;
    if ((payload & 0xFFFF) != 0 && remainder > 32) {
        final1 = remainder - 32;
        final2 = 32;
    }
    // Written in order and stopped at the first failure, which leaves the later registers as they
    // were.
    uint32_t status = WriteSirm(kSiPayloadTransferSize, k);
    if (status == U3V_CAM_API_STS_SUCCESS)
        status = WriteSirm(kSiPayloadTransferCount, payload / k);
    if (status == U3V_CAM_API_STS_SUCCESS)
        status = WriteSirm(kSiPayloadFinalTransfer1Size, final1);
    if (status == U3V_CAM_API_STS_SUCCESS)
        status = WriteSirm(kSiPayloadFinalTransfer2Size, final2);
    return status;
}

uint32_t CU3vStream::StreamEnable(bool enable)
{
    return WriteSirm(kSiControl, enable ? 1 : 0);
}

uint32_t CU3vStream::WriteAcquisitionCommand(uint32_t value)
{
    uint32_t words = 1;
    // Any failed write is answered as UNSUCCESSFUL, not with the register call's own status.
    if (UC_Cam_WriteReg(m_hCam, kAcquisitionCommand, &value, &words) != U3V_CAM_API_STS_SUCCESS)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t CU3vStream::SetTLParamsLocked(int64_t value)
{
    _CAM_LIST* cam = Camera();
    if (cam == nullptr)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    // Without a loaded XML there is no node to set, and that counts as success.
    if (cam->pXml == nullptr)
        return U3V_CAM_API_STS_SUCCESS;
    GenApi::IInteger* node = nullptr;
    uint32_t status = cam->pXml->GetXmlIntegerNode("TLParamsLocked", &node);
    // XML and GenICam errors are passed on as they are; any other lookup failure becomes
    // UNSUCCESSFUL.
    if (status == U3V_CAM_API_STS_XML_LOAD_ERR || status == U3V_CAM_API_STS_GENICAM_ERR)
        return status;
    if (status != U3V_CAM_API_STS_SUCCESS)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    return CatchGenICam([&] {
        node->SetValue(value, true);
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t CU3vStream::StartAcquisition(UC_ACQ_MODE_TYPE mode)
{
    // The stream interface is enabled before the command. Mode 10 writes no command, mode 9 writes
    // 9 and any other mode writes 8; TLParamsLocked is set to 1 last, and the first failing step
    // ends it.
    uint32_t status = StreamEnable(true);
    if (status != U3V_CAM_API_STS_SUCCESS)
        return status;
    if (mode != 10) {
        status = WriteAcquisitionCommand(mode == 9 ? 9 : 8);
        if (status != U3V_CAM_API_STS_SUCCESS)
            return status;
    }
    return SetTLParamsLocked(1);
}

uint32_t CU3vStream::StopAcquisition()
{
    // Stop disables the stream interface first, then writes command 1 and clears TLParamsLocked.
    uint32_t status = StreamEnable(false);
    if (status != U3V_CAM_API_STS_SUCCESS)
        return status;
    status = WriteAcquisitionCommand(1);
    if (status != U3V_CAM_API_STS_SUCCESS)
        return status;
    return SetTLParamsLocked(0);
}

uint32_t CU3vStream::AbortAcquisition()
{
    // Abort writes command 0 before it disables the stream interface, the reverse of the stop
    // order.
    uint32_t status = WriteAcquisitionCommand(0);
    if (status != U3V_CAM_API_STS_SUCCESS)
        return status;
    status = StreamEnable(false);
    if (status != U3V_CAM_API_STS_SUCCESS)
        return status;
    return SetTLParamsLocked(0);
}

uint32_t CU3vStream::Close()
{
    // Registrations end with the stream; taken off first, none begins while the camera stops.
    TakeCallbacksOff();
    // GetStrmStopUsingAbortAcquisition picks which of the two stops runs; the close goes on
    // whatever it answers.
    if (GetStrmStopUsingAbortAcquisition())
        AbortAcquisition();
    else
        StopAcquisition();
    if (m_eKind == STREAM_TYPE_SIMPLE) {
        // Slots the application still holds end with the stream; the notification thread
        // may be waiting for one of them, and stopping it must not wait for ever.
        ReleaseApplicationLocks();
        DeleteNotificationThread();
        DeleteRcvThread();
    }
    U3V_HANDLE hStrm = GetStreamHandle();
    // Flushed and drained before the pipe reset and close, so the transport gives back the
    // requests it holds before its handle goes.
    _U3vStrmFlushRequest(hStrm);
    DrainCompleted();
    _U3vDevResetPipe(m_hCam, 1);
    _U3vStrmClose(hStrm);
    // Frees any slot still locked once the threads are gone; free slots are unaffected.
    UnlockAllSlots();
    _CAM_LIST* cam = Camera();
    // Deletes every buffer record of the camera, the pool's and any the caller registered.
    if (cam != nullptr)
        StrmBufList_AllDelete(cam);
    m_hStrm.store(0, std::memory_order_release);
    // Cleared, so a later RegisterBuffer sees a maximum payload of 0 until the next open.
    m_stBufInfo = {};
    m_hUserSignal = nullptr;
    ReleaseBufferMemory();
    // Back to request mode, so a later Close runs no simple-mode steps.
    m_eKind = STREAM_TYPE_REQUEST;
    return U3V_CAM_API_STS_SUCCESS;
}

// Answers false only when the transport gave no request; true means one was taken, even when no
// buffer record matches it, in which case phBuf stays 0.
bool CU3vStream::TakeRequest(uint32_t* pStatus, uint64_t* phBuf)
{
    *phBuf = 0;
    _U3V_STRM_REQ* request = nullptr;
    uint32_t transport = _U3vStrmGetRequest(GetStreamHandle(), &request);
    if (request == nullptr) {
        if (transport == U3V_API_STS_EMPTY_COMPLETE_QUEUE)
            *pStatus = U3V_CAM_API_STS_EMPTY_COMPLETE_QUEUE;
        else if (transport == U3V_API_STS_SUCCESS)
            *pStatus = U3V_CAM_API_STS_UNSUCCESSFUL;
        else
            *pStatus = ConvU3vApiStatus(transport);
        return false;
    }
    // A buffer handle is the address of its record's request, so the returned request pointer
    // finds its record directly.
    _STRM_BUF_LIST* buf = StrmBufList_SearchByBufHandle(Camera(), reinterpret_cast<uint64_t>(request));
    if (buf == nullptr) {
        *pStatus = U3V_CAM_API_STS_UNSUCCESSFUL;
        return true;
    }
    *phBuf = buf->hBuf;
    // The queued count drops once per return and never below 0; DeregisterBuffer refuses a buffer
    // while it is above 0.
    if (buf->uiQueued != 0)
        --buf->uiQueued;
    // Status order: the transport's answer, then the request's own status, then a trailer whose
    // 16-bit field at offset 16 holds 0xA100, which is reported as DATA_DISCARDED.
    if (transport != U3V_API_STS_SUCCESS)
        *pStatus = ConvU3vApiStatus(transport);
    else if (request->Status != 0)
        *pStatus = ConvU3vReqStatus(request->Status);
    else if (request->pTrailer != nullptr && FieldAt<uint16_t>(request->pTrailer, 16) == 0xA100)
        *pStatus = U3V_CAM_API_STS_DATA_DISCARDED;
    else
        *pStatus = U3V_CAM_API_STS_SUCCESS;
    return true;
}

void CU3vStream::DrainCompleted()
{
    // Bounded: every registered buffer comes back at most once after the flush.
    int32_t limit = StrmBufList_GetCount(Camera()) + 1;
    // Each try yields the processor first; the loop ends at the first try that gets no request.
    for (int32_t i = 0; i < limit; ++i) {
        sched_yield();
        uint32_t status;
        uint64_t hBuf;
        if (!TakeRequest(&status, &hBuf))
            break;
    }
}

uint32_t CU3vStream::RegisterBuffer(void* pBuffer, uint32_t size, uint64_t* phBuf)
{
    if (pBuffer == nullptr || phBuf == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    // Every buffer must hold the open's largest payload; before any open that maximum is 0.
    if (size < m_stBufInfo.MaxPayloadSize)
        return U3V_CAM_API_STS_BUFFER_TOO_SMALL;
    _CAM_LIST* cam = Camera();
    if (cam == nullptr)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    _STRM_BUF_LIST* buf = StrmBufList_Add(cam);
    if (buf == nullptr)
        return U3V_CAM_API_STS_NO_MEMORY;
    buf->req.pPayload = pBuffer;
    // At least one byte each, so a leader or trailer size of 0 still gives a non-null pointer and
    // only a failed allocation takes the error path.
    buf->req.pLeader = calloc(m_stBufInfo.LeaderSize ? m_stBufInfo.LeaderSize : 1, 1);
    buf->req.pTrailer = calloc(m_stBufInfo.TrailerSize ? m_stBufInfo.TrailerSize : 1, 1);
    if (buf->req.pLeader == nullptr || buf->req.pTrailer == nullptr) {
        // The half-made record is deleted again, so a failure leaves no buffer registered.
        StrmBufList_Delete(cam, buf->hBuf);
        return U3V_CAM_API_STS_NO_MEMORY;
    }
    *phBuf = buf->hBuf;
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t CU3vStream::DeregisterBuffer(uint64_t hBuf)
{
    _CAM_LIST* cam = Camera();
    if (cam == nullptr)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    _STRM_BUF_LIST* buf = StrmBufList_SearchByBufHandle(cam, hBuf);
    if (buf == nullptr)
        return U3V_CAM_API_STS_INVALID_REQUEST_HANDLE;
    // A buffer still queued at the transport is refused with BUSY until it has been taken back.
    if (buf->uiQueued != 0)
        return U3V_CAM_API_STS_BUSY;
    StrmBufList_Delete(cam, hBuf);
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t CU3vStream::QueueBuffer(uint64_t hBuf)
{
    _CAM_LIST* cam = Camera();
    if (cam == nullptr)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    _STRM_BUF_LIST* buf = StrmBufList_SearchByBufHandle(cam, hBuf);
    if (buf == nullptr)
        return U3V_CAM_API_STS_INVALID_REQUEST_HANDLE;
    const uint32_t transport = _U3vStrmPutRequest(GetStreamHandle(), &buf->req);
    // Counted only when the transport took the request.
    if (transport == U3V_API_STS_SUCCESS)
        ++buf->uiQueued;
    return ConvU3vApiStatus(transport);
}

uint32_t CU3vStream::GetStrmBuffer(uint64_t* phBuf, void** ppPayload, uint32_t* puiSize, void** ppLeader,
                                   void** ppTrailer)
{
    if (phBuf == nullptr || ppPayload == nullptr || puiSize == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    if (Camera() == nullptr)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    uint32_t status;
    uint64_t hBuf;
    // With no request the status says why. A request without a record answers UNSUCCESSFUL with
    // phBuf untouched. Any other failure sets phBuf but no pointers, and DATA_DISCARDED also gives
    // payload and size but no leader or trailer.
    if (!TakeRequest(&status, &hBuf))
        return status;
    if (hBuf == 0)
        return status;
    *phBuf = hBuf;
    if (status != U3V_CAM_API_STS_SUCCESS && status != U3V_CAM_API_STS_DATA_DISCARDED)
        return status;
    // The handle is the request's address, as TakeRequest's lookup relies on.
    auto* request = reinterpret_cast<_U3V_STRM_REQ*>(hBuf);
    *ppPayload = request->pPayload;
    *puiSize = request->PayloadSize;
    if (status == U3V_CAM_API_STS_DATA_DISCARDED)
        return status;
    if (ppLeader != nullptr)
        *ppLeader = request->pLeader;
    if (ppTrailer != nullptr)
        *ppTrailer = request->pTrailer;
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t CU3vStream::FlushQueue()
{
    return ConvU3vApiStatus(_U3vStrmFlushRequest(GetStreamHandle()));
}

uint32_t CU3vStream::GetBufferInformation(uint64_t hBuf, _UC_BUF_INFO* pInfo)
{
    if (pInfo == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    _CAM_LIST* cam = Camera();
    if (cam == nullptr)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    _STRM_BUF_LIST* buf = StrmBufList_SearchByBufHandle(cam, hBuf);
    if (buf == nullptr)
        return U3V_CAM_API_STS_INVALID_REQUEST_HANDLE;
    // Reads the record as it stands: PayloadSize is whatever the transport last wrote into the
    // request.
    pInfo->pLeader = buf->req.pLeader;
    pInfo->pPayload = buf->req.pPayload;
    pInfo->pTrailer = buf->req.pTrailer;
    pInfo->uiPayloadSize = buf->req.PayloadSize;
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t CU3vStream::GetLostCount(uint64_t* pCount)
{
    if (pCount == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    // The count comes from the transport; this class keeps no lost count of its own.
    return ConvU3vApiStatus(_U3vStrmGetLostCount(GetStreamHandle(), pCount));
}

// ---------------------------------------------------------------------------------------
// Simple mode
// ---------------------------------------------------------------------------------------

uint32_t CU3vStream::SetReqQueue(uint32_t ringCount)
{
    // Any earlier ring and pool are freed first, so a repeated setup does not leak, and the ring
    // count stays 0 until the arrays all exist.
    Orvu::CCsAutoLock lock(m_streamLock, true);
    m_pRing.reset();
    m_pPoolHandles.reset();
    free(m_pPoolMemory);
    m_pPoolMemory = nullptr;
    m_uiRingCount = 0;

    // Pool buffers are the ring slots plus the extra count: ring 3 with the default 10 gives 13
    // buffers of the maximum payload, all registered and queued below, so at least the extra count
    // stay with the transport while each slot keeps one.
    const uint32_t poolCount = ringCount + m_uiExtraPoolCount;
    const uint64_t payload = m_stBufInfo.MaxPayloadSize;
    m_pRing.reset(new (std::nothrow) RingSlot[ringCount]);
    m_pPoolHandles.reset(new (std::nothrow) uint64_t[poolCount]());
    m_pPoolMemory = static_cast<uint8_t*>(calloc(poolCount, payload));
    // On a failed allocation the arrays that did succeed stay, and the caller's Close frees them.
    if (!m_pRing || !m_pPoolHandles || m_pPoolMemory == nullptr)
        return U3V_CAM_API_STS_NO_MEMORY;
    // Every page written once here, so that the pages are the process's before the first
    // frames arrive: otherwise the transport's event-pump thread takes a page fault for every
    // page of the first frame into each buffer, and frames are lost at the start of
    // acquisition. (Through a volatile pointer: a memset of zeros after calloc is dropped by
    // the compiler.)
    const size_t poolBytes = size_t(poolCount) * payload;
    const long pageSize = sysconf(_SC_PAGESIZE);
    volatile uint8_t* const pool = m_pPoolMemory;
    // One write per page; 4096 is used when sysconf gives no page size.
    for (size_t at = 0; at < poolBytes; at += size_t(pageSize > 0 ? pageSize : 4096))
        pool[at] = 0;
    m_uiRingCount = ringCount;
    for (uint32_t j = 0; j < poolCount; ++j) {
        uint64_t hBuf = 0;
        // j * payload is computed in 64 bits, since payload is uint64_t, so the offset into a
        // large pool does not wrap.
        if (RegisterBuffer(m_pPoolMemory + j * payload, static_cast<uint32_t>(payload), &hBuf) !=
            U3V_CAM_API_STS_SUCCESS)
            return U3V_CAM_API_STS_UNSUCCESSFUL;
        m_pPoolHandles[j] = hBuf;
        if (QueueBuffer(hBuf) != U3V_CAM_API_STS_SUCCESS)
            return U3V_CAM_API_STS_UNSUCCESSFUL;
    }
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t CU3vStream::CreateRcvThread()
{
    // The stop flag is cleared before the thread starts, or it could end at its first check.
    m_bRcvThreadStop = false;
    if (!StartEngineThread(&m_rcvThread, RcvStreamThread, this, 28, true))
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    m_bRcvThreadRunning = true;
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t CU3vStream::CreateNotificationThread()
{
    m_bNotifyThreadStop = false;
    // Pending flags are cleared, so a new notification thread runs no work left from an earlier
    // stream.
    m_bAcquiredPending = false;
    m_bErrorPending = false;
    m_bLostPending = false;
    if (!StartEngineThread(&m_notifyThread, NotificationThread, this, 26, false))
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    m_bNotifyThreadRunning = true;
    return U3V_CAM_API_STS_SUCCESS;
}

void CU3vStream::DeleteRcvThread()
{
    // Given the running flag, the stop flag and the signal the thread waits on, so the stop can
    // wake it.
    StopEngineThread(m_rcvThread, m_bRcvThreadRunning, m_bRcvThreadStop, m_hRcvSignal);
}

void CU3vStream::DeleteNotificationThread()
{
    StopEngineThread(m_notifyThread, m_bNotifyThreadRunning, m_bNotifyThreadStop, m_hNotifySignal);
}

void* CU3vStream::RcvStreamThread(void* pStream)
{
    auto* self = static_cast<CU3vStream*>(pStream);
    // Set by the thread itself before its first wait; IsCallingBack compares it with the stream.
    t_pOwnStream = self;
    while (!__atomic_load_n(&self->m_bRcvThreadStop, __ATOMIC_ACQUIRE)) {
        UC_SysWaitForSignal(self->m_hRcvSignal, 0xFFFFFFFF);
        // Checked again after the wait, so a wake meant as the stop request processes nothing.
        if (__atomic_load_n(&self->m_bRcvThreadStop, __ATOMIC_ACQUIRE))
            break;
        self->RcvCompleteProcess();
    }
    return nullptr;
}

void* CU3vStream::NotificationThread(void* pStream)
{
    auto* self = static_cast<CU3vStream*>(pStream);
    t_pOwnStream = self;
    while (!__atomic_load_n(&self->m_bNotifyThreadStop, __ATOMIC_ACQUIRE)) {
        UC_SysWaitForSignal(self->m_hNotifySignal, 0xFFFFFFFF);
        if (__atomic_load_n(&self->m_bNotifyThreadStop, __ATOMIC_ACQUIRE))
            break;
        // Each flag is cleared as it is read, so a flag set again while its handler runs brings
        // another round on the next signal. Order per wake: acquired, then error, then lost.
        if (self->m_bAcquiredPending.exchange(false))
            self->NotificationCompleteProcess();
        if (self->m_bErrorPending.exchange(false))
            self->NotificationErrorProcess();
        if (self->m_bLostPending.exchange(false))
            self->NotificationLostProcess();
    }
    return nullptr;
}

void CU3vStream::RcvCompleteProcess()
{
    uint64_t successes = 0;
    uint64_t errors = 0;
    uint64_t busy = 0;
    uint32_t taken = 0;
    bool stopped = false;
    // At most m_uiExtraPoolCount tries per pass; tries that are skipped count toward it.
    for (; taken < m_uiExtraPoolCount && !stopped; ++taken) {
        uint32_t s;
        uint64_t h;
        if (!TakeRequest(&s, &h)) {
            // An empty queue or a flush ends the pass; any other failure without a request is
            // skipped.
            if (s == U3V_CAM_API_STS_EMPTY_COMPLETE_QUEUE || s == U3V_CAM_API_STS_FLUSH_REQUESTED)
                break;
            continue;
        }
        if (s == U3V_CAM_API_STS_FLUSH_REQUESTED)
            break;
        // A request with no buffer record is neither stored nor queued again.
        if (h == 0)
            continue;
        auto* request = reinterpret_cast<_U3V_STRM_REQ*>(h);
        uint32_t index;
        uint64_t imageId;
        {
            // An image id is taken for every completed request, busy ones too, so the ids of
            // dropped frames leave gaps.
            Orvu::CCsAutoLock lock(m_streamLock, true);
            index = m_uiNextWriteIndex;
            imageId = ++m_ullImageCounter;
        }
        RingSlot& slot = m_pRing[index];
        bool hasTrailer = request->pTrailer != nullptr;
        uint64_t blockId = BlockIdOf(request->pLeader, request->pTrailer);
        // Only tried: its holder, the application or the acquired callback, may keep the slot for
        // any time.
        if (slot.lock.Try()) {
            if (s != U3V_CAM_API_STS_SUCCESS) {
                if (hasTrailer)
                    UC_WriteLogApiF(UC_LOG_ERROR,
                                    "  Receive Request Error!(index=%d, status=0x%X, BlockID=0x%llX, ImageID=0x%llX)",
                                    index, s, static_cast<unsigned long long>(blockId),
                                    static_cast<unsigned long long>(imageId));
                else
                    UC_WriteLogApiF(UC_LOG_ERROR, "  Receive Request Error!(index=%d, status=0x%X, ImageID=0x%llX)",
                                    index, s, static_cast<unsigned long long>(imageId));
            }
            // The slot gives its previous buffer back first. When the transport takes no
            // more (the camera is gone, typically), the pass ends and this frame is dropped:
            // the slot keeps its image, which is not announced again, but a failed frame is
            // still reported, since that is how the application hears of the removal.
            if (slot.hBuf != 0 && QueueBuffer(slot.hBuf) != U3V_CAM_API_STS_SUCCESS) {
                // Nothing of the slot is changed and the write index stays, so the next pass tries
                // the same slot.
                slot.lock.Unlock();
                if (s != U3V_CAM_API_STS_SUCCESS) {
                    ++errors;
                    Orvu::CCsAutoLock lock(m_streamLock, true);
                    CountFailedFrameLocked(index, s);
                }
                stopped = true;
                break;
            }
            if (s == U3V_CAM_API_STS_SUCCESS) {
                if (hasTrailer)
                    UC_WriteLogApiF(UC_LOG_DEBUG, "  Image Acquired(index=%d, BlockID=0x%llX, ImageID=0x%llX)", index,
                                    static_cast<unsigned long long>(blockId),
                                    static_cast<unsigned long long>(imageId));
                else
                    UC_WriteLogApiF(UC_LOG_DEBUG, "  Image Acquired(index=%d, ImageID=0x%llX)", index,
                                    static_cast<unsigned long long>(imageId));
            }
            // The slot now owns this request's buffer until a later frame in the same slot queues
            // it again.
            slot.uiStatus = s;
            slot.hBuf = h;
            slot.ullImageId = imageId;
            slot.pPayload = request->pPayload;
            slot.pLeader = request->pLeader;
            slot.pTrailer = request->pTrailer;
            slot.uiSize = request->PayloadSize;
            slot.lock.Unlock();
            // Counted once the slot holds the frame, so a notification always finds it there.
            Orvu::CCsAutoLock lock(m_streamLock, true);
            if (s != U3V_CAM_API_STS_SUCCESS) {
                ++errors;
                CountFailedFrameLocked(index, s);
            } else {
                ++successes;
                m_uiLastAcquiredIndex = index;
                ++m_ullAcquiredCount;
            }
            // The current slot is the newest written, failed frames included, while the last
            // acquired index moves only on success.
            m_iCurrentIndex = static_cast<int32_t>(index);
            // Wraps round the ring: with 3 slots, index 2 is followed by 0.
            m_uiNextWriteIndex = (index + 1) % m_uiRingCount;
        } else {
            // The slot is held, so the new frame goes back to the transport at once and is lost;
            // the write index does not move, and the next frame tries this slot again.
            uint32_t queued = QueueBuffer(h);
            if (queued != U3V_CAM_API_STS_SUCCESS) {
                if (hasTrailer)
                    UC_WriteLogApiF(UC_LOG_ERROR,
                                    "  QueueBuffer Error!(index=%d, status1=0x%X, status2=0x%08X, BlockID=0x%llX, "
                                    "ImageID=0x%llX)",
                                    index, s, queued, static_cast<unsigned long long>(blockId),
                                    static_cast<unsigned long long>(imageId));
                else
                    UC_WriteLogApiF(UC_LOG_ERROR,
                                    "  QueueBuffer Error!(index=%d, status1=0x%X, status2=0x%08X, ImageID=0x%llX)",
                                    index, s, queued, static_cast<unsigned long long>(imageId));
                // A refused requeue ends the pass, as for a slot's buffer above.
                stopped = true;
                break;
            }
            ++busy;
            if (hasTrailer)
                UC_WriteLogApiF(UC_LOG_ERROR, "  Buffer Busy Error!(index=%d, status=0x%X, BlockID=0x%llX, ImageID=0x%llX)",
                                index, s, static_cast<unsigned long long>(blockId),
                                static_cast<unsigned long long>(imageId));
            else
                UC_WriteLogApiF(UC_LOG_ERROR, "  Buffer Busy Error!(index=%d, status=0x%X, ImageID=0x%llX)", index, s,
                                static_cast<unsigned long long>(imageId));
            Orvu::CCsAutoLock lock(m_streamLock, true);
            // Counted for the lost callback, which gets only the first busy index of a batch.
            ++m_ullBusyCount;
            if (m_iFirstBusyIndex < 0)
                m_iFirstBusyIndex = static_cast<int32_t>(index);
        }
    }
    if (errors != 0) {
        // Each flag is set before its signal, so the woken notification thread finds it.
        m_bErrorPending = true;
        UC_SysSetSignal(m_hNotifySignal);
    }
    if (busy != 0) {
        m_bLostPending = true;
        UC_SysSetSignal(m_hNotifySignal);
    }
    if (successes != 0) {
        m_bAcquiredPending = true;
        UC_SysSetSignal(m_hNotifySignal);
    }
    // The transport sets the receive signal once per completion, but sets that meet an
    // already set signal merge: when the pass stopped at its limit, look again.
    if (taken >= m_uiExtraPoolCount && !stopped)
        UC_SysSetSignal(m_hRcvSignal);
}

void CU3vStream::CountFailedFrameLocked(uint32_t index, uint32_t status)
{
    // Called with the stream lock held. The last status is overwritten on each failure, while the
    // first index is kept until NotificationErrorProcess clears it.
    ++m_ullErrorCount;
    m_uiLastErrorStatus = status;
    if (m_iFirstErrorIndex < 0)
        m_iFirstErrorIndex = static_cast<int32_t>(index);
}

void CU3vStream::FillImageInfo(const RingSlot& slot, _UC_IMAGE_INFO* pInfo) const
{
    // Zeroed first, so fields the leader or trailer cannot give stay 0.
    memset(pInfo, 0, sizeof(*pInfo));
    // Image fields only from a leader whose payload type declares an image: other types (chunk
    // data, for one) keep other fields there.
    if (slot.pLeader != nullptr) {
        // The timestamp is taken from any leader, image type or not; when the trailer gives a
        // height, only the smaller of the two is kept, so a leader of 1080 lines with a trailer of
        // 540 reports 540.
        pInfo->ullTimestamp = FieldAt<uint64_t>(slot.pLeader, 20);
        if (U3vPayloadTypeHasImage(FieldAt<uint16_t>(slot.pLeader, 18))) {
            pInfo->uiPixelFormat = FieldAt<uint32_t>(slot.pLeader, 28);
            pInfo->uiSizeX = FieldAt<uint32_t>(slot.pLeader, 32);
            pInfo->uiSizeY = FieldAt<uint32_t>(slot.pLeader, 36);
            pInfo->uiOffsetX = FieldAt<uint32_t>(slot.pLeader, 40);
            pInfo->uiOffsetY = FieldAt<uint32_t>(slot.pLeader, 44);
            pInfo->uiPaddingX = FieldAt<uint16_t>(slot.pLeader, 48);
            // A frame of variable height has the lines its trailer says were sent.
            if (HoldsTrailer(slot.pTrailer) && FieldAt<uint16_t>(slot.pTrailer, 6) >= kU3vTrailerSizeYMinimum)
                pInfo->uiSizeY = std::min(pInfo->uiSizeY, FieldAt<uint32_t>(slot.pTrailer, 28));
        }
    }
    // Block id from the trailer, else from the leader, else 0.
    pInfo->ullBlockId = BlockIdOf(slot.pLeader, slot.pTrailer);
    pInfo->pvBuf = slot.pPayload;
    pInfo->uiBufSize = slot.uiSize;
    // Image id and status are the library's own, set by the receive thread when it stored the
    // frame.
    pInfo->ullImageId = slot.ullImageId;
    pInfo->uiStatus = slot.uiStatus;
}

void CU3vStream::NotificationCompleteProcess()
{
    uint32_t a;
    uint64_t b, c, errors, busy;
    {
        // Snapshot under the stream lock: a is the newest successful slot, b the frames acquired
        // so far, c those already notified.
        Orvu::CCsAutoLock lock(m_streamLock, true);
        a = m_uiLastAcquiredIndex;
        b = m_ullAcquiredCount;
        c = m_ullNotifiedCount;
        errors = m_ullErrorCount;
        busy = m_ullBusyCount;
    }
    // Nothing new since the last notification.
    if (b == c)
        return;
    // Frames that arrive between rounds are merged: each round signals and calls back once, for
    // the newest acquired slot only. With b 5 and c 3 there is one call, and the notified count
    // becomes 5.
    for (;;) {
        if (m_hUserSignal != nullptr) {
            UC_WriteLogApiF(UC_LOG_DEBUG,
                            "  SetEvent(ImageAcquired, successCnt=0x%llX, beforeCnt=0x%llX, err=0x%llX, lost=0x%llX)",
                            static_cast<unsigned long long>(b), static_cast<unsigned long long>(c),
                            static_cast<unsigned long long>(errors), static_cast<unsigned long long>(busy));
            UC_SysSetSignal(m_hUserSignal);
        }
        // Checked first, so no slot is locked when no callback is set; a callback taken off after
        // this check is skipped by BeginCall.
        if (HasAcquiredCallback()) {
            UC_WriteLogApiF(UC_LOG_DEBUG,
                            "  Callback AcquiredImage(successCnt=0x%llX, beforeCnt=0x%llX, err=0x%llX, lost=0x%llX)",
                            static_cast<unsigned long long>(b), static_cast<unsigned long long>(c),
                            static_cast<unsigned long long>(errors), static_cast<unsigned long long>(busy));
            RingSlot& slot = m_pRing[a];
            // Blocks for as long as the application keeps this slot locked; releasing those locks
            // is what lets a close stop this thread.
            slot.lock.Lock();
            // Marked as held by this thread, so GetImage and LockApiImageBufferPointer called from
            // the callback see it and do not wait on themselves.
            slot.holder.store(pthread_self());
            // Begun once the slot is held: a setter that holds a slot of its own never waits
            // for a call that waits for that slot.
            UC_CALLBACK_IMAGE_ACQUIRED callback;
            void* context;
            // The status is checked again because the slot at the last acquired index may have
            // taken a failed frame since.
            if (slot.uiStatus == U3V_CAM_API_STS_SUCCESS &&
                BeginCall(m_pAcquiredCallback, m_pAcquiredContext, &callback, &context)) {
                _UC_IMAGE_INFO info;
                FillImageInfo(slot, &info);
                callback(m_hCam, GetStreamHandle(), &info, a, context);
                EndCall();
            }
            slot.holder.store(pthread_t());
            slot.lock.Unlock();
        }
        uint64_t e, errorsNow, busyNow;
        {
            Orvu::CCsAutoLock lock(m_streamLock, true);
            // Everything up to b counts as notified, whether or not a callback ran.
            m_ullNotifiedCount = b;
            a = m_uiLastAcquiredIndex;
            e = m_ullAcquiredCount;
            errorsNow = m_ullErrorCount;
            busyNow = m_ullBusyCount;
        }
        // Stops when no frame came during the round, or when the error or busy counts moved: the
        // thread's loop then runs their handlers, and one with a registered callback re-arms this
        // one if frames are still unnotified.
        if (e == b || errorsNow != errors || busyNow != busy)
            return;
        sched_yield();
        c = b;
        b = e;
    }
}

void CU3vStream::NotificationErrorProcess()
{
    int32_t index;
    uint32_t lastError;
    {
        Orvu::CCsAutoLock lock(m_streamLock, true);
        // Only the first failed slot of a batch and the latest failure status are reported, in a
        // single call.
        index = m_iFirstErrorIndex;
        lastError = m_uiLastErrorStatus;
    }
    UC_CALLBACK_IMAGE_ERROR callback;
    void* context;
    if (!BeginCall(m_pErrorCallback, m_pErrorContext, &callback, &context))
        return;
    // With no failed slot since the last report the call is skipped, but EndCall still balances
    // BeginCall.
    if (index >= 0) {
        UC_WriteLogApiF(UC_LOG_ERROR, "  Callback ErrorImage(status=0x%X, index=%d)", lastError, index);
        callback(m_hCam, GetStreamHandle(), lastError, static_cast<uint32_t>(index), context);
    }
    EndCall();
    Orvu::CCsAutoLock lock(m_streamLock, true);
    m_iFirstErrorIndex = -1;
    // The acquired round may have stopped early because of this error, leaving frames unnotified;
    // it is armed again here.
    if (m_ullAcquiredCount != m_ullNotifiedCount) {
        m_bAcquiredPending = true;
        UC_SysSetSignal(m_hNotifySignal);
    }
}

void CU3vStream::NotificationLostProcess()
{
    int32_t index;
    {
        Orvu::CCsAutoLock lock(m_streamLock, true);
        index = m_iFirstBusyIndex;
    }
    UC_CALLBACK_LOST_IMAGE callback;
    void* context;
    if (!BeginCall(m_pLostCallback, m_pLostContext, &callback, &context))
        return;
    if (index >= 0) {
        UC_WriteLogApiF(UC_LOG_ERROR, "  Callback LostImage(index=%d)", index);
        callback(m_hCam, GetStreamHandle(), static_cast<uint32_t>(index), context);
    }
    EndCall();
    Orvu::CCsAutoLock lock(m_streamLock, true);
    m_iFirstBusyIndex = -1;
    if (m_ullAcquiredCount != m_ullNotifiedCount) {
        m_bAcquiredPending = true;
        UC_SysSetSignal(m_hNotifySignal);
    }
}

template <class Callback>
uint32_t CU3vStream::SetCallback(Callback& target, void*& targetContext, void* pContext, Callback pCallback)
{
    // Held across the wait: the condition wait releases the mutex while it sleeps and takes it
    // again before checking.
    std::unique_lock<std::mutex> lock(m_callbackMutex);
    target = pCallback;
    targetContext = pContext;
    // No call of the replaced callback begins from here on; one that runs is waited for, so
    // that its context may go once this returns. Not from that call itself, nor inside a
    // node map's lock, which the running call may wait for: that call ends normally.
    if (m_pRunningCallback == &target && !IsCallingBack() && !GenApi::IsNodeMapLockHeld()) {
        // Snapshot of the calls begun so far; the next EndCall raises the ended count to at least
        // this, so later calls cannot keep the wait going.
        const uint64_t running = m_ullCallsBegun;
        m_callEnded.wait(lock, [&] { return m_ullCallsEnded >= running; });
    }
    return U3V_CAM_API_STS_SUCCESS;
}

template <class Callback>
bool CU3vStream::BeginCall(const Callback& registered, void* const& registeredContext, Callback* pCallback,
                           void** pContext)
{
    // Pointer and context are copied together under the mutex, and the call uses that copy even if
    // a setter replaces them meanwhile.
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    if (registered == nullptr)
        return false;
    *pCallback = registered;
    *pContext = registeredContext;
    // The running callback is recorded by the address of its member, which is how SetCallback
    // tells which of the three kinds is running.
    m_pRunningCallback = &registered;
    ++m_ullCallsBegun;
    return true;
}

void CU3vStream::EndCall()
{
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        m_pRunningCallback = nullptr;
        // Ended catches up with begun; only one call runs at a time, since all three kinds are
        // called from the notification thread.
        m_ullCallsEnded = m_ullCallsBegun;
    }
    // Notified after the mutex is released, so a woken setter can take it at once.
    m_callEnded.notify_all();
}

bool CU3vStream::HasAcquiredCallback()
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    return m_pAcquiredCallback != nullptr;
}

void CU3vStream::TakeCallbacksOff()
{
    // Clears without waiting: a call already running goes on with its own copied pointer and
    // context.
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_pAcquiredCallback = nullptr;
    m_pErrorCallback = nullptr;
    m_pLostCallback = nullptr;
    m_pAcquiredContext = m_pErrorContext = m_pLostContext = nullptr;
}

uint32_t CU3vStream::SetCallbackImageAcquired(void* pContext, UC_CALLBACK_IMAGE_ACQUIRED pCallback)
{
    return SetCallback(m_pAcquiredCallback, m_pAcquiredContext, pContext, pCallback);
}

uint32_t CU3vStream::SetCallbackImageError(void* pContext, UC_CALLBACK_IMAGE_ERROR pCallback)
{
    return SetCallback(m_pErrorCallback, m_pErrorContext, pContext, pCallback);
}

uint32_t CU3vStream::SetCallbackBusyBuffer(void* pContext, UC_CALLBACK_LOST_IMAGE pCallback)
{
    return SetCallback(m_pLostCallback, m_pLostContext, pContext, pCallback);
}

uint32_t CU3vStream::LockApiImageBufferPointer(uint32_t index, _UC_IMAGE_INFO* pInfo)
{
    // With no ring the count is 0 and every index is refused.
    if (index >= m_uiRingCount || pInfo == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    RingSlot& slot = m_pRing[index];
    // The image-acquired callback running on this thread holds the slot until it returns:
    // trying would only wait on itself.
    if (HeldByThisThread(slot) && !slot.bAppLocked) {
        UC_WriteLogApiF(UC_LOG_ERROR,
                        "  LockApiImageBufferPointer: slot %u is held by the image acquired callback that is running "
                        "on this thread",
                        index);
        return U3V_CAM_API_STS_BUSY;
    }
    // A second lock of a slot this thread already took through this entry point is not recursive:
    // the tries fail and after about 50 ms it answers UNSUCCESSFUL.
    if (!TryBriefly(slot.lock))
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    // Marked as the application's, so Unlock, Close and Terminate can release it from any thread.
    slot.bAppLocked = true;
    slot.holder.store(pthread_self());
    FillImageInfo(slot, pInfo);
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t CU3vStream::UnlockApiImageBufferPointer(uint32_t index)
{
    if (index >= m_uiRingCount)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    RingSlot& slot = m_pRing[index];
    // Only a lock that the application took is released here.
    if (slot.bAppLocked)
        ReleaseSlot(slot);
    return U3V_CAM_API_STS_SUCCESS;
}

bool CU3vStream::TryBriefly(Orvu::CMyCriticalSection& lock)
{
    // Six tries with 10 ms sleeps between them and none after the last: about 50 ms at most before
    // giving up.
    for (int attempt = 0; attempt < 6; ++attempt) {
        if (lock.Try())
            return true;
        if (attempt < 5) {
            usleep(10 * 1000);
            sched_yield();
        }
    }
    return false;
}

uint32_t CU3vStream::GetCurrentApiImageBufferIndex(uint32_t* puiIndex)
{
    if (puiIndex == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    // The stream lock is only tried here, then released with a plain Unlock; with no frame yet the
    // index -1 comes out as 0xFFFFFFFF.
    if (!TryBriefly(m_streamLock))
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    *puiIndex = static_cast<uint32_t>(m_iCurrentIndex);
    m_streamLock.Unlock();
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t CU3vStream::GetImage(void* pBuffer, uint32_t* puiSize, _UC_IMAGE_INFO* pInfo)
{
    if (pBuffer == nullptr || puiSize == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    int32_t current;
    {
        Orvu::CCsAutoLock lock(m_streamLock, true);
        current = m_iCurrentIndex;
    }
    // Before the first completed frame there is no slot to read.
    if (current < 0)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    RingSlot& slot = m_pRing[current];
    // A caller that holds the newest slot already (through the lock entry point, or inside
    // its image-acquired callback) reads it as it is: waiting would wait on itself.
    if (HeldByThisThread(slot))
        return CopySlot(slot, pBuffer, puiSize, pInfo);
    // Inside a node map's lock the slot is only tried: the image callback that holds it may
    // be waiting for that lock.
    if (GenApi::IsNodeMapLockHeld()) {
        if (!TryBriefly(slot.lock))
            return U3V_CAM_API_STS_BUSY;
        const uint32_t status = CopySlot(slot, pBuffer, puiSize, pInfo);
        slot.lock.Unlock();
        return status;
    }
    // Elsewhere the slot is waited for, as long as its holder keeps it.
    Orvu::CCsAutoLock slotLock(slot.lock, true);
    return CopySlot(slot, pBuffer, puiSize, pInfo);
}

uint32_t CU3vStream::CopySlot(const RingSlot& slot, void* pBuffer, uint32_t* puiSize, _UC_IMAGE_INFO* pInfo) const
{
    // A slot that never held a frame answers EMPTY_COMPLETE_QUEUE; a failed frame answers with its
    // own status.
    if (slot.hBuf == 0)
        return U3V_CAM_API_STS_EMPTY_COMPLETE_QUEUE;
    if (slot.uiStatus != U3V_CAM_API_STS_SUCCESS)
        return slot.uiStatus;
    // The caller's buffer must hold the largest payload, not just this frame: a 1000-byte frame of
    // a stream opened for 4096 needs 4096.
    if (*puiSize < m_stBufInfo.MaxPayloadSize)
        return U3V_CAM_API_STS_BUFFER_TOO_SMALL;
    // A stored size above the open's maximum is refused rather than copied.
    if (slot.uiSize > m_stBufInfo.MaxPayloadSize)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    // Copies the frame's own size, then reports it back through puiSize.
    memcpy(pBuffer, slot.pPayload, slot.uiSize);
    *puiSize = slot.uiSize;
    if (pInfo != nullptr)
        FillImageInfo(slot, pInfo);
    return U3V_CAM_API_STS_SUCCESS;
}
