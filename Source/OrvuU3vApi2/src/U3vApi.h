// Public interface of the USB3 Vision transport library libOrvuU3vApi2_64: status codes,
// handles, the records that cross the library boundary, and the exported entry points.
// The camera library binds these names at run time; tests call them directly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SignalObject.h"

#if defined(__GNUC__)
#define U3V_EXPORT __attribute__((visibility("default")))
#else
#define U3V_EXPORT
#endif

typedef uint32_t U3V_API_STATUS;
enum : uint32_t {
    U3V_API_STS_SUCCESS = 0,
    U3V_API_STS_NOT_INITIALIZED = 1,
    U3V_API_STS_ALREADY_INITIALIZED = 2,
    U3V_API_STS_ALREADY_OPENED = 3,
    U3V_API_STS_INVALID_DEVICE_INDEX = 4,
    U3V_API_STS_INVALID_DEVICE_HANDLE = 5,
    U3V_API_STS_INVALID_STREAM_HANDLE = 6,
    U3V_API_STS_INVALID_EVENT_HANDLE = 7,
    U3V_API_STS_INVALID_PARAMETER = 8,
    U3V_API_STS_BUFFER_TOO_SMALL = 9,
    U3V_API_STS_NO_MEMORY = 10,
    U3V_API_STS_MEMORY_NO_ACCESS = 11,
    U3V_API_STS_NOT_IMPLEMENTED = 12,
    U3V_API_STS_TIMEOUT = 13,
    U3V_API_STS_DEVICE_NOT_RESPONDING = 14,
    U3V_API_STS_EMPTY_COMPLETE_QUEUE = 15,
    U3V_API_STS_INVALID_REPLY_LENGTH = 16,
    U3V_API_STS_IO_DEVICE_ERROR = 17,
    U3V_API_STS_ACCESS_ERROR = 18,
    U3V_API_STS_USB_OPEN_ERROR = 19,
    U3V_API_STS_REMOVE_EVENT_NOT_SUPPORTED = 20,
    U3V_API_STS_INSUFFICIENT_TIMER_RESOURCE = 21,
    U3V_API_STS_CONTROL_INTERFACE_ERROR = 22,
    U3V_API_STS_STREAM_INTERFACE_ERROR = 23,
    U3V_API_STS_EVENT_INTERFACE_ERROR = 24,
    U3V_API_STS_CONFIG_DESCRIPTOR_ERROR = 25,
    U3V_API_STS_STRING_DESCRIPTOR_ERROR = 26,
    U3V_API_STS_INTERNAL_ERROR = 0xFFFFFFFEu,
    U3V_API_STS_UNSUCCESSFUL = 0xFFFFFFFFu,
};

// Status written into every stream and event request handed back.
typedef uint32_t U3V_REQ_STATUS;
enum : uint32_t {
    U3V_REQ_STS_SUCCESS = 0,
    U3V_REQ_STS_REQUEST_TIMEOUT = 1,
    U3V_REQ_STS_BUFFER_FULL = 2,
    U3V_REQ_STS_UNEXPECTED_BUFFER_SIZE = 3,
    U3V_REQ_STS_PACKET_STATUS_ERROR = 4,
    U3V_REQ_STS_MISSING_PACKETS = 5,
    U3V_REQ_STS_FLUSH_REQUESTED = 6,
    U3V_REQ_STS_FLUSHED_BY_D0EXIT = 7,
    U3V_REQ_STS_FLUSHED_BY_CAMERA_REMOVE = 8,
};

// Device, stream and event handles; 0 is never valid. 64 bits in every build.
typedef uint64_t U3V_HANDLE;

// Per-device time-outs in milliseconds; 0 means no timer is started.
struct U3V_TIMEOUT_INFO {
    uint64_t ControlTimeout;
    uint64_t StreamTimeout;
    uint64_t EventTimeout;
};
static_assert(sizeof(U3V_TIMEOUT_INFO) == 24, "U3V_TIMEOUT_INFO layout");

struct U3V_PARENT_ADP_INFO {
    uint32_t MaxTransferSize;
    uint32_t DeviceAddress;
    uint32_t BusNumber;
};
static_assert(sizeof(U3V_PARENT_ADP_INFO) == 12, "U3V_PARENT_ADP_INFO layout");

#pragma pack(push, 1)
// Identity of one camera as read from its device-info descriptor and strings.
struct U3V_DEVICE_INFO {
    uint32_t GenCPVersion;
    uint32_t U3VVersion;
    char DeviceGUID[13];
    char VendorName[64];
    char ModelName[64];
    char FamilyName[64];
    char DeviceVersion[64];
    char ManufacturerInfo[64];
    char SerialNumber[64];
    char UserDefinedName[64];
    uint8_t SpeedSupport;
    uint8_t InUse;
};
#pragma pack(pop)
static_assert(sizeof(U3V_DEVICE_INFO) == 471, "U3V_DEVICE_INFO is packed");
static_assert(offsetof(U3V_DEVICE_INFO, DeviceGUID) == 8, "U3V_DEVICE_INFO layout");
static_assert(offsetof(U3V_DEVICE_INFO, VendorName) == 21, "U3V_DEVICE_INFO layout");
static_assert(offsetof(U3V_DEVICE_INFO, SerialNumber) == 341, "U3V_DEVICE_INFO layout");
static_assert(offsetof(U3V_DEVICE_INFO, UserDefinedName) == 405, "U3V_DEVICE_INFO layout");
static_assert(offsetof(U3V_DEVICE_INFO, SpeedSupport) == 469, "U3V_DEVICE_INFO layout");
static_assert(offsetof(U3V_DEVICE_INFO, InUse) == 470, "U3V_DEVICE_INFO layout");

// The first 12 bytes of a control acknowledge, as handed to callers.
struct _U3V_CTRL_HDR {
    uint32_t prefix;
    uint16_t status;
    uint16_t cmd_id;
    uint16_t scd_length;
    uint16_t req_id;
};
static_assert(sizeof(_U3V_CTRL_HDR) == 12, "_U3V_CTRL_HDR layout");
static_assert(offsetof(_U3V_CTRL_HDR, status) == 4 && offsetof(_U3V_CTRL_HDR, req_id) == 10,
              "_U3V_CTRL_HDR layout");

// Stream parameters given to U3vStrmOpen; LeaderSize and TrailerSize are written back.
struct _U3V_STRM_BUF_INFO {
    uint16_t Version;
    uint32_t MaxPayloadSize;
    uint32_t MaxPacketSize;
    uint32_t LeaderSize;
    uint32_t TrailerSize;
};
static_assert(sizeof(_U3V_STRM_BUF_INFO) == 20, "_U3V_STRM_BUF_INFO layout");
static_assert(offsetof(_U3V_STRM_BUF_INFO, MaxPayloadSize) == 4 &&
                  offsetof(_U3V_STRM_BUF_INFO, TrailerSize) == 16,
              "_U3V_STRM_BUF_INFO layout");

// One caller-owned stream request.
struct _U3V_STRM_REQ {
    uint32_t Status;
    void* pLeader;
    void* pPayload;
    void* pTrailer;
    uint32_t PayloadSize;
};
static_assert(offsetof(_U3V_STRM_REQ, pLeader) == sizeof(void*), "_U3V_STRM_REQ layout");
static_assert(offsetof(_U3V_STRM_REQ, pPayload) == 2 * sizeof(void*), "_U3V_STRM_REQ layout");
static_assert(offsetof(_U3V_STRM_REQ, pTrailer) == 3 * sizeof(void*), "_U3V_STRM_REQ layout");
static_assert(offsetof(_U3V_STRM_REQ, PayloadSize) == 4 * sizeof(void*), "_U3V_STRM_REQ layout");

// One caller-owned event request. The eight header fields are the event packet's first
// 24 bytes as they stand (bytes 4 to 27, timestamp at 20); pData follows at the next
// pointer boundary.
struct _U3V_EVT_REQ {
    uint32_t Status;
    uint32_t prefix;
    uint16_t flags;
    uint16_t cmd_id;
    uint16_t length;
    uint16_t req_id;
    uint16_t reserved;
    uint16_t event_id;
    uint64_t timestamp __attribute__((packed, aligned(4)));
    void* pData;
};
static_assert(offsetof(_U3V_EVT_REQ, prefix) == 4, "_U3V_EVT_REQ layout");
static_assert(offsetof(_U3V_EVT_REQ, event_id) == 18, "_U3V_EVT_REQ layout");
static_assert(offsetof(_U3V_EVT_REQ, timestamp) == 20, "_U3V_EVT_REQ layout");
static_assert(offsetof(_U3V_EVT_REQ, pData) == (sizeof(void*) == 8 ? 32 : 28), "_U3V_EVT_REQ layout");
static_assert(sizeof(_U3V_EVT_REQ) == (sizeof(void*) == 8 ? 40 : 32), "_U3V_EVT_REQ layout");
// Those 24 header bytes are the smallest event the camera sends (an event without data), so
// no maximum event size below them can take an event.
constexpr uint32_t kU3vEventHeaderSize = 24;

// Leader and trailer bytes copied into a request's buffers.
constexpr uint32_t kU3vLeaderSize = 52;
constexpr uint32_t kU3vTrailerSize = 32;
// Bytes of one bulk transfer when the caller names none.
constexpr uint32_t kU3vMaxTransferSize = 65536;
// Largest stream transfer a caller may ask for (the largest packet size the camera layers use).
constexpr uint32_t kU3vMaxPacketSize = 0x200000;

extern "C" {

// Library-wide state, exported for the layers above and for diagnostics. The library binds
// its own symbols first, so read these through dlsym on the library's handle: a program that
// names them directly gets copies of its own that the library never writes.
U3V_EXPORT extern uint8_t g_bInitFlg;
U3V_EXPORT extern void* g_pTimerCtrl;
U3V_EXPORT extern void* g_pDiscovery;

U3V_EXPORT U3V_API_STATUS U3vSysInitialize();
U3V_EXPORT U3V_API_STATUS U3vSysTerminate();
U3V_EXPORT U3V_API_STATUS U3vSysGetInformation(uint32_t type, uint64_t* pSize, char* pBuf);
U3V_EXPORT U3V_API_STATUS U3vSysGetNumOfDevices(uint32_t* pNum);
U3V_EXPORT U3V_API_STATUS U3vSysCreateSignal(_U3V_SIG_HANDLE* pSignal);
U3V_EXPORT U3V_API_STATUS U3vSysCloseSignal(_U3V_SIG_HANDLE* pSignal);
U3V_EXPORT U3V_API_STATUS U3vSysWaitForSignal(_U3V_SIG_HANDLE* pSignal, int32_t milliseconds);

U3V_EXPORT U3V_API_STATUS U3vDevOpen(uint32_t iIdx, _U3V_SIG_HANDLE* pRemovalSignal, U3V_HANDLE* phDev);
U3V_EXPORT U3V_API_STATUS U3vDevClose(U3V_HANDLE hDev);
U3V_EXPORT U3V_API_STATUS U3vDevGetTimeout(U3V_HANDLE hDev, U3V_TIMEOUT_INFO* pTimeout);
U3V_EXPORT U3V_API_STATUS U3vDevSetTimeout(U3V_HANDLE hDev, U3V_TIMEOUT_INFO* pTimeout);
U3V_EXPORT U3V_API_STATUS U3vDevAbortPipe(U3V_HANDLE hDev, uint32_t iFlg);
U3V_EXPORT U3V_API_STATUS U3vDevResetPipe(U3V_HANDLE hDev, uint32_t iFlg);
U3V_EXPORT U3V_API_STATUS U3vDevReadMem(U3V_HANDLE hDev, uint64_t iAdrs, uint16_t iNum, bool bAck,
                                        _U3V_CTRL_HDR* pAckHeader, void* pReadData);
U3V_EXPORT U3V_API_STATUS U3vDevWriteMem(U3V_HANDLE hDev, uint64_t iAdrs, uint16_t iNum,
                                         const void* pWriteData, bool bAck, _U3V_CTRL_HDR* pAckHeader,
                                         uint16_t* pWritten);
U3V_EXPORT U3V_API_STATUS DciRequestCore(U3V_HANDLE hDev, uint16_t cmdId, uint64_t iAdrs, uint16_t iNum,
                                         void* pData, bool bAck, _U3V_CTRL_HDR* pAckHeader,
                                         uint16_t* pWritten);
U3V_EXPORT U3V_API_STATUS U3vDevReset(U3V_HANDLE hDev);
U3V_EXPORT U3V_API_STATUS U3vDevGetParentAdpInfo(U3V_HANDLE hDev, uint32_t iIdx, U3V_PARENT_ADP_INFO* pInfo);
U3V_EXPORT U3V_API_STATUS U3vDevGetInformation(U3V_HANDLE hDev, uint32_t iIdx, uint32_t type,
                                               uint64_t* pSize, char* pBuf);
U3V_EXPORT U3V_API_STATUS U3vGetDeviceInfo(uint32_t iIdx, U3V_DEVICE_INFO* pInfo);
U3V_EXPORT U3V_API_STATUS U3vDevGetDeviceInfo(U3V_HANDLE hDev, U3V_DEVICE_INFO* pInfo);

U3V_EXPORT U3V_API_STATUS U3vStrmOpen(U3V_HANDLE hDev, _U3V_SIG_HANDLE* pSignal,
                                      _U3V_STRM_BUF_INFO* pStreamBufferInfo, U3V_HANDLE* phStrm);
U3V_EXPORT U3V_API_STATUS U3vStrmClose(U3V_HANDLE hStrm);
U3V_EXPORT U3V_API_STATUS U3vStrmPutRequest(U3V_HANDLE hStrm, _U3V_STRM_REQ* pRequest);
U3V_EXPORT U3V_API_STATUS U3vStrmGetRequest(U3V_HANDLE hStrm, _U3V_STRM_REQ** ppRequest);
U3V_EXPORT U3V_API_STATUS U3vStrmFlushRequest(U3V_HANDLE hStrm);
U3V_EXPORT U3V_API_STATUS U3vStrmGetLostCount(U3V_HANDLE hStrm, uint64_t* pLostCount);

U3V_EXPORT U3V_API_STATUS U3vSysWaitForSignalInternal(_U3V_SIG_HANDLE* pSignal, int64_t milliseconds);

U3V_EXPORT U3V_API_STATUS U3vLogInitializeMem(uint32_t size, uint32_t level);
U3V_EXPORT U3V_API_STATUS U3vLogInitializeFile(const char* path, bool bAppend, uint32_t level);
U3V_EXPORT U3V_API_STATUS U3vLogTerminate();
U3V_EXPORT U3V_API_STATUS U3vLogWrite(uint32_t level, const char* text);
U3V_EXPORT U3V_API_STATUS U3vLogMemFlush();
U3V_EXPORT U3V_API_STATUS U3vLogOutMemToFile(const char* path);

U3V_EXPORT U3V_API_STATUS U3vEvtOpen(U3V_HANDLE hDev, _U3V_SIG_HANDLE* pSignal, uint32_t iMaxPayload,
                                     U3V_HANDLE* phEvt);
U3V_EXPORT U3V_API_STATUS U3vEvtClose(U3V_HANDLE hEvt);
U3V_EXPORT U3V_API_STATUS U3vEvtPutRequest(U3V_HANDLE hEvt, _U3V_EVT_REQ* pstReq);
U3V_EXPORT U3V_API_STATUS U3vEvtGetRequest(U3V_HANDLE hEvt, _U3V_EVT_REQ** ppstReq);
U3V_EXPORT U3V_API_STATUS U3vEvtFlushRequest(U3V_HANDLE hEvt);

}  // extern "C"
