// A stand-in transport library for the camera library's tests; see FakeTransport.h.
// Built once complete and once without one required (or the optional) entry point.
#include "FakeTransport.h"

#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "SignalObject.h"
#include "U3vApi.h"

// Default visibility keeps these names in the dynamic symbol table whatever visibility the rest of
// the build uses.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Fixed handles: every open hands out the same value, and the stream calls that check a handle
// compare against it.
constexpr U3V_HANDLE kDevice = 0x1000;
constexpr U3V_HANDLE kStream = 0x2000;
constexpr U3V_HANDLE kEvent = 0x3000;

// An injected failure: the status the call returns and the status written into its acknowledge
// header.
struct Failure {
    uint32_t transport;
    uint16_t ack;
};

// All fake state is shared by every entry point and test hook and is guarded by lock.
struct State {
    std::mutex lock;
    bool initialised = false;
    bool open = false;
    std::map<uint64_t, uint32_t> words;
    std::vector<FakeRegCall> calls;
    std::map<int, Failure> failures;  // by call number
    int callNumber = 0;
    int ackExtraBytes = 0;  // added to the byte counts that acknowledges report
    // Counted per iFlg 0 to 2 by U3vDevResetPipe; other values are not counted.
    int pipeResets[3] = {};
    bool streamOpen = false;
    bool refuseStreamPuts = false;  // the camera is gone: queued requests are refused
    // Taken from the stream open and set after each completion or flush, so a waiting reader
    // wakes.
    _U3V_SIG_HANDLE* streamSignal = nullptr;
    _U3V_STRM_BUF_INFO streamInfo = {};
    // Requests move from queued to completed; the fake only holds the caller's pointers and never
    // frees them.
    std::deque<_U3V_STRM_REQ*> queued;
    std::deque<_U3V_STRM_REQ*> completed;
    bool eventOpen = false;
    _U3V_SIG_HANDLE* eventSignal = nullptr;
    std::deque<_U3V_EVT_REQ*> eventQueued;
    std::deque<_U3V_EVT_REQ*> eventCompleted;
};

State& S()
{
    // A function-local static is created on first use and lives as long as the library.
    static State state;
    return state;
}

// The caller must hold lock. Initialisation, the open flags, the stream and event queues,
// ackExtraBytes and refuseStreamPuts are left as they are.
void ResetState()
{
    State& s = S();
    s.words.clear();
    s.calls.clear();
    s.failures.clear();
    s.callNumber = 0;
    memset(s.pipeResets, 0, sizeof(s.pipeResets));
    // Bootstrap registers: SBRM at 0x10000 with the SIRM and EIRM behind it; 512-byte limits.
    s.words[0x1D8] = 0x10000;
    s.words[0x1DC] = 0;
    s.words[0x10000 + 0x20] = 0x20000;
    s.words[0x10000 + 0x24] = 0;
    s.words[0x10000 + 0x2C] = 0x30000;
    s.words[0x10000 + 0x30] = 0;
    s.words[0x10000 + 0x14] = 512;
    s.words[0x10000 + 0x18] = 512;
}

// One register transfer: records it, applies an injected failure, else reads or writes
// the word map (unknown words read as their own address, so tests see where data came from).
U3V_API_STATUS RegCall(bool write, uint64_t address, uint16_t words, void* data, _U3V_CTRL_HDR* ack,
                       uint16_t* written)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    // Before initialisation nothing is recorded and the call number does not advance.
    if (!s.initialised)
        return U3V_API_STS_NOT_INITIALIZED;
    // Zero-word transfers are refused before being recorded, so they use no call number.
    if (words == 0)
        return U3V_API_STS_INVALID_PARAMETER;
    s.calls.push_back({write, address, words});
    // Every recorded call takes a number, whether it succeeds or fails; injected failures are
    // keyed on it.
    int number = s.callNumber++;
    // The header is cleared first, so a failed call's acknowledge carries only the injected
    // status.
    if (ack != nullptr)
        memset(ack, 0, sizeof(*ack));
    auto failure = s.failures.find(number);
    if (failure != s.failures.end()) {
        if (ack != nullptr)
            ack->status = failure->second.ack;
        // A failed call leaves the word map and the caller's buffer untouched.
        return failure->second.transport;
    }
    auto* bytes = static_cast<uint8_t*>(data);
    // Example: reading 2 words at 0x100 with nothing stored there yields 0x100 and 0x104.
    for (uint16_t i = 0; i < words; ++i) {
        uint64_t a = address + 4ull * i;
        if (write) {
            uint32_t value;
            memcpy(&value, bytes + 4 * i, 4);
            s.words[a] = value;
        } else {
            auto it = s.words.find(a);
            uint32_t value = it != s.words.end() ? it->second : static_cast<uint32_t>(a);
            memcpy(bytes + 4 * i, &value, 4);
        }
    }
    if (ack != nullptr)
        ack->scd_length = static_cast<uint16_t>((write ? 4 : 4 * words) + s.ackExtraBytes);
    if (written != nullptr)
        *written = static_cast<uint16_t>(4 * words + s.ackExtraBytes);
    return U3V_API_STS_SUCCESS;
}

}  // namespace

// ---- test hooks ---------------------------------------------------------------------------

FAKE_EXPORT void fake_reset()
{
    std::lock_guard<std::mutex> lock(S().lock);
    ResetState();
}

FAKE_EXPORT void fake_set_word(uint64_t address, uint32_t value)
{
    std::lock_guard<std::mutex> lock(S().lock);
    S().words[address] = value;
}

FAKE_EXPORT uint32_t fake_get_word(uint64_t address)
{
    std::lock_guard<std::mutex> lock(S().lock);
    auto it = S().words.find(address);
    return it != S().words.end() ? it->second : 0xDEADBEEF;
}

// The full count is returned even when it exceeds capacity, and the whole record is cleared, so
// calls beyond capacity are lost.
FAKE_EXPORT int fake_reg_calls(FakeRegCall* calls, int capacity)
{
    std::lock_guard<std::mutex> lock(S().lock);
    int n = static_cast<int>(S().calls.size());
    for (int i = 0; i < n && i < capacity; ++i)
        calls[i] = S().calls[i];
    S().calls.clear();
    return n;
}

FAKE_EXPORT void fake_fail_reg_call(int n, uint32_t transportStatus, uint16_t ackStatus)
{
    std::lock_guard<std::mutex> lock(S().lock);
    // The key is absolute (now + n), so n = 0 hits the next call; setting the same call twice
    // keeps the later failure, and a reset drops all of them.
    S().failures[S().callNumber + n] = {transportStatus, ackStatus};
}

FAKE_EXPORT void fake_set_ack_extra(int bytes)
{
    std::lock_guard<std::mutex> lock(S().lock);
    S().ackExtraBytes = bytes;
}

// -1 marks an iFlg outside 0 to 2.
FAKE_EXPORT int fake_pipe_resets(uint32_t iFlg)
{
    std::lock_guard<std::mutex> lock(S().lock);
    return iFlg < 3 ? S().pipeResets[iFlg] : -1;
}

FAKE_EXPORT void fake_refuse_stream_puts(bool refuse)
{
    std::lock_guard<std::mutex> lock(S().lock);
    S().refuseStreamPuts = refuse;
}

FAKE_EXPORT int fake_queued_stream()
{
    std::lock_guard<std::mutex> lock(S().lock);
    return static_cast<int>(S().queued.size());
}

// Completes the oldest queued request, or answers -1 when none is queued.
FAKE_EXPORT int fake_complete_stream(uint32_t status, uint32_t payloadSize, uint64_t blockId)
{
    _U3V_SIG_HANDLE* signal;
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        if (s.queued.empty())
            return -1;
        _U3V_STRM_REQ* req = s.queued.front();
        s.queued.pop_front();
        req->Status = status;
        req->PayloadSize = payloadSize;
        if (req->pLeader != nullptr) {
            auto* leader = static_cast<uint8_t*>(req->pLeader);
            memset(leader, 0, kU3vLeaderSize);
            memcpy(leader, "U3VL", 4);
            memcpy(leader + 8, &blockId, 8);
            const uint16_t imagePayload = 1;
            memcpy(leader + 18, &imagePayload, 2);
            // The height follows from the payload at 16 pixels a row: 4096 bytes gives 256 rows.
            uint32_t pixelFormat = 0x01080001, width = 16, height = payloadSize / 16;
            memcpy(leader + 28, &pixelFormat, 4);
            memcpy(leader + 32, &width, 4);
            memcpy(leader + 36, &height, 4);
        }
        if (req->pTrailer != nullptr) {
            auto* trailer = static_cast<uint8_t*>(req->pTrailer);
            memset(trailer, 0, kU3vTrailerSize);
            memcpy(trailer, "U3VT", 4);
            memcpy(trailer + 8, &blockId, 8);
        }
        // At most 8 bytes of the block id go to the payload's start; a 3-byte payload gets only 3.
        memcpy(req->pPayload, &blockId, payloadSize < 8 ? payloadSize : 8);
        s.completed.push_back(req);
        signal = s.streamSignal;
    }
    // The signal is set after the lock is released, so a woken reader can call U3vStrmGetRequest,
    // which takes the same lock.
    orvu::SignalSet(signal);
    return 0;
}

FAKE_EXPORT int fake_complete_event(uint16_t eventId, const void* data, uint16_t length)
{
    _U3V_SIG_HANDLE* signal;
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        if (s.eventQueued.empty())
            return -1;
        _U3V_EVT_REQ* req = s.eventQueued.front();
        s.eventQueued.pop_front();
        req->Status = 0;
        req->prefix = 0x45563355;
        req->flags = 0;
        req->length = length;
        req->event_id = eventId;
        req->timestamp = 1234;
        // length bytes are copied only when both the request buffer and the data are given.
        if (req->pData != nullptr && data != nullptr)
            memcpy(req->pData, data, length);
        s.eventCompleted.push_back(req);
        signal = s.eventSignal;
    }
    orvu::SignalSet(signal);
    return 0;
}

// ---- the transport's entry points ---------------------------------------------------------

FAKE_EXPORT U3V_API_STATUS U3vSysInitialize()
{
    std::lock_guard<std::mutex> lock(S().lock);
    if (S().initialised)
        return U3V_API_STS_ALREADY_INITIALIZED;
    S().initialised = true;
    // The reset runs on each initialisation, so words set before it are lost.
    ResetState();
    return U3V_API_STS_SUCCESS;
}

FAKE_EXPORT U3V_API_STATUS U3vSysTerminate()
{
    std::lock_guard<std::mutex> lock(S().lock);
    // Terminating leaves the stream and event queues and their open flags as they are.
    S().initialised = false;
    S().open = false;
    return U3V_API_STS_SUCCESS;
}

FAKE_EXPORT U3V_API_STATUS U3vSysGetInformation(uint32_t type, uint64_t* pSize, char* pBuf)
{
    if (pSize == nullptr || (type != 1 && type != 2))
        return U3V_API_STS_INVALID_PARAMETER;
    const char* text = type == 1 ? "1.0.26.0" : "1.0.1";
    uint64_t size = strlen(text) + 1;
    // A null buffer only asks for the size; the size includes the terminator.
    if (pBuf != nullptr) {
        if (*pSize < size)
            return U3V_API_STS_BUFFER_TOO_SMALL;
        memcpy(pBuf, text, size);
    }
    *pSize = size;
    return U3V_API_STS_SUCCESS;
}

FAKE_EXPORT U3V_API_STATUS U3vSysGetNumOfDevices(uint32_t* pNum)
{
    if (pNum == nullptr)
        return U3V_API_STS_INVALID_PARAMETER;
    *pNum = 1;
    return U3V_API_STS_SUCCESS;
}

// Only index 1 exists, and only one open device is allowed at a time.
FAKE_EXPORT U3V_API_STATUS U3vDevOpen(uint32_t iIdx, _U3V_SIG_HANDLE*, U3V_HANDLE* phDev)
{
    std::lock_guard<std::mutex> lock(S().lock);
    if (iIdx != 1)
        return U3V_API_STS_INVALID_DEVICE_INDEX;
    if (S().open)
        return U3V_API_STS_ALREADY_OPENED;
    S().open = true;
    *phDev = kDevice;
    return U3V_API_STS_SUCCESS;
}

FAKE_EXPORT U3V_API_STATUS U3vDevClose(U3V_HANDLE hDev)
{
    std::lock_guard<std::mutex> lock(S().lock);
    if (hDev != kDevice || !S().open)
        return U3V_API_STS_INVALID_DEVICE_HANDLE;
    S().open = false;
    return U3V_API_STS_SUCCESS;
}

FAKE_EXPORT U3V_API_STATUS U3vDevReadMem(U3V_HANDLE, uint64_t iAdrs, uint16_t iNum, bool, _U3V_CTRL_HDR* pAckHeader,
                                         void* pReadData)
{
    return RegCall(false, iAdrs, iNum, pReadData, pAckHeader, nullptr);
}

FAKE_EXPORT U3V_API_STATUS U3vDevWriteMem(U3V_HANDLE, uint64_t iAdrs, uint16_t iNum, const void* pWriteData, bool,
                                          _U3V_CTRL_HDR* pAckHeader, uint16_t* pWritten)
{
    return RegCall(true, iAdrs, iNum, const_cast<void*>(pWriteData), pAckHeader, pWritten);
}

// Types 1 to 8 are accepted; entry 0 is never used and type 8 yields an empty text.
FAKE_EXPORT U3V_API_STATUS U3vDevGetInformation(U3V_HANDLE, uint32_t, uint32_t type, uint64_t* pSize, char* pBuf)
{
    static const char* const kTexts[] = {"", "Orvu", "OC-FAKE", "OC", "1.2.3", "fake", "FAKE0001", ""};
    if (pSize == nullptr || type == 0 || type > 8)
        return U3V_API_STS_INVALID_PARAMETER;
    const char* text = type < 8 ? kTexts[type] : "";
    uint64_t n = strlen(text);
    if (pBuf == nullptr) {
        *pSize = n + 1;
        return U3V_API_STS_SUCCESS;
    }
    if (*pSize < n + 1)
        return U3V_API_STS_BUFFER_TOO_SMALL;
    memcpy(pBuf, text, n + 1);
    *pSize = n + 1;
    return U3V_API_STS_SUCCESS;
}

// These accept any handle and do nothing.
FAKE_EXPORT U3V_API_STATUS U3vDevGetTimeout(U3V_HANDLE, U3V_TIMEOUT_INFO*) { return U3V_API_STS_SUCCESS; }
FAKE_EXPORT U3V_API_STATUS U3vDevSetTimeout(U3V_HANDLE, U3V_TIMEOUT_INFO*) { return U3V_API_STS_SUCCESS; }
FAKE_EXPORT U3V_API_STATUS U3vDevAbortPipe(U3V_HANDLE, uint32_t) { return U3V_API_STS_SUCCESS; }

FAKE_EXPORT U3V_API_STATUS U3vDevResetPipe(U3V_HANDLE, uint32_t iFlg)
{
    std::lock_guard<std::mutex> lock(S().lock);
    // An out-of-range iFlg is accepted but not counted.
    if (iFlg < 3)
        ++S().pipeResets[iFlg];
    return U3V_API_STS_SUCCESS;
}

// pInfo is written without a null check.
FAKE_EXPORT U3V_API_STATUS U3vDevGetParentAdpInfo(U3V_HANDLE, uint32_t, U3V_PARENT_ADP_INFO* pInfo)
{
    pInfo->MaxTransferSize = 65536;
    pInfo->DeviceAddress = 7;
    pInfo->BusNumber = 2;
    return U3V_API_STS_SUCCESS;
}

#ifndef FAKE_WITHOUT_DEV_RESET
FAKE_EXPORT U3V_API_STATUS U3vDevReset(U3V_HANDLE) { return U3V_API_STS_SUCCESS; }
#endif

// The device handle is not checked; only one stream may be open.
FAKE_EXPORT U3V_API_STATUS U3vStrmOpen(U3V_HANDLE, _U3V_SIG_HANDLE* pSignal, _U3V_STRM_BUF_INFO* pInfo,
                                       U3V_HANDLE* phStrm)
{
    std::lock_guard<std::mutex> lock(S().lock);
    if (S().streamOpen)
        return U3V_API_STS_ALREADY_OPENED;
    // A zero packet size is replaced by kU3vMaxTransferSize, and the leader and trailer sizes are
    // written back for the caller to allocate.
    if (pInfo->MaxPacketSize == 0)
        pInfo->MaxPacketSize = kU3vMaxTransferSize;
    pInfo->LeaderSize = kU3vLeaderSize;
    pInfo->TrailerSize = kU3vTrailerSize;
    S().streamOpen = true;
    S().streamSignal = pSignal;
    S().streamInfo = *pInfo;
    *phStrm = kStream;
    return U3V_API_STS_SUCCESS;
}

FAKE_EXPORT U3V_API_STATUS U3vStrmClose(U3V_HANDLE hStrm)
{
    std::lock_guard<std::mutex> lock(S().lock);
    if (hStrm != kStream || !S().streamOpen)
        return U3V_API_STS_INVALID_STREAM_HANDLE;
    S().streamOpen = false;
    // Queued and completed requests are dropped without being flushed or signalled.
    S().queued.clear();
    S().completed.clear();
    return U3V_API_STS_SUCCESS;
}

FAKE_EXPORT U3V_API_STATUS U3vStrmPutRequest(U3V_HANDLE hStrm, _U3V_STRM_REQ* pRequest)
{
    std::lock_guard<std::mutex> lock(S().lock);
    if (hStrm != kStream || !S().streamOpen)
        return U3V_API_STS_INVALID_STREAM_HANDLE;
    // The refusal is checked after the handle check, so a bad handle still reports
    // INVALID_STREAM_HANDLE.
    if (S().refuseStreamPuts)
        return U3V_API_STS_IO_DEVICE_ERROR;
    S().queued.push_back(pRequest);
    return U3V_API_STS_SUCCESS;
}

FAKE_EXPORT U3V_API_STATUS U3vStrmGetRequest(U3V_HANDLE hStrm, _U3V_STRM_REQ** ppRequest)
{
    std::lock_guard<std::mutex> lock(S().lock);
    if (hStrm != kStream || !S().streamOpen)
        return U3V_API_STS_INVALID_STREAM_HANDLE;
    if (S().completed.empty())
        return U3V_API_STS_EMPTY_COMPLETE_QUEUE;
    *ppRequest = S().completed.front();
    S().completed.pop_front();
    return U3V_API_STS_SUCCESS;
}

FAKE_EXPORT U3V_API_STATUS U3vStrmFlushRequest(U3V_HANDLE hStrm)
{
    _U3V_SIG_HANDLE* signal;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        if (hStrm != kStream || !S().streamOpen)
            return U3V_API_STS_INVALID_STREAM_HANDLE;
        // Queued requests keep their order as they move to completed, each marked as flushed.
        for (_U3V_STRM_REQ* req : S().queued) {
            req->Status = U3V_REQ_STS_FLUSH_REQUESTED;
            S().completed.push_back(req);
        }
        S().queued.clear();
        signal = S().streamSignal;
    }
    // The signal is set even when nothing was queued.
    orvu::SignalSet(signal);
    return U3V_API_STS_SUCCESS;
}

#ifndef FAKE_WITHOUT_LOST_COUNT
// This is left out of the build without the optional entry point; otherwise it always reports 3
// lost.
FAKE_EXPORT U3V_API_STATUS U3vStrmGetLostCount(U3V_HANDLE, uint64_t* pCount)
{
    *pCount = 3;
    return U3V_API_STS_SUCCESS;
}
#endif

FAKE_EXPORT U3V_API_STATUS U3vEvtOpen(U3V_HANDLE, _U3V_SIG_HANDLE* pSignal, uint32_t, U3V_HANDLE* phEvt)
{
    std::lock_guard<std::mutex> lock(S().lock);
    if (S().eventOpen)
        return U3V_API_STS_ALREADY_OPENED;
    S().eventOpen = true;
    S().eventSignal = pSignal;
    *phEvt = kEvent;
    return U3V_API_STS_SUCCESS;
}

// The event calls check no handle; closing drops both event queues.
FAKE_EXPORT U3V_API_STATUS U3vEvtClose(U3V_HANDLE)
{
    std::lock_guard<std::mutex> lock(S().lock);
    S().eventOpen = false;
    S().eventQueued.clear();
    S().eventCompleted.clear();
    return U3V_API_STS_SUCCESS;
}

FAKE_EXPORT U3V_API_STATUS U3vEvtPutRequest(U3V_HANDLE, _U3V_EVT_REQ* pstReq)
{
    std::lock_guard<std::mutex> lock(S().lock);
    S().eventQueued.push_back(pstReq);
    return U3V_API_STS_SUCCESS;
}

FAKE_EXPORT U3V_API_STATUS U3vEvtGetRequest(U3V_HANDLE, _U3V_EVT_REQ** ppstReq)
{
    std::lock_guard<std::mutex> lock(S().lock);
    if (S().eventCompleted.empty())
        return U3V_API_STS_EMPTY_COMPLETE_QUEUE;
    *ppstReq = S().eventCompleted.front();
    S().eventCompleted.pop_front();
    return U3V_API_STS_SUCCESS;
}

// Unlike the stream flush, this moves the requests without setting the event signal.
FAKE_EXPORT U3V_API_STATUS U3vEvtFlushRequest(U3V_HANDLE)
{
    std::lock_guard<std::mutex> lock(S().lock);
    for (_U3V_EVT_REQ* req : S().eventQueued) {
        req->Status = U3V_REQ_STS_FLUSH_REQUESTED;
        S().eventCompleted.push_back(req);
    }
    S().eventQueued.clear();
    return U3V_API_STS_SUCCESS;
}

// The log entry points all succeed and do nothing.
FAKE_EXPORT uint32_t U3vLogInitializeMem(uint32_t, uint32_t) { return 0; }
FAKE_EXPORT uint32_t U3vLogInitializeFile(const char*, bool, uint32_t) { return 0; }
FAKE_EXPORT uint32_t U3vLogTerminate() { return 0; }
FAKE_EXPORT uint32_t U3vLogWrite(uint32_t, const char*) { return 0; }
FAKE_EXPORT uint32_t U3vLogMemFlush() { return 0; }
FAKE_EXPORT uint32_t U3vLogOutMemToFile(const char*) { return 0; }
