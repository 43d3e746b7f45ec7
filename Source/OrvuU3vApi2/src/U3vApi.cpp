// The exported entry points: each checks its arguments in a fixed order, runs the work of
// its channel and traces ENTER/EXIT into the transport log.
#include "U3vApi.h"

#include <libusb.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "LogModule.h"
#include "U3V_TimerCtrl.h"
#include "U3vControl.h"
#include "U3vControlPacket.h"
#include "U3vDevice.h"
#include "U3vDeviceInfo.h"
#include "U3vDiscovery.h"
#include "U3vEvent.h"
#include "U3vLog.h"
#include "U3vProbe.h"
#include "U3vStream.h"
#include "U3vTrace.h"

// This flag is set only after g_pTimerCtrl and g_pDiscovery both hold live objects, and
// U3vSysTerminate clears it. Every entry point that uses the globals checks it first.
uint8_t g_bInitFlg = 0;
// These pointers own their objects: U3vSysInitialize creates them with new and U3vSysTerminate
// deletes them.
void* g_pTimerCtrl = nullptr;
void* g_pDiscovery = nullptr;

namespace {

using ull = unsigned long long;
using RecordPtr = std::shared_ptr<U3V_DeviceInfo>;

// Type 2 of U3vSysGetInformation returns this string, with its terminator included in the size.
constexpr const char* kLibraryVersion = "1.0.1";
// This is the number of bytes probed for every signal pointer that a caller passes in.
constexpr size_t kSignalProbeBytes = sizeof(_U3V_SIG_HANDLE);

// Both casts give null before initialisation and after termination. Callers therefore test
// Initialized() first; U3vGetDeviceInfo tests Discovery() itself instead.
U3V_Discovery* Discovery() { return static_cast<U3V_Discovery*>(g_pDiscovery); }
U3V_TimerCtrl* TimerPool() { return static_cast<U3V_TimerCtrl*>(g_pTimerCtrl); }
bool Initialized() { return g_bInitFlg != 0; }

// Anything thrown inside an entry point (allocation failure, range error) becomes -1.
template <typename Body>
U3V_API_STATUS Guarded(Body&& body) {
    // A normal return passes the body's status through unchanged. The wrapper covers only the
    // body, so the ENTER and EXIT traces around it still run.
    try {
        return body();
    } catch (...) {
        return U3V_API_STS_UNSUCCESSFUL;
    }
}

U3V_API_STATUS WaitResult(orvu::SignalWaitResult result) {
    // Signalled maps to success and TimedOut to timeout. Every other wait result becomes
    // U3V_API_STS_UNSUCCESSFUL.
    switch (result) {
    case orvu::SignalWaitResult::Signalled:
        return U3V_API_STS_SUCCESS;
    case orvu::SignalWaitResult::TimedOut:
        return U3V_API_STS_TIMEOUT;
    default:
        return U3V_API_STS_UNSUCCESSFUL;
    }
}

// The stream (event) of the record whose stream (event) has this handle, or none.
std::shared_ptr<U3V_Stream> FindStream(U3V_HANDLE hStrm, RecordPtr* record) {
    *record = Discovery()->IsStreamHandleValid(hStrm);
    // The record is written back even when no stream is returned. Callers use it for the removal
    // check and the diagnostics.
    if (!*record) return nullptr;
    auto stream = (*record)->Stream();
    // The handle must equal the Id of the stream the record holds now. A handle of a stream that
    // has since been replaced therefore finds nothing.
    return stream && stream->Id() == hStrm ? stream : nullptr;
}

std::shared_ptr<U3V_Event> FindEvent(U3V_HANDLE hEvt, RecordPtr* record) {
    *record = Discovery()->IsEventHandleValid(hEvt);
    if (!*record) return nullptr;
    auto event = (*record)->Event();
    // This applies the same rule as FindStream to the record's current event.
    return event && event->Id() == hEvt ? event : nullptr;
}

// Reads a caller word for a trace text only when it can be read.
uint32_t TraceWord(const void* p) {
    // The value is 0 for a null or unreadable pointer, so building a trace text never faults on a
    // caller buffer. The memcpy also allows any alignment.
    if (p == nullptr || U3vProbeRead({{p, 4}}) != U3V_API_STS_SUCCESS) return 0;
    uint32_t word;
    memcpy(&word, p, 4);
    return word;
}

// Logs a failed stream request with the camera's stream settings, leader and trailer.
void StreamRequestDiagnostics(const RecordPtr& record, const _U3V_STRM_REQ* request) {
    const uint32_t status = request->Status;
    // Diagnostics run only when the log is open at error level or finer. Only statuses 1 to 5 and
    // 0xFFFFFFFF are reported.
    if (!U3vLogActive() || U3v_GetLogLevel() > orvu::LOG_LEVEL_ERROR) return;
    if (!((status >= 1 && status <= 5) || status == 0xFFFFFFFFu)) return;
    char text[512];
    snprintf(text, sizeof text, "\n Request Status Error! (0x%08X)\n", status);
    _U3v_WriteLog2(orvu::LOG_LEVEL_ERROR, text);
    snprintf(text, sizeof text, " PayloadSize=%d\n", static_cast<int>(request->PayloadSize));
    _U3v_WriteLog2(orvu::LOG_LEVEL_ERROR, text);

    struct Register {
        const char* format;
        uint64_t address;
    };
    // Each register is read as one acknowledged word through U3vDevReadMem, and its line is
    // written only when the read and the ack status both succeed. A register that fails is skipped
    // silently.
    static const Register kRegisters[] = {
        {" Width=%d\n", 0x202098},
        {" Height=%d\n", 0x2020A0},
        {" PixelCoding=%d\n", 0x2020DC},
        {" SIPayloadTransferSize=%d\n", 0x2001C},
        {" SIPayloadTransferCount=%d\n", 0x20020},
        {" SIPayloadFinalTransfer1Size=%d\n", 0x20024},
        {" SIPayloadFinalTransfer2Size=%d\n", 0x20028},
        {" SIRequiredPayloadSize=%d\n", 0x20008},
    };
    auto device = record->Device();
    // Without an attached device the handle is 0. RequestCore then refuses every read, so only the
    // status and payload lines appear.
    const U3V_HANDLE hDev = device ? device->Id() : 0;
    for (const Register& reg : kRegisters) {
        _U3V_CTRL_HDR header{};
        uint32_t value = 0;
        if (U3vDevReadMem(hDev, reg.address, 1, true, &header, &value) == U3V_API_STS_SUCCESS && header.status == 0) {
            snprintf(text, sizeof text, reg.format, static_cast<int>(value));
            _U3v_WriteLog2(orvu::LOG_LEVEL_DEBUG, text);
        }
    }
    // The lambda dumps bytes in hex, 16 to a line. It reuses text as scratch space for each byte
    // and returns the whole dump as one string.
    auto dump = [&text](const char* title, const void* bytes, size_t count) {
        std::string out = title;
        const uint8_t* p = static_cast<const uint8_t*>(bytes);
        for (size_t i = 0; i < count; ++i) {
            if (i % 16 == 0) out += "\n";
            snprintf(text, sizeof text, " %02X", p[i]);
            out += text;
        }
        return out;
    };
    // The leader and trailer are dumped at their fixed sizes, and only when the request names a
    // buffer for them.
    if (request->pLeader != nullptr)
        _U3v_WriteLog2(orvu::LOG_LEVEL_ERROR, dump(" <LEADER>", request->pLeader, kU3vLeaderSize).c_str());
    if (request->pTrailer != nullptr)
        _U3v_WriteLog2(orvu::LOG_LEVEL_ERROR,
                       (dump("\n <TRAILER>", request->pTrailer, kU3vTrailerSize) + "\n\n").c_str());
}

// The request core behind U3vDevReadMem and U3vDevWriteMem: up to five attempts, the later
// ones after a control pipe reset and a fresh acknowledge reader.
U3V_API_STATUS RequestCore(U3V_HANDLE hDev, uint16_t cmdId, uint64_t address, uint16_t words, void* data, bool bAck,
                           _U3V_CTRL_HDR* header, uint16_t* written) {
    if (!Initialized()) return U3V_API_STS_NOT_INITIALIZED;
    if (hDev == 0) return U3V_API_STS_INVALID_DEVICE_HANDLE;
    // The probe checks only the first word of data, and only when data is given. The whole
    // acknowledge header is probed as well.
    U3V_API_STATUS probe = U3vProbeRead({{data, data != nullptr ? 4u : 0u}, {header, sizeof(_U3V_CTRL_HDR)}});
    if (probe != U3V_API_STS_SUCCESS) return probe;

    // The header is cleared before each attempt. finish copies it to the caller on every exit from
    // here on, so the caller sees the last attempt's acknowledge.
    _U3V_CTRL_HDR local{};
    U3V_API_STATUS result = U3V_API_STS_SUCCESS;
    auto finish = [&](U3V_API_STATUS status) {
        if (header != nullptr) *header = local;
        return status;
    };
    // A failed first attempt is retried at once, and later ones after 1 ms. From the third failure
    // on, the control pipe is reset and the reader rebuilt after each failure. For example, five
    // failures give three resets, and the fifth result is returned.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        local = _U3V_CTRL_HDR{};
        // The record is looked up again on each attempt, so a close or removal between attempts
        // ends the loop with the matching status.
        RecordPtr record = Discovery()->IsDeviceHandleValid(hDev);
        if (!record) return finish(U3V_API_STS_INVALID_DEVICE_HANDLE);
        std::shared_ptr<U3V_Control> control = record->Control();
        if (!control) return finish(U3V_API_STS_INVALID_DEVICE_HANDLE);
        if (record->IsDeviceRemoved()) return finish(U3V_API_STS_DEVICE_NOT_RESPONDING);

        U3V_DciReq request;
        request.channel = control.get();
        request.commandId = cmdId;
        // Each attempt takes a fresh request id.
        request.requestId = control->TakeRequestId();
        request.ack = bAck;
        request.address = address;
        request.data = data;
        request.words = words;
        // Each word is 4 bytes, so 3 words expect 12 bytes back.
        request.expectedBytes = 4u * words;
        request.header = &local;
        request.written = written;
        const U3V_API_STATUS sent = control->OU3V_DciTxRequest(&request);
        // A failed transmit wins; otherwise the status the request finished with is used.
        result = sent != U3V_API_STS_SUCCESS ? sent : request.finalStatus;

        // Only a success whose acknowledge status is also 0 ends the loop. A success with a
        // nonzero ack status retries, and after five attempts it is returned as a success with
        // that header.
        if (result == U3V_API_STS_SUCCESS && local.status == 0) break;
        if (U3vLogActive() && U3v_GetLogLevel() <= orvu::LOG_LEVEL_ERROR) {
            char text[32];
            snprintf(text, sizeof text, " retry(0x%x)\n", result);
            _U3v_WriteLog2(orvu::LOG_LEVEL_DEBUG, text);
        }
        // The attempt number has already advanced when this sleep runs, so the pause before
        // attempt 2 is 0 and every later pause is 1 ms.
        usleep(attempt == 1 ? 0 : 1000);
        if (attempt >= 3) {
            // This calls the exported U3vDevResetPipe, which traces itself, aborts the control
            // reader and clears both control endpoints. Its status is ignored.
            U3vDevResetPipe(hDev, 0);
            // If the reader cannot be rebuilt, the loop ends at once with that status instead of
            // the request's.
            const U3V_API_STATUS rebuilt = control->ReConfigureReader();
            if (rebuilt != U3V_API_STS_SUCCESS) return finish(rebuilt);
        }
    }
    return finish(result);
}

// Bootstrap registers that lead to the camera's stream and event interfaces.
constexpr uint64_t kAbrmSbrmAddress = 0x1D8;
// These are offsets from the SBRM address read at kAbrmSbrmAddress. Each names a two-word register
// holding an interface block address.
constexpr uint64_t kSbrmSirmAddress = 0x20;
constexpr uint64_t kSbrmEirmAddress = 0x2C;

// Reads words of the camera's register space; false when the camera does not answer them.
bool ReadCameraWords(U3V_HANDLE hDev, uint64_t address, uint16_t words, void* data) {
    // The read goes straight to RequestCore, with its retries but without the entry-point traces.
    // data must hold 4 * words bytes.
    _U3V_CTRL_HDR header{};
    return RequestCore(hDev, kU3vCmdReadMem, address, words, data, true, &header, nullptr) == U3V_API_STS_SUCCESS &&
           header.status == 0;
}

// Address of the interface register block that the SBRM names at `sbrmOffset` (SIRM, EIRM);
// 0 when the camera names none or cannot tell.
uint64_t InterfaceRegisters(U3V_HANDLE hDev, uint64_t sbrmOffset) {
    uint64_t sbrm = 0;
    uint64_t block = 0;
    // Each 64-bit address is read as two words straight into a uint64_t. The result is 0 when
    // either read fails or the camera reports 0.
    if (!ReadCameraWords(hDev, kAbrmSbrmAddress, 2, &sbrm) || !ReadCameraWords(hDev, sbrm + sbrmOffset, 2, &block))
        return 0;
    return block;
}

// Why U3vEvtOpen refuses a maximum event size of 0: no request could hold any data.
void EventSizeNote() {
    // The note is written only when the log is open.
    if (!U3vLogActive()) return;
    _U3v_WriteLog2(orvu::LOG_LEVEL_ERROR, "  U3vEvtOpen: maximum event size 0 holds no event data.\n");
}

// The largest event transfer the camera sends: the maximum event transfer length of its event
// interface. A camera that cannot tell is held to the largest packet the event framing can
// announce.
uint32_t EventTransferLimit(U3V_HANDLE hDev) {
    constexpr uint64_t kEiMaximumEventTransferLength = 0x04;
    const uint64_t eirm = InterfaceRegisters(hDev, kSbrmEirmAddress);
    uint32_t limit = 0;
    // A missing event interface, a failed read or a reported 0 all give kU3vEventFramingLimit. A
    // larger report is clamped to it.
    if (eirm == 0 || !ReadCameraWords(hDev, eirm + kEiMaximumEventTransferLength, 1, &limit) || limit == 0)
        return kU3vEventFramingLimit;
    return std::min(limit, kU3vEventFramingLimit);
}

// The largest payload the camera sends: the required payload size of its streaming interface,
// the size of one block with its current settings. A camera that cannot tell is held only to
// the 32-bit size of the stream parameters.
uint32_t StreamPayloadLimit(U3V_HANDLE hDev) {
    constexpr uint64_t kSiRequiredPayloadSize = 0x08;
    const uint64_t sirm = InterfaceRegisters(hDev, kSbrmSirmAddress);
    uint64_t required = 0;
    // UINT32_MAX lets any 32-bit MaxPayloadSize through. A reported size above 32 bits is clamped
    // to UINT32_MAX.
    if (sirm == 0 || !ReadCameraWords(hDev, sirm + kSiRequiredPayloadSize, 2, &required) || required == 0)
        return UINT32_MAX;
    return static_cast<uint32_t>(std::min<uint64_t>(required, UINT32_MAX));
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------------------------------
// System
// ---------------------------------------------------------------------------------------

U3V_API_STATUS U3vSysInitialize() {
    // The debug log is set up before the ENTER trace so that the trace can be written.
    SetU3vDebugLog();
    U3vTraceEnter("U3vSysInitialize");
    // Objects are created in the order timer pool, libusb, discovery, poll. The unique_ptrs free
    // whatever was made when a later step fails, and the globals are set only after every step
    // succeeds.
    U3V_API_STATUS status = Guarded([]() -> U3V_API_STATUS {
        if (Initialized()) return U3V_API_STS_ALREADY_INITIALIZED;
        std::unique_ptr<U3V_TimerCtrl> pool(new (std::nothrow) U3V_TimerCtrl);
        if (!pool) return U3V_API_STS_NO_MEMORY;
        const U3V_API_STATUS created = pool->PoolCreate();
        if (created != U3V_API_STS_SUCCESS) return created;
        // This uses libusb's default context, which U3vSysTerminate releases with
        // libusb_exit(nullptr).
        if (libusb_init(nullptr) != LIBUSB_SUCCESS) return U3V_API_STS_UNSUCCESSFUL;
        std::unique_ptr<U3V_Discovery> discovery(new (std::nothrow) U3V_Discovery);
        if (!discovery) {
            libusb_exit(nullptr);
            return U3V_API_STS_NO_MEMORY;
        }
        // The discovery object is destroyed before libusb_exit, so its destructor still runs with
        // libusb initialised.
        if (!discovery->StartPoll(100)) {
            discovery.reset();
            libusb_exit(nullptr);
            return U3V_API_STS_UNSUCCESSFUL;
        }
        g_pTimerCtrl = pool.release();
        g_pDiscovery = discovery.release();
        // The result of the first scan is ignored. The flag is set last, so entry points see the
        // objects only when all of them are complete.
        Discovery()->Discovery();
        g_bInitFlg = 1;
        return U3V_API_STS_SUCCESS;
    });
    return U3vTraceExit(status, "U3vSysInitialize");
}

U3V_API_STATUS U3vSysTerminate() {
    U3vTraceEnter("U3vSysTerminate");
    // Without initialisation this only traces. With it, teardown reverses set-up: discovery is
    // deleted before libusb_exit, and the timer pool last.
    if (Initialized()) {
        delete Discovery();  // closes every channel and stops the event pump
        g_pDiscovery = nullptr;
        libusb_exit(nullptr);
        delete TimerPool();
        g_pTimerCtrl = nullptr;
        g_bInitFlg = 0;
    }
    U3vTraceExit(U3V_API_STS_SUCCESS, "U3vSysTerminate");
    // The log closes after the EXIT trace, so that trace is still written.
    CloseU3vDebugLog();
    return U3V_API_STS_SUCCESS;
}

// The caller's *pSize is checked against the needed size. With pBuf null only the size is
// returned, and on BUFFER_TOO_SMALL *pSize keeps the caller's value.
U3V_API_STATUS U3vSysGetInformation(uint32_t type, uint64_t* pSize, char* pBuf) {
    U3vTraceEnter("U3vSysGetInformation");
    U3V_API_STATUS status = Guarded([&]() -> U3V_API_STATUS {
        if (!Initialized()) return U3V_API_STS_NOT_INITIALIZED;
        if (pSize == nullptr) return U3V_API_STS_INVALID_PARAMETER;
        const U3V_API_STATUS probe = U3vProbeRead({{pSize, sizeof *pSize}});
        if (probe != U3V_API_STS_SUCCESS) return probe;
        if (type == 1) {
            const libusb_version* v = libusb_get_version();
            char text[64];
            // The libusb version text is copied without a terminator, and its size counts the
            // characters only.
            const int n = snprintf(text, sizeof text, "%d.%d.%d.%d", v->major, v->minor, v->micro, v->nano);
            const uint64_t size = static_cast<uint64_t>(n);
            if (pBuf != nullptr) {
                if (size > *pSize) return U3V_API_STS_BUFFER_TOO_SMALL;
                memcpy(pBuf, text, size);
            }
            *pSize = size;
            return U3V_API_STS_SUCCESS;
        }
        if (type == 2) {
            // The size includes the terminator, so "1.0.1" needs 6 bytes.
            const uint64_t size = strlen(kLibraryVersion) + 1;
            if (pBuf != nullptr) {
                if (*pSize < size) return U3V_API_STS_BUFFER_TOO_SMALL;
                memcpy(pBuf, kLibraryVersion, size);
            }
            *pSize = size;
            return U3V_API_STS_SUCCESS;
        }
        return U3V_API_STS_INVALID_PARAMETER;
    });
    return U3vTraceExit(status, "U3vSysGetInformation");
}

U3V_API_STATUS U3vSysGetNumOfDevices(uint32_t* pNum) {
    U3vTraceEnter("U3vSysGetNumOfDevices");
    U3V_API_STATUS status = Guarded([&]() -> U3V_API_STATUS {
        if (!Initialized()) return U3V_API_STS_NOT_INITIALIZED;
        if (pNum == nullptr) return U3V_API_STS_INVALID_PARAMETER;
        // Devices are rescanned before the count is read, so the count reflects the latest scan.
        if (Discovery()->Discovery() != U3V_API_STS_SUCCESS) return U3V_API_STS_UNSUCCESSFUL;
        *pNum = Discovery()->Count();
        return U3V_API_STS_SUCCESS;
    });
    return U3vTraceExit(status, "U3vSysGetNumOfDevices");
}

U3V_API_STATUS U3vSysCreateSignal(_U3V_SIG_HANDLE* pSignal) {
    U3vTraceEnter("U3vSysCreateSignal");
    // Signal calls need no initialisation, and the signal pointer is not probed.
    if (pSignal == nullptr) return U3vTraceExit(U3V_API_STS_INVALID_PARAMETER, "U3vSysCreateSignal");
    orvu::SignalCreate(pSignal);
    return U3vTraceExit(U3V_API_STS_SUCCESS, "U3vSysCreateSignal");
}

U3V_API_STATUS U3vSysCloseSignal(_U3V_SIG_HANDLE* pSignal) {
    U3vTraceEnter("U3vSysCloseSignal");
    if (pSignal == nullptr) return U3vTraceExit(U3V_API_STS_INVALID_PARAMETER, "U3vSysCloseSignal");
    orvu::SignalClose(pSignal);
    return U3vTraceExit(U3V_API_STS_SUCCESS, "U3vSysCloseSignal");
}

// This takes a 64-bit timeout and skips the traces. U3vSysWaitForSignal widens its 32-bit argument
// and calls it.
U3V_API_STATUS U3vSysWaitForSignalInternal(_U3V_SIG_HANDLE* pSignal, int64_t milliseconds) {
    if (pSignal == nullptr) return U3V_API_STS_INVALID_PARAMETER;
    return WaitResult(orvu::SignalWait(pSignal, milliseconds));
}

U3V_API_STATUS U3vSysWaitForSignal(_U3V_SIG_HANDLE* pSignal, int32_t milliseconds) {
    U3vTraceEnter("U3vSysWaitForSignal");
    const U3V_API_STATUS status = U3vSysWaitForSignalInternal(pSignal, static_cast<int64_t>(milliseconds));
    return U3vTraceExit(status, "U3vSysWaitForSignal");
}

// ---------------------------------------------------------------------------------------
// Device
// ---------------------------------------------------------------------------------------

U3V_API_STATUS U3vDevOpen(uint32_t iIdx, _U3V_SIG_HANDLE* pRemovalSignal, U3V_HANDLE* phDev) {
    U3vTraceEnter("U3vDevOpen,iIdx=%d", static_cast<int>(iIdx));
    U3V_HANDLE opened = 0;
    U3V_API_STATUS status = Guarded([&]() -> U3V_API_STATUS {
        if (!Initialized()) return U3V_API_STS_NOT_INITIALIZED;
        if (phDev == nullptr) return U3V_API_STS_INVALID_PARAMETER;
        // Both the handle slot and the removal-signal slot are probed before any record is
        // touched.
        const U3V_API_STATUS probe = U3vProbeRead({{phDev, sizeof *phDev}, {pRemovalSignal, kSignalProbeBytes}});
        if (probe != U3V_API_STS_SUCCESS) return probe;
        RecordPtr record = Discovery()->RecordAt(iIdx);
        if (!record) return U3V_API_STS_INVALID_DEVICE_INDEX;
        if (record->IsDeviceRemoved()) return U3V_API_STS_DEVICE_NOT_RESPONDING;
        // A record that already holds either a device or a control channel counts as open.
        if (record->Device() || record->Control()) return U3V_API_STS_ALREADY_OPENED;

        auto device = std::make_shared<U3V_Device>();
        // A device that fails to open is returned without cleanup. After that point, a failure
        // closes the control channel and calls RefuseOpen on the record.
        U3V_API_STATUS result = device->OpenDevice(record);
        if (result != U3V_API_STS_SUCCESS) return result;
        auto control = std::make_shared<U3V_Control>(record, device, pRemovalSignal);
        result = control->OpenControl();
        if (result == U3V_API_STS_SUCCESS) result = record->AttachOpen(device, control);
        if (result != U3V_API_STS_SUCCESS) {
            control->CloseControl();
            record->RefuseOpen();
            return result;
        }
        // The handle is also kept outside the lambda, for the EXIT trace.
        opened = device->Id();
        *phDev = opened;
        return U3V_API_STS_SUCCESS;
    });
    // The handle appears in the EXIT trace only on success.
    if (status != U3V_API_STS_SUCCESS) return U3vTraceExit(status, "U3vDevOpen,iIdx=%d", static_cast<int>(iIdx));
    return U3vTraceExit(status, "U3vDevOpen,iIdx=%d,*phDev=0x%llX", static_cast<int>(iIdx), static_cast<ull>(opened));
}

U3V_API_STATUS U3vDevClose(U3V_HANDLE hDev) {
    U3vTraceEnter("U3vDevClose,hDev=0x%llX", static_cast<ull>(hDev));
    U3V_API_STATUS status = Guarded([&]() -> U3V_API_STATUS {
        if (!Initialized()) return U3V_API_STS_NOT_INITIALIZED;
        // Here a zero handle is INVALID_PARAMETER, while most device calls answer
        // INVALID_DEVICE_HANDLE.
        if (hDev == 0) return U3V_API_STS_INVALID_PARAMETER;
        RecordPtr record = Discovery()->IsDeviceHandleValid(hDev);
        if (!record) return U3V_API_STS_INVALID_DEVICE_HANDLE;
        // The device is closed first, and then discovery forgets the handle if the device was
        // removed.
        record->CloseDevice();
        Discovery()->ForgetRemoved(hDev);
        return U3V_API_STS_SUCCESS;
    });
    return U3vTraceExit(status, "U3vDevClose,hDev=0x%llX", static_cast<ull>(hDev));
}

// Get and set share one body. Writing copies all three timeouts at once. There is no removal
// check, so timeouts can be read and set on a removed device.
static U3V_API_STATUS TimeoutAccess(const char* name, U3V_HANDLE hDev, U3V_TIMEOUT_INFO* pTimeout, bool write) {
    U3vTraceEnter("%s,hDev=0x%llX", name, static_cast<ull>(hDev));
    U3V_API_STATUS status = Guarded([&]() -> U3V_API_STATUS {
        if (!Initialized()) return U3V_API_STS_NOT_INITIALIZED;
        if (pTimeout == nullptr) return U3V_API_STS_INVALID_PARAMETER;
        const U3V_API_STATUS probe = U3vProbeRead({{pTimeout, sizeof *pTimeout}});
        if (probe != U3V_API_STS_SUCCESS) return probe;
        RecordPtr record = Discovery()->IsDeviceHandleValid(hDev);
        if (!record) return U3V_API_STS_INVALID_DEVICE_HANDLE;
        if (write) {
            record->ControlTimeout = pTimeout->ControlTimeout;
            record->StreamTimeout = pTimeout->StreamTimeout;
            record->EventTimeout = pTimeout->EventTimeout;
        } else {
            pTimeout->ControlTimeout = record->ControlTimeout;
            pTimeout->StreamTimeout = record->StreamTimeout;
            pTimeout->EventTimeout = record->EventTimeout;
        }
        return U3V_API_STS_SUCCESS;
    });
    return U3vTraceExit(status, "%s", name);
}

U3V_API_STATUS U3vDevGetTimeout(U3V_HANDLE hDev, U3V_TIMEOUT_INFO* pTimeout) {
    return TimeoutAccess("U3vDevGetTimeout", hDev, pTimeout, false);
}

U3V_API_STATUS U3vDevSetTimeout(U3V_HANDLE hDev, U3V_TIMEOUT_INFO* pTimeout) {
    return TimeoutAccess("U3vDevSetTimeout", hDev, pTimeout, true);
}

U3V_API_STATUS U3vDevAbortPipe(U3V_HANDLE hDev, uint32_t iFlg) {
    U3vTraceEnter("U3vDevAbortPipe,hDev=0x%llX,iFlg=%d", static_cast<ull>(hDev), static_cast<int>(iFlg));
    U3V_API_STATUS status = Guarded([&]() -> U3V_API_STATUS {
        if (!Initialized()) return U3V_API_STS_NOT_INITIALIZED;
        if (hDev == 0) return U3V_API_STS_INVALID_DEVICE_HANDLE;
        RecordPtr record = Discovery()->IsDeviceHandleValid(hDev);
        if (!record) return U3V_API_STS_INVALID_DEVICE_HANDLE;
        if (record->IsDeviceRemoved()) return U3V_API_STS_DEVICE_NOT_RESPONDING;
        // 0 means control, 1 stream and 2 event. A channel that is not open is skipped and still
        // reports success. Any other flag is refused, after the handle checks.
        switch (iFlg) {
        case 0:
            if (auto control = record->Control()) control->AbortReader();
            return U3V_API_STS_SUCCESS;
        case 1:
            if (auto stream = record->Stream()) stream->AbortReader();
            return U3V_API_STS_SUCCESS;
        case 2:
            if (auto event = record->Event()) event->AbortReader();
            return U3V_API_STS_SUCCESS;
        default:
            return U3V_API_STS_INVALID_PARAMETER;
        }
    });
    return U3vTraceExit(status, "U3vDevAbortPipe");
}

U3V_API_STATUS U3vDevResetPipe(U3V_HANDLE hDev, uint32_t iFlg) {
    U3vTraceEnter("U3vDevResetPipe,hDev=0x%llX,iFlg=%d", static_cast<ull>(hDev), static_cast<int>(iFlg));
    // Abort runs first, through the exported entry point, so it traces on its own. Halts are
    // cleared only when it succeeds.
    U3V_API_STATUS status = U3vDevAbortPipe(hDev, iFlg);
    if (status == U3V_API_STS_SUCCESS) {
        status = Guarded([&]() -> U3V_API_STATUS {
            RecordPtr record = Discovery()->IsDeviceHandleValid(hDev);
            if (!record) return U3V_API_STS_INVALID_DEVICE_HANDLE;
            if (record->IsDeviceRemoved()) return U3V_API_STS_DEVICE_NOT_RESPONDING;
            if (iFlg > 2) return U3V_API_STS_INVALID_PARAMETER;
            auto device = record->Device();
            // A device without a libusb handle counts as reset.
            if (!device || device->Handle() == nullptr) return U3V_API_STS_SUCCESS;
            auto clear = [&](uint8_t endpoint) {
                // Endpoint 0 means none is recorded, and the libusb_clear_halt result is ignored.
                if (endpoint != 0) libusb_clear_halt(device->Handle(), endpoint);
            };
            if (iFlg == 0) {
                clear(record->controlOutEndpoint);
                clear(record->controlInEndpoint);
            } else if (iFlg == 1) {
                clear(record->streamEndpoint);
            } else {
                clear(record->eventEndpoint);
            }
            return U3V_API_STS_SUCCESS;
        });
    }
    return U3vTraceExit(status, "U3vDevResetPipe");
}

U3V_API_STATUS DciRequestCore(U3V_HANDLE hDev, uint16_t cmdId, uint64_t iAdrs, uint16_t iNum, void* pData, bool bAck,
                              _U3V_CTRL_HDR* pAckHeader, uint16_t* pWritten) {
    // This is the exported untraced path to RequestCore, with exceptions turned into UNSUCCESSFUL.
    return Guarded([&]() { return RequestCore(hDev, cmdId, iAdrs, iNum, pData, bAck, pAckHeader, pWritten); });
}

U3V_API_STATUS U3vDevReadMem(U3V_HANDLE hDev, uint64_t iAdrs, uint16_t iNum, bool bAck, _U3V_CTRL_HDR* pAckHeader,
                             void* pReadData) {
    // The address is cut to 32 bits only for the trace text; the request carries the full 64-bit
    // iAdrs.
    const unsigned address = static_cast<unsigned>(iAdrs);
    U3vTraceEnter("U3vDevReadMem,hDev=0x%llX,iAdrs=0x%08X,bAck=%diNum=%d", static_cast<ull>(hDev), address,
                  bAck ? 1 : 0, static_cast<int>(iNum));
    // A zero-word read is refused before any request. U3vDevWriteMem has no such check.
    if (iNum == 0) return U3vTraceExit(U3V_API_STS_INVALID_PARAMETER, "U3vDevReadMem");
    const U3V_API_STATUS status = DciRequestCore(hDev, kU3vCmdReadMem, iAdrs, iNum, pReadData, bAck, pAckHeader, nullptr);
    // With the log closed, the status is returned without the EXIT trace.
    if (!U3vLogActive()) return status;
    char text[256];
    int n = snprintf(text, sizeof text, "U3vDevReadMem,hDev=0x%llX,iAdrs=0x%08X", static_cast<ull>(hDev), address);
    if (pReadData == nullptr) {
        snprintf(text + n, sizeof text - n, ",pReadData=NULL");
    } else {
        // Only the first word read appears in the trace, and from the acknowledge header only the
        // low 16 bits of the status field.
        n += snprintf(text + n, sizeof text - n, ",rdata=0x%08X,status=0x%X", TraceWord(pReadData), status);
        if (pAckHeader != nullptr)
            snprintf(text + n, sizeof text - n, ",pAckHeader->status=0x%X", TraceWord(&pAckHeader->status) & 0xFFFF);
    }
    return U3vTraceExit(status, "%s", text);
}

U3V_API_STATUS U3vDevWriteMem(U3V_HANDLE hDev, uint64_t iAdrs, uint16_t iNum, const void* pWriteData, bool bAck,
                              _U3V_CTRL_HDR* pAckHeader, uint16_t* pWritten) {
    const unsigned address = static_cast<unsigned>(iAdrs);
    // The ENTER trace is built only when the log is open, and it shows only the first word of the
    // data.
    if (U3vLogActive()) {
        char text[256];
        int n = snprintf(text, sizeof text, "U3vDevWriteMem,hDev=0x%llX,iAdrs=0x%08X,iNum=%d,bAck=%d",
                         static_cast<ull>(hDev), address, static_cast<int>(iNum), bAck ? 1 : 0);
        if (pWriteData != nullptr) snprintf(text + n, sizeof text - n, ",wdata=0x%08X", TraceWord(pWriteData));
        U3vTraceEnter("%s", text);
    }
    // Reads and writes share one request record whose data field is non-const, so the write data
    // is cast to fit.
    const U3V_API_STATUS status = DciRequestCore(hDev, kU3vCmdWriteMem, iAdrs, iNum, const_cast<void*>(pWriteData),
                                                 bAck, pAckHeader, pWritten);
    if (!U3vLogActive()) return status;
    char text[256];
    int n = snprintf(text, sizeof text, "U3vDevWriteMem,hDev=0x%llX,iAdrs=0x%08X,status=0x%X", static_cast<ull>(hDev),
                     address, status);
    if (pAckHeader != nullptr)
        snprintf(text + n, sizeof text - n, ",pAckHeader->status=0x%X", TraceWord(&pAckHeader->status) & 0xFFFF);
    return U3vTraceExit(status, "%s", text);
}

U3V_API_STATUS U3vDevReset(U3V_HANDLE hDev) {
    U3vTraceEnter("U3vDevReset,hDev=0x%llX", static_cast<ull>(hDev));
    U3V_API_STATUS status = Guarded([&]() -> U3V_API_STATUS {
        if (!Initialized()) return U3V_API_STS_NOT_INITIALIZED;
        if (hDev == 0) return U3V_API_STS_INVALID_DEVICE_HANDLE;
        RecordPtr record = Discovery()->IsDeviceHandleValid(hDev);
        if (!record) return U3V_API_STS_INVALID_DEVICE_HANDLE;
        if (record->IsDeviceRemoved()) return U3V_API_STS_DEVICE_NOT_RESPONDING;
        auto device = record->Device();
        // The libusb_reset_device result is ignored. A device without a handle still reports
        // success.
        if (device && device->Handle() != nullptr) libusb_reset_device(device->Handle());
        return U3V_API_STS_SUCCESS;
    });
    return U3vTraceExit(status, "U3vDevReset");
}

// The record named by a device handle, or by a 1-based index when the handle is 0.
static U3V_API_STATUS SelectRecord(U3V_HANDLE hDev, uint32_t iIdx, RecordPtr* record) {
    if (hDev == 0) {
        *record = Discovery()->RecordAt(iIdx);
        if (!*record) return U3V_API_STS_INVALID_DEVICE_INDEX;
    } else {
        *record = Discovery()->IsDeviceHandleValid(hDev);
        if (!*record) return U3V_API_STS_INVALID_DEVICE_HANDLE;
    }
    // In both ways of selecting, a removed device is refused.
    return (*record)->IsDeviceRemoved() ? U3V_API_STS_DEVICE_NOT_RESPONDING : U3V_API_STS_SUCCESS;
}

U3V_API_STATUS U3vDevGetParentAdpInfo(U3V_HANDLE hDev, uint32_t iIdx, U3V_PARENT_ADP_INFO* pInfo) {
    U3vTraceEnter("U3vDevGetParentAdpInfo,hDev=0x%llX,iIdx=%d", static_cast<ull>(hDev), static_cast<int>(iIdx));
    U3V_API_STATUS status = Guarded([&]() -> U3V_API_STATUS {
        if (!Initialized()) return U3V_API_STS_NOT_INITIALIZED;
        // A NULL record is as unreadable as any other bad pointer.
        if (pInfo == nullptr) return U3V_API_STS_MEMORY_NO_ACCESS;
        const U3V_API_STATUS probe = U3vProbeRead({{pInfo, sizeof *pInfo}});
        if (probe != U3V_API_STS_SUCCESS) return probe;
        RecordPtr record;
        const U3V_API_STATUS selected = SelectRecord(hDev, iIdx, &record);
        if (selected != U3V_API_STS_SUCCESS) return selected;
        // The address and bus number are written only when the record holds a USB device.
        // Otherwise those fields keep the caller's values.
        pInfo->MaxTransferSize = record->MaxTransferSize;
        if (record->UsbDevice() != nullptr) {
            pInfo->DeviceAddress = libusb_get_device_address(record->UsbDevice());
            pInfo->BusNumber = libusb_get_bus_number(record->UsbDevice());
        }
        return U3V_API_STS_SUCCESS;
    });
    return U3vTraceExit(status, "U3vDevGetParentAdpInfo");
}

U3V_API_STATUS U3vDevGetInformation(U3V_HANDLE hDev, uint32_t iIdx, uint32_t type, uint64_t* pSize, char* pBuf) {
    U3vTraceEnter("U3vDevGetInformation,hDev=0x%llX,iIdx=%d", static_cast<ull>(hDev), static_cast<int>(iIdx));
    U3V_API_STATUS status = Guarded([&]() -> U3V_API_STATUS {
        if (!Initialized()) return U3V_API_STS_NOT_INITIALIZED;
        if (pSize == nullptr) return U3V_API_STS_INVALID_PARAMETER;
        const U3V_API_STATUS probe = U3vProbeRead({{pSize, sizeof *pSize}});
        if (probe != U3V_API_STS_SUCCESS) return probe;
        RecordPtr record;
        const U3V_API_STATUS selected = SelectRecord(hDev, iIdx, &record);
        if (selected != U3V_API_STS_SUCCESS) return selected;
        // The type is checked after the record is selected, so a bad handle or index is reported
        // ahead of a bad type.
        if (type == 0 || type > 8) return U3V_API_STS_INVALID_PARAMETER;

        const U3V_DEVICE_INFO info = record->CopyInfo();
        // The field is copied into a zeroed buffer, and strnlen is bounded by that buffer, so a
        // field without a terminator still yields a length.
        char local[72] = {};
        switch (type) {
        case 1: memcpy(local, info.VendorName, sizeof info.VendorName); break;
        case 2: memcpy(local, info.ModelName, sizeof info.ModelName); break;
        case 3: memcpy(local, info.FamilyName, sizeof info.FamilyName); break;
        case 4: memcpy(local, info.DeviceVersion, sizeof info.DeviceVersion); break;
        case 5: memcpy(local, info.ManufacturerInfo, sizeof info.ManufacturerInfo); break;
        case 6: memcpy(local, info.SerialNumber, sizeof info.SerialNumber); break;
        case 7: memcpy(local, info.UserDefinedName, sizeof info.UserDefinedName); break;
        default: memcpy(local, info.DeviceGUID, sizeof info.DeviceGUID); break;
        }
        const uint64_t n = strnlen(local, sizeof local);
        // An empty field reports size 0 and writes only a terminator.
        if (n == 0) {
            *pSize = 0;
            if (pBuf != nullptr) pBuf[0] = '\0';
            return U3V_API_STS_SUCCESS;
        }
        // For example, "ABC" reports 4 with no buffer, needs *pSize of at least 4 with one, and is
        // written with its terminator.
        if (pBuf == nullptr) {
            *pSize = n + 1;
            return U3V_API_STS_SUCCESS;
        }
        if (*pSize < n + 1) return U3V_API_STS_BUFFER_TOO_SMALL;
        memset(pBuf, 0, n + 1);
        memcpy(pBuf, local, n);
        *pSize = n + 1;
        return U3V_API_STS_SUCCESS;
    });
    return U3vTraceExit(status, "U3vDevGetInformation");
}

U3V_API_STATUS U3vGetDeviceInfo(uint32_t iIdx, U3V_DEVICE_INFO* pInfo) {
    return Guarded([&]() -> U3V_API_STATUS {
        // This tests the discovery pointer instead of the initialisation flag, and it has no
        // trace. The index is checked before pInfo.
        if (Discovery() == nullptr) return U3V_API_STS_INVALID_DEVICE_INDEX;
        RecordPtr record = Discovery()->RecordAt(iIdx);
        if (!record) return U3V_API_STS_INVALID_DEVICE_INDEX;
        if (pInfo == nullptr) return U3V_API_STS_INVALID_PARAMETER;
        *pInfo = record->CopyInfo();
        return U3V_API_STS_SUCCESS;
    });
}

U3V_API_STATUS U3vDevGetDeviceInfo(U3V_HANDLE hDev, U3V_DEVICE_INFO* pInfo) {
    return Guarded([&]() -> U3V_API_STATUS {
        if (!Initialized()) return U3V_API_STS_NOT_INITIALIZED;
        // The handle is checked before pInfo, and a removed device still returns its information.
        if (hDev == 0) return U3V_API_STS_INVALID_PARAMETER;
        RecordPtr record = Discovery()->IsDeviceHandleValid(hDev);
        if (!record) return U3V_API_STS_INVALID_DEVICE_HANDLE;
        if (pInfo == nullptr) return U3V_API_STS_INVALID_PARAMETER;
        *pInfo = record->CopyInfo();
        return U3V_API_STS_SUCCESS;
    });
}

// ---------------------------------------------------------------------------------------
// Stream
// ---------------------------------------------------------------------------------------

U3V_API_STATUS U3vStrmOpen(U3V_HANDLE hDev, _U3V_SIG_HANDLE* pSignal, _U3V_STRM_BUF_INFO* pStreamBufferInfo,
                           U3V_HANDLE* phStrm) {
    if (U3vLogActive()) {
        // The ENTER trace reads the buffer info only after probing it. Nothing is traced when the
        // log is closed.
        if (pStreamBufferInfo != nullptr &&
            U3vProbeRead({{pStreamBufferInfo, sizeof *pStreamBufferInfo}}) == U3V_API_STS_SUCCESS)
            U3vTraceEnterBare("U3vStrmOpen,hDev=0x%llX,MaxPayloadSize=%d,MaxPacketSize=%d", static_cast<ull>(hDev),
                              static_cast<int>(pStreamBufferInfo->MaxPayloadSize),
                              static_cast<int>(pStreamBufferInfo->MaxPacketSize));
        else
            U3vTraceEnterBare("U3vStrmOpen,hDev=0x%llX,pStreamBufferInfo=NULL", static_cast<ull>(hDev));
    }
    U3V_HANDLE opened = 0;
    U3V_API_STATUS status = Guarded([&]() -> U3V_API_STATUS {
        if (!Initialized()) return U3V_API_STS_NOT_INITIALIZED;
        if (hDev == 0) return U3V_API_STS_INVALID_DEVICE_HANDLE;
        if (pSignal == nullptr || pStreamBufferInfo == nullptr || phStrm == nullptr)
            return U3V_API_STS_INVALID_PARAMETER;
        const U3V_API_STATUS probe = U3vProbeRead({{pSignal, kSignalProbeBytes},
                                                   {pStreamBufferInfo, sizeof *pStreamBufferInfo},
                                                   {phStrm, sizeof *phStrm}});
        if (probe != U3V_API_STS_SUCCESS) return probe;
        // Only version 1 of the buffer info is accepted.
        if (pStreamBufferInfo->Version != 1) return U3V_API_STS_NOT_IMPLEMENTED;
        RecordPtr record = Discovery()->IsDeviceHandleValid(hDev);
        if (!record || !record->Control()) return U3V_API_STS_INVALID_DEVICE_HANDLE;
        if (record->IsDeviceRemoved()) return U3V_API_STS_DEVICE_NOT_RESPONDING;
        if (record->Stream()) return U3V_API_STS_ALREADY_OPENED;
        auto device = record->Device();
        if (!device) return U3V_API_STS_INVALID_DEVICE_HANDLE;

        // 0 takes the record's transfer size and writes it back to the caller. The limits below
        // then apply to that value.
        if (pStreamBufferInfo->MaxPacketSize == 0) pStreamBufferInfo->MaxPacketSize = record->MaxTransferSize;
        // 64 transfers of this size are allocated.
        if (pStreamBufferInfo->MaxPacketSize > kU3vMaxPacketSize) return U3V_API_STS_INVALID_PARAMETER;
        // Each transfer must hold a whole leader: with less, no block is ever recognised.
        if (pStreamBufferInfo->MaxPacketSize < kU3vLeaderSize) {
            if (U3vLogActive()) {
                char text[128];
                snprintf(text, sizeof text, "  U3vStrmOpen: transfer size %u is below the smallest, %u (the leader).\n",
                         pStreamBufferInfo->MaxPacketSize, kU3vLeaderSize);
                _U3v_WriteLog2(orvu::LOG_LEVEL_ERROR, text);
            }
            return U3V_API_STS_INVALID_PARAMETER;
        }
        // Requests are this large, and the camera library allocates a pool of them: nothing
        // beyond what the camera can send.
        if (pStreamBufferInfo->MaxPayloadSize > StreamPayloadLimit(hDev)) return U3V_API_STS_INVALID_PARAMETER;
        // The leader and trailer sizes are written back to the caller before the stream opens, so
        // they stay set even if opening fails.
        pStreamBufferInfo->LeaderSize = kU3vLeaderSize;
        pStreamBufferInfo->TrailerSize = kU3vTrailerSize;
        // The stream uses the discovery object's deadlines, while events use the timer pool.
        auto stream = std::make_shared<U3V_Stream>(record, device, Discovery()->Deadlines());
        U3V_API_STATUS result = stream->OpenStream(pSignal, *pStreamBufferInfo);
        if (result == U3V_API_STS_SUCCESS) result = record->AttachStream(stream);
        // On failure only the stream is closed. The record keeps no stream, because attaching
        // either failed or was never tried.
        if (result != U3V_API_STS_SUCCESS) {
            stream->CloseStream();
            return result;
        }
        opened = stream->Id();
        *phStrm = opened;
        return U3V_API_STS_SUCCESS;
    });
    if (status != U3V_API_STS_SUCCESS) return U3vTraceExit(status, "U3vStrmOpen");
    return U3vTraceExit(status, "U3vStrmOpen,hDev=0x%llX,*phStrm=0x%llX", static_cast<ull>(hDev),
                        static_cast<ull>(opened));
}

U3V_API_STATUS U3vStrmClose(U3V_HANDLE hStrm) {
    U3vTraceEnter("U3vStrmClose,hStrm=0x%llX", static_cast<ull>(hStrm));
    // There is no zero-handle check here; the record lookup refuses unknown handles.
    U3V_API_STATUS status = Guarded([&]() -> U3V_API_STATUS {
        if (!Initialized()) return U3V_API_STS_NOT_INITIALIZED;
        RecordPtr record = Discovery()->IsStreamHandleValid(hStrm);
        if (!record) return U3V_API_STS_INVALID_STREAM_HANDLE;
        std::shared_ptr<U3V_Stream> stream = record->DetachStream(hStrm);
        if (!stream) return U3V_API_STS_INVALID_STREAM_HANDLE;  // closed by another thread meanwhile
        stream->CloseStream();
        return U3V_API_STS_SUCCESS;
    });
    return U3vTraceExit(status, "U3vStrmClose,hStrm=0x%llX", static_cast<ull>(hStrm));
}

U3V_API_STATUS U3vStrmPutRequest(U3V_HANDLE hStrm, _U3V_STRM_REQ* pRequest) {
    if (pRequest != nullptr)
        U3vTraceEnter("U3vStrmPutRequest,hStrm=0x%llX,pRequest=0x%llX", static_cast<ull>(hStrm),
                      static_cast<ull>(reinterpret_cast<uintptr_t>(pRequest)));
    else
        U3vTraceEnter("U3vStrmPutRequest,hStrm=0x%llX,pRequest=NULL", static_cast<ull>(hStrm));
    U3V_API_STATUS status = Guarded([&]() -> U3V_API_STATUS {
        if (!Initialized()) return U3V_API_STS_NOT_INITIALIZED;
        if (hStrm == 0) return U3V_API_STS_INVALID_STREAM_HANDLE;
        if (pRequest == nullptr) return U3V_API_STS_INVALID_PARAMETER;
        // The record and the first bytes of the buffers it names, under one guard.
        const U3V_API_STATUS probe = U3vProbeRun(
            [](const void* context) {
                // The whole request, one byte of its payload and one byte of its leader are
                // touched inside a single probe. The pointer fields are read only once the record
                // is known to be readable.
                const _U3V_STRM_REQ* request = static_cast<const _U3V_STRM_REQ*>(context);
                U3vProbeTouch(request, sizeof *request);
                U3vProbeTouch(request->pPayload, 1);
                U3vProbeTouch(request->pLeader, 1);
            },
            pRequest);
        if (probe != U3V_API_STS_SUCCESS) return probe;
        // After the probe, a null payload is refused. The leader gets no null check here.
        if (pRequest->pPayload == nullptr) return U3V_API_STS_INVALID_PARAMETER;
        RecordPtr record;
        auto stream = FindStream(hStrm, &record);
        if (!stream) return U3V_API_STS_INVALID_STREAM_HANDLE;
        if (record->IsDeviceRemoved()) return U3V_API_STS_DEVICE_NOT_RESPONDING;
        return stream->PutRequest(pRequest);
    });
    return U3vTraceExit(status, "U3vStrmPutRequest");
}

U3V_API_STATUS U3vStrmGetRequest(U3V_HANDLE hStrm, _U3V_STRM_REQ** ppRequest) {
    U3vTraceEnter("U3vStrmGetRequest,hStrm=0x%llX", static_cast<ull>(hStrm));
    _U3V_STRM_REQ* taken = nullptr;
    U3V_API_STATUS status = Guarded([&]() -> U3V_API_STATUS {
        if (!Initialized()) return U3V_API_STS_NOT_INITIALIZED;
        if (hStrm == 0) return U3V_API_STS_INVALID_STREAM_HANDLE;
        if (ppRequest == nullptr) return U3V_API_STS_INVALID_PARAMETER;
        const U3V_API_STATUS probe = U3vProbeRead({{ppRequest, sizeof *ppRequest}});
        if (probe != U3V_API_STS_SUCCESS) return probe;
        RecordPtr record;
        auto stream = FindStream(hStrm, &record);
        if (!stream) return U3V_API_STS_INVALID_STREAM_HANDLE;
        // The taken request is stored for the caller first, and then checked by the diagnostics.
        const U3V_API_STATUS result = stream->GetRequest(&taken);
        if (result != U3V_API_STS_SUCCESS) return result;
        *ppRequest = taken;
        StreamRequestDiagnostics(record, taken);
        return U3V_API_STS_SUCCESS;
    });
    // A success that gives no request is traced without a status.
    if (status != U3V_API_STS_SUCCESS || taken == nullptr)
        return U3vTraceExit(status, "U3vStrmGetRequest,hStrm=0x%llX", static_cast<ull>(hStrm));
    return U3vTraceExit(status, "U3vStrmGetRequest,hStrm=0x%llX,Status=0x%08X", static_cast<ull>(hStrm),
                        taken->Status);
}

U3V_API_STATUS U3vStrmFlushRequest(U3V_HANDLE hStrm) {
    U3vTraceEnter("U3vStrmFlushRequest,hStrm=0x%llX", static_cast<ull>(hStrm));
    U3V_API_STATUS status = Guarded([&]() -> U3V_API_STATUS {
        // There is no removal check, so a removed device's stream can still be flushed.
        if (!Initialized()) return U3V_API_STS_NOT_INITIALIZED;
        RecordPtr record;
        auto stream = FindStream(hStrm, &record);
        if (!stream) return U3V_API_STS_INVALID_STREAM_HANDLE;
        return stream->FlushRequest();
    });
    return U3vTraceExit(status, "U3vStrmFlushRequest");
}

U3V_API_STATUS U3vStrmGetLostCount(U3V_HANDLE hStrm, uint64_t* pLostCount) {
    U3vTraceEnter("U3vStrmGetLostCount,hStrm=0x%llX", static_cast<ull>(hStrm));
    U3V_API_STATUS status = Guarded([&]() -> U3V_API_STATUS {
        if (!Initialized()) return U3V_API_STS_NOT_INITIALIZED;
        if (hStrm == 0) return U3V_API_STS_INVALID_STREAM_HANDLE;
        // A null destination counts as unreadable memory, as it does in U3vDevGetParentAdpInfo.
        if (pLostCount == nullptr) return U3V_API_STS_MEMORY_NO_ACCESS;
        const U3V_API_STATUS probe = U3vProbeRead({{pLostCount, sizeof *pLostCount}});
        if (probe != U3V_API_STS_SUCCESS) return probe;
        RecordPtr record;
        auto stream = FindStream(hStrm, &record);
        if (!stream) return U3V_API_STS_INVALID_STREAM_HANDLE;
        if (record->IsDeviceRemoved()) return U3V_API_STS_DEVICE_NOT_RESPONDING;
        *pLostCount = stream->LostCount();
        return U3V_API_STS_SUCCESS;
    });
    return U3vTraceExit(status, "U3vStrmGetLostCount");
}

// ---------------------------------------------------------------------------------------
// Event
// ---------------------------------------------------------------------------------------

U3V_API_STATUS U3vEvtOpen(U3V_HANDLE hDev, _U3V_SIG_HANDLE* pSignal, uint32_t iMaxPayload, U3V_HANDLE* phEvt) {
    U3vTraceEnter("U3vEvtOpen,hDev=0x%llX,iMaxPayload=%d", static_cast<ull>(hDev), static_cast<int>(iMaxPayload));
    U3V_API_STATUS status = Guarded([&]() -> U3V_API_STATUS {
        if (!Initialized()) return U3V_API_STS_NOT_INITIALIZED;
        if (hDev == 0) return U3V_API_STS_INVALID_DEVICE_HANDLE;
        if (pSignal == nullptr || phEvt == nullptr) return U3V_API_STS_INVALID_PARAMETER;
        // A size of 0 is refused, with a log note, before any pointer is probed.
        if (iMaxPayload == 0) {
            EventSizeNote();
            return U3V_API_STS_INVALID_PARAMETER;
        }
        const U3V_API_STATUS probe = U3vProbeRead({{pSignal, kSignalProbeBytes}, {phEvt, sizeof *phEvt}});
        if (probe != U3V_API_STS_SUCCESS) return probe;
        RecordPtr record = Discovery()->IsDeviceHandleValid(hDev);
        if (!record || !record->Control()) return U3V_API_STS_INVALID_DEVICE_HANDLE;
        if (record->IsDeviceRemoved()) return U3V_API_STS_DEVICE_NOT_RESPONDING;
        if (record->Event()) return U3V_API_STS_ALREADY_OPENED;
        auto device = record->Device();
        if (!device) return U3V_API_STS_INVALID_DEVICE_HANDLE;
        // The channel's transfers never pass what the camera can send, and it needs the limit to
        // tell where the camera's writes end. A size beyond it takes every event the camera sends.
        const uint32_t limit = EventTransferLimit(hDev);
        // The event channel takes the timer pool, and the camera's transfer limit is passed with
        // the caller's size when the channel opens.
        auto event = std::make_shared<U3V_Event>(record, device, TimerPool());
        U3V_API_STATUS result = event->OpenEvent(pSignal, iMaxPayload, limit);
        if (result == U3V_API_STS_SUCCESS) result = record->AttachEvent(event);
        // On failure only the event channel is closed, and no handle is written.
        if (result != U3V_API_STS_SUCCESS) {
            event->CloseEvent();
            return result;
        }
        *phEvt = event->Id();
        return U3V_API_STS_SUCCESS;
    });
    return U3vTraceExit(status, "U3vEvtOpen");
}

U3V_API_STATUS U3vEvtClose(U3V_HANDLE hEvt) {
    U3vTraceEnter("U3vEvtClose,hEvt=0x%llX", static_cast<ull>(hEvt));
    U3V_API_STATUS status = Guarded([&]() -> U3V_API_STATUS {
        if (!Initialized()) return U3V_API_STS_NOT_INITIALIZED;
        // DetachEvent matches the handle, so two racing closes succeed only once.
        RecordPtr record = Discovery()->IsEventHandleValid(hEvt);
        if (!record) return U3V_API_STS_INVALID_EVENT_HANDLE;
        std::shared_ptr<U3V_Event> event = record->DetachEvent(hEvt);
        if (!event) return U3V_API_STS_INVALID_EVENT_HANDLE;  // closed by another thread meanwhile
        event->CloseEvent();
        return U3V_API_STS_SUCCESS;
    });
    return U3vTraceExit(status, "U3vEvtClose,hEvt=0x%llX", static_cast<ull>(hEvt));
}

U3V_API_STATUS U3vEvtPutRequest(U3V_HANDLE hEvt, _U3V_EVT_REQ* pstReq) {
    if (U3vLogActive()) {
        // The ENTER trace reads pData only after the request has been probed.
        if (pstReq != nullptr && U3vProbeRead({{pstReq, sizeof *pstReq}}) == U3V_API_STS_SUCCESS)
            U3vTraceEnter("U3vEvtPutRequest,hEvt=0x%llX,pstReq=0x%llX,payload=0x%llX", static_cast<ull>(hEvt),
                          static_cast<ull>(reinterpret_cast<uintptr_t>(pstReq)),
                          static_cast<ull>(reinterpret_cast<uintptr_t>(pstReq->pData)));
        else
            U3vTraceEnter("U3vEvtPutRequest,hEvt=0x%llX,pstReq=NULL", static_cast<ull>(hEvt));
    }
    U3V_API_STATUS status = Guarded([&]() -> U3V_API_STATUS {
        if (!Initialized()) return U3V_API_STS_NOT_INITIALIZED;
        if (hEvt == 0) return U3V_API_STS_INVALID_EVENT_HANDLE;
        if (pstReq == nullptr) return U3V_API_STS_INVALID_PARAMETER;
        const U3V_API_STATUS probe = U3vProbeRead({{pstReq, sizeof *pstReq}});
        if (probe != U3V_API_STS_SUCCESS) return probe;
        RecordPtr record;
        auto event = FindEvent(hEvt, &record);
        if (!event) return U3V_API_STS_INVALID_EVENT_HANDLE;
        if (record->IsDeviceRemoved()) return U3V_API_STS_DEVICE_NOT_RESPONDING;
        return event->PutRequest(pstReq);
    });
    // The success trace reads the request again after PutRequest has accepted it.
    if (status == U3V_API_STS_SUCCESS)
        return U3vTraceExit(status, "U3vEvtPutRequest,hEvt=0x%llX,pstReq=0x%llX,payload=0x%llX", static_cast<ull>(hEvt),
                            static_cast<ull>(reinterpret_cast<uintptr_t>(pstReq)),
                            static_cast<ull>(reinterpret_cast<uintptr_t>(pstReq->pData)));
    return U3vTraceExit(status, "U3vEvtPutRequest,hEvt=0x%llX", static_cast<ull>(hEvt));
}

U3V_API_STATUS U3vEvtGetRequest(U3V_HANDLE hEvt, _U3V_EVT_REQ** ppstReq) {
    U3vTraceEnter("U3vEvtGetRequest,hEvt=0x%llX", static_cast<ull>(hEvt));
    _U3V_EVT_REQ* taken = nullptr;
    U3V_API_STATUS status = Guarded([&]() -> U3V_API_STATUS {
        if (!Initialized()) return U3V_API_STS_NOT_INITIALIZED;
        if (hEvt == 0) return U3V_API_STS_INVALID_EVENT_HANDLE;
        if (ppstReq == nullptr) return U3V_API_STS_INVALID_PARAMETER;
        const U3V_API_STATUS probe = U3vProbeRead({{ppstReq, sizeof *ppstReq}});
        if (probe != U3V_API_STS_SUCCESS) return probe;
        RecordPtr record;
        auto event = FindEvent(hEvt, &record);
        if (!event) return U3V_API_STS_INVALID_EVENT_HANDLE;
        const U3V_API_STATUS result = event->GetRequest(&taken);
        // The caller's slot is written only on success. The status and event id of the taken
        // request go into the EXIT trace.
        if (result == U3V_API_STS_SUCCESS) *ppstReq = taken;
        return result;
    });
    if (status != U3V_API_STS_SUCCESS || taken == nullptr)
        return U3vTraceExit(status, "U3vEvtGetRequest,hEvt=0x%llX", static_cast<ull>(hEvt));
    return U3vTraceExit(status, "U3vEvtGetRequest,hEvt=0x%llX,Status=0x%08X,event_id=0x%04X", static_cast<ull>(hEvt),
                        taken->Status, static_cast<unsigned>(taken->event_id));
}

U3V_API_STATUS U3vEvtFlushRequest(U3V_HANDLE hEvt) {
    U3vTraceEnter("U3vEvtFlushRequest,hEvt=0x%llX", static_cast<ull>(hEvt));
    U3V_API_STATUS status = Guarded([&]() -> U3V_API_STATUS {
        if (!Initialized()) return U3V_API_STS_NOT_INITIALIZED;
        RecordPtr record;
        // As with streams, there is no removal check before flushing.
        auto event = FindEvent(hEvt, &record);
        if (!event) return U3V_API_STS_INVALID_EVENT_HANDLE;
        return event->FlushRequest();
    });
    return U3vTraceExit(status, "U3vEvtFlushRequest,hEvt=0x%llX", static_cast<ull>(hEvt));
}

}  // extern "C"
