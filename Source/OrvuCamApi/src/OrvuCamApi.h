// Public interface of the camera API library libOrvuCamApi_64.so.
//
// Functions have C names and are declared in namespace Orvu (call them Orvu::Cam_Open or with
// `using namespace Orvu`). Every function returns a CAM_API_STATUS; results come back through
// pointer arguments. Handles are 64-bit values in every build.
#ifndef ORVU_CAM_API_H
#define ORVU_CAM_API_H

#include <stddef.h>
#include <stdint.h>

#include "OrvuCamTypes.h"

#define CAMAPI_EXPORT __attribute__((visibility("default")))

namespace Orvu {

// Status and pixel-format names shared with the image conversion library.
using ::CAM_API_STATUS; using ::CAM_API_STS_SUCCESS; using ::CAM_API_STS_NOT_INITIALIZED;
using ::CAM_API_STS_ALREADY_INITIALIZED; using ::CAM_API_STS_NOT_FOUND;
using ::CAM_API_STS_ALREADY_OPENED; using ::CAM_API_STS_ALREADY_ACTIVATED;
using ::CAM_API_STS_INVALID_CAMERA_INDEX; using ::CAM_API_STS_INVALID_CAMERA_HANDLE;
using ::CAM_API_STS_INVALID_NODE_HANDLE; using ::CAM_API_STS_INVALID_STREAM_HANDLE;
using ::CAM_API_STS_INVALID_REQUEST_HANDLE; using ::CAM_API_STS_INVALID_EVENT_HANDLE;
using ::CAM_API_STS_INVALID_IMAGE_HANDLE; using ::CAM_API_STS_INVALID_PARAMETER;
using ::CAM_API_STS_BUFFER_TOO_SMALL; using ::CAM_API_STS_NO_MEMORY;
using ::CAM_API_STS_MEMORY_NO_ACCESS; using ::CAM_API_STS_NOT_IMPLEMENTED;
using ::CAM_API_STS_TIMEOUT; using ::CAM_API_STS_CAMERA_NOT_RESPONDING;
using ::CAM_API_STS_EMPTY_COMPLETE_QUEUE; using ::CAM_API_STS_NOT_READY;
using ::CAM_API_STS_ACCESS_MODE_SET_ERR; using ::CAM_API_STS_XML_LOAD_ERR;
using ::CAM_API_STS_GENICAM_ERR; using ::CAM_API_STS_DLL_LOAD_ERR;
using ::CAM_API_STS_INVALID_ADDRESS; using ::CAM_API_STS_WRITE_PROTECT;
using ::CAM_API_STS_BAD_ALIGNMENT; using ::CAM_API_STS_ACCESS_DENIED; using ::CAM_API_STS_BUSY;
using ::CAM_API_STS_NOT_READABLE; using ::CAM_API_STS_NOT_WRITABLE;
using ::CAM_API_STS_NOT_AVAILABLE; using ::CAM_API_STS_REQUEST_TIMEOUT;
using ::CAM_API_STS_RESEND_TIMEOUT; using ::CAM_API_STS_RESPONSE_TIMEOUT;
using ::CAM_API_STS_BUFFER_FULL; using ::CAM_API_STS_UNEXPECTED_BUFFER_SIZE;
using ::CAM_API_STS_UNEXPECTED_NUMBER; using ::CAM_API_STS_PACKET_STATUS_ERROR;
using ::CAM_API_STS_RESEND_NOT_IMPLEMENTED; using ::CAM_API_STS_PACKET_UNAVAILABLE;
using ::CAM_API_STS_MISSING_PACKETS; using ::CAM_API_STS_FLUSH_REQUESTED;
using ::CAM_API_STS_TOO_MANY_PACKET_MISSING; using ::CAM_API_STS_FLUSHED_BY_D0EXIT;
using ::CAM_API_STS_FLUSHED_BY_CAMERA_REMOVE; using ::CAM_API_STS_DRIVER_LOAD_ERR;
using ::CAM_API_STS_FILE_OPEN_ERROR; using ::CAM_API_STS_FILE_WRITE_ERROR;
using ::CAM_API_STS_FILE_READ_ERROR; using ::CAM_API_STS_FILE_NOT_FOUND;
using ::CAM_API_STS_DATA_DISCARDED; using ::CAM_API_STS_UNSUCCESSFUL;
using ::CAM_PIXEL_FORMAT; using ::Mono8; using ::Mono10; using ::Mono12; using ::Mono16;
using ::BayerGR8; using ::BayerRG8; using ::BayerGB8; using ::BayerBG8; using ::BayerGR10;
using ::BayerRG10; using ::BayerGB10; using ::BayerBG10; using ::BayerGR12; using ::BayerRG12;
using ::BayerGB12; using ::BayerBG12; using ::RGB8; using ::BGR8; using ::RGB10; using ::BGR10;
using ::RGB12; using ::BGR12; using ::YUV411_8_UYYVYY; using ::YUV422_8_UYVY; using ::YUV8_UYV;

// ===========================================================================================
// System
// ===========================================================================================

// A signal object (auto-reset event) made by Sys_CreateSignal.
typedef uint64_t CAM_SIGNAL_HANDLE;

// Versions of the libraries, filled by Sys_GetInformation; texts are zero-terminated.
struct CAM_SYSTEM_INFO {
    char szUsbLibraryVersion[64];
    char szTransportVersion[64];
    char szCameraLibraryVersion[64];
    char szReserved[3][64];
    char szCameraApiVersion[64];
};
static_assert(sizeof(CAM_SYSTEM_INFO) == 448 && offsetof(CAM_SYSTEM_INFO, szCameraApiVersion) == 384,
              "system information layout");

// uiCamTypeFlags of Sys_Initialize.
enum : uint32_t { CAM_INIT_U3V = 1, CAM_INIT_GEV = 2, CAM_INIT_ALL = 0xFFFF };

extern "C" {
CAMAPI_EXPORT CAM_API_STATUS Sys_Initialize(uint32_t uiCamTypeFlags);
// Closes every camera and unloads the lower libraries. Call it only when no other thread is
// inside a camera API call: the libraries take no lock against that, and what such a call
// uses is freed under it.
CAMAPI_EXPORT CAM_API_STATUS Sys_Terminate();
CAMAPI_EXPORT CAM_API_STATUS Sys_GetInformation(CAM_SYSTEM_INFO* pInfo);
CAMAPI_EXPORT CAM_API_STATUS Sys_GetNumOfCameras(uint32_t* puiNum);
CAMAPI_EXPORT CAM_API_STATUS Sys_CreateSignal(CAM_SIGNAL_HANDLE* phHandle);
CAMAPI_EXPORT CAM_API_STATUS Sys_CloseSignal(CAM_SIGNAL_HANDLE hHandle);
// uiMilliseconds 0xFFFFFFFF waits without limit; 0 only tests (and clears) the state.
CAMAPI_EXPORT CAM_API_STATUS Sys_WaitForSignal(CAM_SIGNAL_HANDLE hHandle, uint32_t uiMilliseconds);
CAMAPI_EXPORT CAM_API_STATUS Sys_SetSignal(CAM_SIGNAL_HANDLE hHandle);
CAMAPI_EXPORT CAM_API_STATUS Sys_ResetSignal(CAM_SIGNAL_HANDLE hHandle);
// Hooks kept for applications built against older versions; they do nothing.
CAMAPI_EXPORT void DEBUG_PRINT(const char* format, ...);
CAMAPI_EXPORT void DEBUG_PRINT_MSG();
CAMAPI_EXPORT void DEBUG_PRINT_TO_FILE();
CAMAPI_EXPORT int DEBUG_PRINT_TO_FILE_DATE();
}

// True between a successful Sys_Initialize and Sys_Terminate.
CAMAPI_EXPORT bool GetInitFlg();

// ===========================================================================================
// Cameras
// ===========================================================================================

typedef uint64_t CAM_HANDLE;         // an open camera; 0 is never valid
typedef uint64_t CAM_STRM_HANDLE;    // an open stream
typedef uint64_t CAM_EVENT_HANDLE;   // an open event channel

// Kind of a camera or of an open handle.
typedef uint32_t CAM_TYPE;
enum : uint32_t { CAM_TYPE_NONE = 0, CAM_TYPE_U3V = 1, CAM_TYPE_GEV = 2 };

// Identification of a camera, filled by Cam_GetInformation; texts are zero-terminated.
struct CAM_INFO {
    CAM_TYPE eCamType;
    char szManufacturer[64];
    char szModelName[64];
    char szSerialNumber[64];
    char szUserDefinedName[64];
    char szFamilyName[64];
    char szDeviceVersion[64];
    char szManufacturerInfo[64];
    uint8_t reserved1[8];
    uint32_t uiMaxTransferSize;
    uint8_t reserved2[1580];
};
static_assert(offsetof(CAM_INFO, szManufacturer) == 4 && offsetof(CAM_INFO, szUserDefinedName) == 196 &&
                  offsetof(CAM_INFO, szManufacturerInfo) == 388 && offsetof(CAM_INFO, uiMaxTransferSize) == 460 &&
                  sizeof(CAM_INFO) == 2044,
              "camera information layout");

// USB position of a camera, filled by Cam_GetU3vInformationEx.
struct CAM_U3V_INFO_EX {
    uint32_t uiDeviceAddress;
    uint32_t uiBusNumber;
    uint8_t reserved[4096];
};
static_assert(offsetof(CAM_U3V_INFO_EX, uiBusNumber) == 4 && sizeof(CAM_U3V_INFO_EX) == 4104,
              "USB information layout");

// eFlg of Cam_AbortPipe and Cam_ResetPipe.
enum : uint32_t { CAM_PIPE_CONTROL = 0, CAM_PIPE_STREAM = 1, CAM_PIPE_EVENT = 2 };

extern "C" {
// uiCamIdx is 0-based and names an entry that the latest Sys_GetNumOfCameras filled.
CAMAPI_EXPORT CAM_API_STATUS Cam_Open(uint32_t uiCamIdx, CAM_HANDLE* phCam, CAM_SIGNAL_HANDLE hRemovalSignal,
                                      bool bUseGenICam, const char* pXml, uint32_t eAccessMode);
CAMAPI_EXPORT CAM_API_STATUS Cam_OpenFromInfo(const char* pszSerialNumber, const char* pszModelName,
                                              const char* pszUserDefinedName, CAM_HANDLE* phCam,
                                              CAM_SIGNAL_HANDLE hRemovalSignal, bool bUseGenICam, const char* pXml,
                                              uint32_t eAccessMode);
CAMAPI_EXPORT CAM_API_STATUS Cam_GetInformation(CAM_HANDLE hCam, uint32_t uiCamIdx, CAM_INFO* pInfo);
CAMAPI_EXPORT CAM_API_STATUS Cam_GetU3vInformationEx(CAM_HANDLE hCam, uint32_t uiCamIdx, CAM_U3V_INFO_EX* pInfo);
// Both close the camera in the camera library with its streams, event channels and node
// handles (Cam_ResetPort resets the port first). Call them only when no other thread is inside
// a call on this camera or on one of its streams, events or nodes: the handle is not locked
// against that, and what such a call uses is freed under it.
CAMAPI_EXPORT CAM_API_STATUS Cam_Close(CAM_HANDLE hCam);
CAMAPI_EXPORT CAM_API_STATUS Cam_ResetPort(CAM_HANDLE hCam);
// Sizes are counts of 32-bit words.
CAMAPI_EXPORT CAM_API_STATUS Cam_ReadReg(CAM_HANDLE hCam, uint64_t ullAdrs, uint32_t uiSizeQuadlet, void* pvData);
CAMAPI_EXPORT CAM_API_STATUS Cam_WriteReg(CAM_HANDLE hCam, uint64_t ullAdrs, uint32_t uiSizeQuadlet, void* pvData);
CAMAPI_EXPORT CAM_API_STATUS Cam_GetXmlData(CAM_HANDLE hCam, void* pvBuffer, uint32_t* puiSize);
CAMAPI_EXPORT CAM_API_STATUS Cam_AbortPipe(CAM_HANDLE hCam, uint32_t eFlg);
CAMAPI_EXPORT CAM_API_STATUS Cam_ResetPipe(CAM_HANDLE hCam, uint32_t eFlg);
// Feature files touch regular files only, and never wait on one. A save writes the file
// (links followed) once every feature is read; a name that is a folder, a device or a pipe
// answers CAM_API_STS_INVALID_PARAMETER, and a file the caller may not write (as a plain
// write would be refused; root may replace a read-only file) 0xFFFFFFFF, both without
// touching it. A save makes every file that a plain create makes, names as long as the
// folder takes included. A save that fails puts the earlier text back. Whether a save that
// is stopped midway (killed, or the machine gone) does too depends on how the file is written:
// - Most files are written to a new file beside them ("<name>.tmp<pid>.<n>", the name part
//   cut short where it must be), which is synced and renamed over the file: a stop leaves the
//   earlier text or the new one, and at most that new file beside it.
// - A file that a new file of the caller cannot stand for is written in place: a file of
//   several names (hard links), one with extended attributes (an access control list, a
//   security label: under SELinux that is every file), one whose owner, group or mode a new
//   file of the caller cannot take (another user's file, one that a folder's default access
//   control list would change), one in a folder the caller may not write or whose rename is
//   refused. Such a save is not safe from a stop midway: it leaves a file that holds neither
//   text, whose first line reads "// Unfinished save: not a whole file.". A load refuses that
//   file with CAM_API_STS_GENICAM_ERR (no GenApi header) before it sets any feature; save
//   again to mend it. Another program reading the file while it is written in place may
//   read a mix of both texts.
// A load takes a file of at most 16 MiB with lines of at most 64 KiB (else
// CAM_API_STS_INVALID_PARAMETER) and writes only the features a save writes: every line that
// names a feature a save leaves out (a command, a category, a register, a write-only feature,
// one that is not streamable or not under the root category) is skipped with a WARN note in
// the camera library's log and does not fail the load. Lines that name no feature, and lines
// whose feature does not take the value (out of range, read-only: a load cannot tell a
// feature read-only for good from one locked while the camera acquires), make the load answer
// 0xFFFFFFFF after the other lines are applied. An access that times out or finds the camera
// gone ends the load with CAM_API_STS_TIMEOUT or CAM_API_STS_CAMERA_NOT_RESPONDING.
CAMAPI_EXPORT CAM_API_STATUS Cam_SaveParameter(CAM_HANDLE hCam, const char* pszFileName);
CAMAPI_EXPORT CAM_API_STATUS Cam_LoadParameter(CAM_HANDLE hCam, const char* pszFileName, bool bEnableDPC);
CAMAPI_EXPORT CAM_API_STATUS Cam_GetHeartbeat(CAM_HANDLE hCam);
CAMAPI_EXPORT CAM_API_STATUS Cam_SetHeartbeat(CAM_HANDLE hCam, bool bEnable, uint32_t uiHbTimeout);

// Kind and public index of an open camera handle (7 for 0 or an unknown handle).
CAMAPI_EXPORT CAM_API_STATUS GetCamTypeFromCamHandle(CAM_HANDLE hCam, CAM_TYPE* peType);
CAMAPI_EXPORT CAM_API_STATUS GetCamIndexFromCamHandle(CAM_HANDLE hCam, uint32_t* puiCamIdx);
}

// ===========================================================================================
// Events
// ===========================================================================================

typedef uint64_t CAM_EVENT_REQUEST_HANDLE;  // an event buffer registered with Evt_CreateRequest

// A completed event, filled by Evt_DequeueRequest from the event packet.
struct CAM_EVENT_INFO {
    uint16_t usRequestId;
    uint16_t usEventId;
    uint64_t ullTimestamp;
    void* pvEventData;  // the event's data inside the caller's buffer
};
static_assert(offsetof(CAM_EVENT_INFO, usEventId) == 2 &&
                  offsetof(CAM_EVENT_INFO, ullTimestamp) == (sizeof(void*) == 8 ? 8 : 4) &&
                  offsetof(CAM_EVENT_INFO, pvEventData) == (sizeof(void*) == 8 ? 16 : 12) &&
                  sizeof(CAM_EVENT_INFO) == (sizeof(void*) == 8 ? 24 : 16),
              "event information layout");

extern "C" {
// GenICam mode: the camera library's own buffers (uiApiBufferCount 0: 8, else 3 to 30); events
// are switched on by name with Evt_Activate.
CAMAPI_EXPORT CAM_API_STATUS Evt_OpenSimple(CAM_HANDLE hCam, CAM_EVENT_HANDLE* phEvt, uint32_t uiApiBufferCount);
// Request model: *puiMaxPayloadSize 0 asks for the camera's transfer size and receives it. The
// size is that of the whole event on the wire, its 24-byte header included, so 24 (an event
// without data) is the smallest size taken; smaller ones answer CAM_API_STS_INVALID_PARAMETER.
// An event longer than the size, even by one byte, is dropped (with a note in the transport log):
// its request completes with CAM_API_STS_BUFFER_FULL and no data, as does that of an event that
// arrives shorter than its header announces or whose header announces less than the header itself;
// the rest of such an event never completes a request of its own. Neither does anything else that
// the camera sends in the same write after an event, or in a write that does not begin with one
// (a note in the transport log says so). hSignal (or 0) is set for each completed request.
CAMAPI_EXPORT CAM_API_STATUS Evt_Open(CAM_HANDLE hCam, CAM_EVENT_HANDLE* phEvt, uint32_t* puiMaxPayloadSize,
                                      CAM_SIGNAL_HANDLE hSignal);
// Sets hSignal whenever the camera reports the event named pszEventName (e.g. "ExposureEnd").
// The camera library sets it from a node callback on the event thread, inside the camera's
// node map lock, and the API keeps the signal object alive until the event is deactivated or
// its channel closed. Evt_Deactivate takes that lock first, so no set is under way when it
// takes the callback off and none comes once it returns, also where it is called from a node
// callback of the program's own; Evt_Close, which answers CAM_API_STS_BUSY there, waits for
// the event thread.
CAMAPI_EXPORT CAM_API_STATUS Evt_Activate(CAM_EVENT_HANDLE hEvt, const char* pszEventName, CAM_SIGNAL_HANDLE hSignal);
CAMAPI_EXPORT CAM_API_STATUS Evt_Deactivate(CAM_EVENT_HANDLE hEvt, const char* pszEventName);
// The buffer stays the caller's and must stay valid until Evt_ReleaseRequest or Evt_Close.
CAMAPI_EXPORT CAM_API_STATUS Evt_CreateRequest(CAM_EVENT_HANDLE hEvt, void* pvBuffer, uint32_t uiSize,
                                               CAM_EVENT_REQUEST_HANDLE* phRequest);
CAMAPI_EXPORT CAM_API_STATUS Evt_ReleaseRequest(CAM_EVENT_HANDLE hEvt, CAM_EVENT_REQUEST_HANDLE hRequest);
CAMAPI_EXPORT CAM_API_STATUS Evt_EnqueueRequest(CAM_EVENT_HANDLE hEvt, CAM_EVENT_REQUEST_HANDLE hRequest);
// The oldest completed request; CAM_API_STS_EMPTY_COMPLETE_QUEUE when none has completed.
CAMAPI_EXPORT CAM_API_STATUS Evt_DequeueRequest(CAM_EVENT_HANDLE hEvt, CAM_EVENT_REQUEST_HANDLE* phRequest,
                                                CAM_EVENT_INFO* pInfo);
CAMAPI_EXPORT CAM_API_STATUS Evt_FlushWaitQueue(CAM_EVENT_HANDLE hEvt);
// Call it only when no other thread is inside a call on this event handle: the handle is not
// locked against that, and what such a call uses is freed under it.
CAMAPI_EXPORT CAM_API_STATUS Evt_Close(CAM_EVENT_HANDLE hEvt);
}

// ===========================================================================================
// Logs
// ===========================================================================================

// The API's own log. Levels: 0 DEBUG, 1 INFO, 2 WARN, 3 ERROR, 4 FATAL.
extern "C" {
// A memory ring of uiSize bytes, 1 to 64 MiB (67108864); any other size gives
// CAM_API_STS_INVALID_PARAMETER. The same bound holds for the two lower logs (and for a
// MEMORY log in the configuration file).
CAMAPI_EXPORT uint32_t Log_InitializeMem(uint32_t uiSize, uint32_t uiLevel);
CAMAPI_EXPORT uint32_t Log_InitializeFile(const char* pszPath, bool bAppend, uint32_t uiLevel);
CAMAPI_EXPORT uint32_t Log_Terminate();
CAMAPI_EXPORT uint32_t Log_Write(uint32_t uiLevel, const char* pszText);
CAMAPI_EXPORT uint32_t Log_MemFlush();
CAMAPI_EXPORT uint32_t Log_OutMemToFile(const char* pszPath);

// The camera library's log ("CamEx") and the transport library's log ("Ex"), for eType 1.
// They act only while the camera library is loaded and report no failure of the lower log,
// except a ring size outside 1 to 64 MiB, which gives CAM_API_STS_INVALID_PARAMETER (any eType).
CAMAPI_EXPORT uint32_t Log_InitializeMemCamEx(CAM_TYPE eType, uint32_t uiSize, uint32_t uiLevel);
CAMAPI_EXPORT uint32_t Log_InitializeFileCamEx(CAM_TYPE eType, const char* pszPath, bool bAppend, uint32_t uiLevel);
CAMAPI_EXPORT uint32_t Log_TerminateCamEx(CAM_TYPE eType);
CAMAPI_EXPORT uint32_t Log_WriteCamEx(CAM_TYPE eType, uint32_t uiLevel, const char* pszText);
CAMAPI_EXPORT uint32_t Log_MemFlushCamEx(CAM_TYPE eType);
CAMAPI_EXPORT uint32_t Log_OutMemToFileCamEx(CAM_TYPE eType, const char* pszPath);
CAMAPI_EXPORT uint32_t Log_InitializeMemEx(CAM_TYPE eType, uint32_t uiSize, uint32_t uiLevel);
CAMAPI_EXPORT uint32_t Log_InitializeFileEx(CAM_TYPE eType, const char* pszPath, bool bAppend, uint32_t uiLevel);
CAMAPI_EXPORT uint32_t Log_TerminateEx(CAM_TYPE eType);
CAMAPI_EXPORT uint32_t Log_WriteEx(CAM_TYPE eType, uint32_t uiLevel, const char* pszText);
CAMAPI_EXPORT uint32_t Log_MemFlushEx(CAM_TYPE eType);
CAMAPI_EXPORT uint32_t Log_OutMemToFileEx(CAM_TYPE eType, const char* pszPath);
}

// Writes one trace line to the API log: status 0 at INFO, a named status with its name in
// parentheses appended, any other status nothing. Texts are cut at 255 characters.
CAMAPI_EXPORT void Uni_OutLog(uint32_t uiStatus, const char* pszText);

// ===========================================================================================
// Nodes
// ===========================================================================================

// A GenICam node of an open camera's node map. Valid from the call that answered it until its
// camera is closed or reset or the system terminates; any other value, 0 included, gives
// CAM_API_STS_INVALID_NODE_HANDLE.
//
// The handle is the address of the node's GenApi::INode in the camera library's node map; a
// program built with that engine's GenApi headers may register node callbacks on it
// (GenApi::Register). A callback of the default kind runs inside the camera's node map lock,
// which node calls, event delivery and the feature functions' selector-value pairs take first;
// any camera API call made from it returns, but Cam_Close, Cam_ResetPort, Strm_Close, Evt_Close
// and Sys_Terminate answer CAM_API_STS_BUSY there (they would wait for the library's threads,
// which may wait for that lock). Register writes (Cam_WriteReg, the feature functions) notify
// the callbacks of the nodes over them, as node writes do. GenApi::Deregister waits for a call
// of the callback that another thread is running only when it is made outside every node
// callback: from inside one (of either kind, of any camera) it returns at once, the other
// thread's call ends normally, and the callback's context or object must stay alive until that
// call has ended.
typedef uint64_t CAM_NODE_HANDLE;

// Principal interface of a node (Nd_GetType).
typedef uint32_t OC_NODE_TYPE;
enum : uint32_t {
    OC_NODE_TYPE_VALUE = 0,
    OC_NODE_TYPE_BASE = 1,
    OC_NODE_TYPE_INTEGER = 2,
    OC_NODE_TYPE_BOOLEAN = 3,
    OC_NODE_TYPE_COMMAND = 4,
    OC_NODE_TYPE_FLOAT = 5,
    OC_NODE_TYPE_STRING = 6,
    OC_NODE_TYPE_REGISTER = 7,
    OC_NODE_TYPE_CATEGORY = 8,
    OC_NODE_TYPE_ENUMERATION = 9,
    OC_NODE_TYPE_ENUM_ENTRY = 10,
    OC_NODE_TYPE_PORT = 11,
    OC_NODE_TYPE_OTHER = 12
};

typedef uint32_t OC_NODE_ACCESS_MODE;
enum : uint32_t {
    OC_NODE_ACCESS_MODE_NI = 0,
    OC_NODE_ACCESS_MODE_NA = 1,
    OC_NODE_ACCESS_MODE_WO = 2,
    OC_NODE_ACCESS_MODE_RO = 3,
    OC_NODE_ACCESS_MODE_RW = 4,
    OC_NODE_ACCESS_MODE_UNDEFINED = 5,
    OC_NODE_ACCESS_MODE_OTHER = 6
};

typedef uint32_t OC_NODE_VISIBILITY;
enum : uint32_t {
    OC_NODE_VISIBILITY_BEGINNER = 0,
    OC_NODE_VISIBILITY_EXPERT = 1,
    OC_NODE_VISIBILITY_GURU = 2,
    OC_NODE_VISIBILITY_INVISIBLE = 3,
    OC_NODE_VISIBILITY_UNDEFINED = 4,
    OC_NODE_VISIBILITY_OTHER = 5
};

typedef uint32_t OC_NODE_CACHING_MODE;
enum : uint32_t {
    OC_NODE_CACHING_MODE_NO_CACHE = 0,
    OC_NODE_CACHING_MODE_WRITE_THROUGH = 1,
    OC_NODE_CACHING_MODE_WRITE_AROUND = 2,
    OC_NODE_CACHING_MODE_UNDEFINED = 3,
    OC_NODE_CACHING_MODE_OTHER = 4
};

// Integer and float nodes only.
typedef uint32_t OC_NODE_REPRESENTATION;
enum : uint32_t {
    OC_NODE_REPRESENTATION_LINEAR = 0,
    OC_NODE_REPRESENTATION_LOGARITHMIC = 1,
    OC_NODE_REPRESENTATION_BOOLEAN = 2,
    OC_NODE_REPRESENTATION_PURE_NUMBER = 3,
    OC_NODE_REPRESENTATION_HEX_NUMBER = 4,
    OC_NODE_REPRESENTATION_IPV4_ADDRESS = 5,
    OC_NODE_REPRESENTATION_MAC_ADDRESS = 6,
    OC_NODE_REPRESENTATION_UNDEFINED = 7,
    OC_NODE_REPRESENTATION_OTHER = 8
};

// Float nodes only.
typedef uint32_t OC_NODE_DISPLAY_NOTATION;
enum : uint32_t {
    OC_NODE_DISPLAY_NOTATION_AUTOMATIC = 0,
    OC_NODE_DISPLAY_NOTATION_FIXED = 1,
    OC_NODE_DISPLAY_NOTATION_SCIENTIFIC = 2,
    OC_NODE_DISPLAY_NOTATION_UNDEFINED = 3,
    OC_NODE_DISPLAY_NOTATION_OTHER = 4
};

// Texts: a null pszBuf asks for the size (length plus terminator) in *puiSize; a buffer
// shorter than that gives CAM_API_STS_BUFFER_TOO_SMALL and writes nothing. Nd_GetName takes
// a buffer of 64 bytes. Indices are 0-based. bVerify checks a value against the node's
// range and access; bIgnoreCache reads it from the camera even when the node caches it.
extern "C" {
CAMAPI_EXPORT CAM_API_STATUS Nd_GetNode(CAM_HANDLE hCam, const char* pszName, CAM_NODE_HANDLE* phNode);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetType(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, OC_NODE_TYPE* peType);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetNumOfFeatures(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, uint32_t* puiNum);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetFeatureByIndex(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, uint32_t uiIndex,
                                                  CAM_NODE_HANDLE* phFeature);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetName(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, char* pszBuf);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetAccessMode(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode,
                                              OC_NODE_ACCESS_MODE* peAccessMode);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetVisibility(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode,
                                              OC_NODE_VISIBILITY* peVisibility);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetCachingMode(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode,
                                               OC_NODE_CACHING_MODE* peCachingMode);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetDescription(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, char* pszBuf,
                                               uint32_t* puiSize);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetToolTip(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, char* pszBuf,
                                           uint32_t* puiSize);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetRepresentation(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode,
                                                  OC_NODE_REPRESENTATION* peRepresentation);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetUnit(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, char* pszBuf, uint32_t* puiSize);

CAMAPI_EXPORT CAM_API_STATUS Nd_SetBoolValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, bool bValue,
                                             bool bVerify = true);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetBoolValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, bool* pbValue,
                                             bool bVerify = false, bool bIgnoreCache = false);
CAMAPI_EXPORT CAM_API_STATUS Nd_CmdExecute(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, bool bVerify = true);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetCmdIsDone(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, bool* pbIsDone,
                                             bool bVerify = false);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetNumOfEnumEntries(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, uint32_t* puiNum);
CAMAPI_EXPORT CAM_API_STATUS Nd_SetEnumIntValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t llValue,
                                                bool bVerify = true);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetEnumIntValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t* pllValue,
                                                bool bVerify = false, bool bIgnoreCache = false);
CAMAPI_EXPORT CAM_API_STATUS Nd_SetEnumStrValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, const char* pszBuf,
                                                bool bVerify = true);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetEnumStrValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, char* pszBuf,
                                                uint32_t* puiSize, bool bVerify = false, bool bIgnoreCache = false);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetEnumEntryByIndex(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, uint32_t uiIndex,
                                                    CAM_NODE_HANDLE* phEntry);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetEnumEntryIntValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t* pllValue);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetEnumEntryStrValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, char* pszBuf,
                                                     uint32_t* puiSize);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetFloatMin(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, double* pdValue);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetFloatMax(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, double* pdValue);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetFloatHasInc(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, bool* pbHasInc);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetFloatInc(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, double* pdValue);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetFloatDisplayNotation(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode,
                                                        OC_NODE_DISPLAY_NOTATION* peNotation);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetFloatDisplayPrecision(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode,
                                                         int64_t* pllPrecision);
CAMAPI_EXPORT CAM_API_STATUS Nd_SetFloatValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, double dValue,
                                              bool bVerify = true);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetFloatValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, double* pdValue,
                                              bool bVerify = false, bool bIgnoreCache = false);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetIntMin(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t* pllValue);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetIntMax(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t* pllValue);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetIntInc(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t* pllValue);
CAMAPI_EXPORT CAM_API_STATUS Nd_SetIntValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t llValue,
                                            bool bVerify = true);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetIntValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t* pllValue,
                                            bool bVerify = false, bool bIgnoreCache = false);
CAMAPI_EXPORT CAM_API_STATUS Nd_SetStrValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, const char* pszBuf,
                                            bool bVerify = true);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetStrValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, char* pszBuf,
                                            uint32_t* puiSize, bool bVerify = false, bool bIgnoreCache = false);
}

// Nd_SetEnumStrValue under a C++ name (its trace lines name it Nd_SetEnumStrValue2).
CAMAPI_EXPORT CAM_API_STATUS Nd_SetEnumStrValue2(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, const char* pszBuf,
                                                 bool bVerify = true);

// ===========================================================================================
// Streams
// ===========================================================================================

typedef uint64_t CAM_STRM_REQUEST_HANDLE;  // a payload buffer registered with Strm_CreateRequest

// Buffers of a request, filled by Strm_GetStrmReqInfo; the rest of the record stays zero.
struct CAM_STRM_REQUEST_INFO {
    void* pvLeaderBuf;
    void* pvPayloadBuf;
    void* pvTrailerBuf;
    uint32_t uiPayloadSize;  // bytes received
    uint8_t reserved[sizeof(void*) == 8 ? 44 : 24];
};
static_assert(offsetof(CAM_STRM_REQUEST_INFO, uiPayloadSize) == 3 * sizeof(void*) &&
                  sizeof(CAM_STRM_REQUEST_INFO) == (sizeof(void*) == 8 ? 72 : 40),
              "request information layout");

// One image of a simple-mode stream, from its leader and trailer.
struct _CAM_IMAGE_INFO {
    uint64_t ullTimestamp;
    uint32_t uiPixelFormat;  // CAM_PIXEL_FORMAT
    uint32_t uiSizeX;
    uint32_t uiSizeY;
    uint32_t uiOffsetX;
    uint32_t uiOffsetY;
    uint32_t uiPaddingX;
    uint64_t ullBlockId;
    void* pvBuf;  // the image inside its slot, valid while the slot is locked
    uint32_t uiBufSize;
    uint64_t ullImageId;
    uint32_t uiStatus;  // 0, or the status of a failed image
};
static_assert(offsetof(_CAM_IMAGE_INFO, uiPaddingX) == 28 && offsetof(_CAM_IMAGE_INFO, ullBlockId) == 32 &&
                  offsetof(_CAM_IMAGE_INFO, pvBuf) == 40 &&
                  offsetof(_CAM_IMAGE_INFO, uiBufSize) == (sizeof(void*) == 8 ? 48 : 44) &&
                  offsetof(_CAM_IMAGE_INFO, ullImageId) == (sizeof(void*) == 8 ? 56 : 48) &&
                  offsetof(_CAM_IMAGE_INFO, uiStatus) == (sizeof(void*) == 8 ? 64 : 56) &&
                  sizeof(_CAM_IMAGE_INFO) == (sizeof(void*) == 8 ? 72 : 60),
              "image information layout");

// Callbacks of a simple-mode stream, run on the stream's notification thread, one at a time.
// The image-acquired callback gets the newest image with its slot locked; the record and the
// image are valid only during the call. A callback must not close its stream.
typedef void (*CAM_CALLBACK_IMAGE_ACQUIRED)(CAM_HANDLE hCam, CAM_STRM_HANDLE hStrm, _CAM_IMAGE_INFO* pImageInfo,
                                            uint32_t uiBufferIndex, void* pvContext);
typedef void (*CAM_CALLBACK_IMAGE_ERROR)(CAM_HANDLE hCam, CAM_STRM_HANDLE hStrm, uint32_t uiStatus,
                                         uint32_t uiBufferIndex, void* pvContext);
typedef void (*CAM_CALLBACK_BUFFER_BUSY)(CAM_HANDLE hCam, CAM_STRM_HANDLE hStrm, uint32_t uiBufferIndex,
                                         void* pvContext);

extern "C" {
// Request model. *puiMaxPayloadSize 0 asks for the camera's payload size and receives it. A size of
// the caller's is used as it is up to the camera's payload size; a larger one is refused with
// CAM_API_STS_INVALID_PARAMETER: the camera never sends more, and with a larger buffer a frame that
// ends exactly on a USB packet boundary would take its trailer into its payload. A frame larger than
// the size given completes with CAM_API_STS_BUFFER_FULL. uiMaxPacketSize 0 takes the camera's
// default. hSignal (or 0) is set for each completed request.
//
// uiMaxPacketSize (here and in Strm_OpenSimple) is the size of each of the 64 bulk transfers kept
// queued on the camera's stream; 0 means 65536, and from 52 bytes (a whole stream leader) up to
// 2 MiB is accepted; a smaller size is refused with CAM_API_STS_INVALID_PARAMETER. Each transfer costs
// a completion, a wake-up and a re-submission, so a stream near the USB3 link rate should ask for
// 1048576 (1 MiB; 64 MiB of transfer buffers): a 1920 x 1200 Mono8 camera at 380 MB/s took 0.116 s
// of host processor time per GB through Strm_Open and 0.120 s in simple mode on one core, the plain
// libusb client 0.101 s in the same rounds (medians of 5 rounds on an otherwise idle 8-core virtual
// machine, the camera on a processor of its own, the plain client at the same real-time class as the
// library's threads). Figures for two cores and for aravis are in the README, "Transfer size".
// 2097152 saves a little more for twice the memory. 64 MiB of transfers need a usbfs memory
// limit above the kernel's default of 16 MB (README, "A real camera"). bench/stream (bench_stream_rate) measures it.
CAMAPI_EXPORT CAM_API_STATUS Strm_Open(CAM_HANDLE hCam, CAM_SIGNAL_HANDLE hSignal, uint32_t* puiMaxPayloadSize,
                                       CAM_STRM_HANDLE* phStrm, uint32_t uiMaxPacketSize);
// Both models. Call it only when no other thread is inside a call on this stream (and never
// from its callbacks): the handle is not locked against that, and what such a call uses is
// freed under it.
CAMAPI_EXPORT CAM_API_STATUS Strm_Close(CAM_STRM_HANDLE hStrm);
CAMAPI_EXPORT CAM_API_STATUS Strm_Start(CAM_STRM_HANDLE hStrm, uint32_t eAcqMode);
CAMAPI_EXPORT CAM_API_STATUS Strm_Stop(CAM_STRM_HANDLE hStrm);
// Frames lost before they could be delivered: a frame that found no queued request, or data that
// came with no leader before it.
CAMAPI_EXPORT CAM_API_STATUS Strm_GetLostCount(CAM_STRM_HANDLE hStrm, uint64_t* pullCount);
// The buffer stays the caller's, holds at least the maximum payload size, and must stay valid
// until Strm_ReleaseRequest or Strm_Close.
CAMAPI_EXPORT CAM_API_STATUS Strm_CreateRequest(CAM_STRM_HANDLE hStrm, void* pvPayloadBuf, uint32_t uiPayloadSize,
                                                CAM_STRM_REQUEST_HANDLE* phStrmRequest);
CAMAPI_EXPORT CAM_API_STATUS Strm_ReleaseRequest(CAM_STRM_HANDLE hStrm, CAM_STRM_REQUEST_HANDLE hStrmRequest);
CAMAPI_EXPORT CAM_API_STATUS Strm_EnqueueRequest(CAM_STRM_HANDLE hStrm, CAM_STRM_REQUEST_HANDLE hStrmRequest);
// The oldest completed request (also a failed one, with its status); CAM_API_STS_EMPTY_COMPLETE_QUEUE
// when none has completed. It does not wait.
CAMAPI_EXPORT CAM_API_STATUS Strm_DequeueRequest(CAM_STRM_HANDLE hStrm, CAM_STRM_REQUEST_HANDLE* phStrmRequest,
                                                 void** ppvPayloadBuf, uint32_t* puiPayloadSize);
// Completes every queued request with CAM_API_STS_FLUSH_REQUESTED.
CAMAPI_EXPORT CAM_API_STATUS Strm_FlushWaitQueue(CAM_STRM_HANDLE hStrm);
CAMAPI_EXPORT CAM_API_STATUS Strm_GetStrmReqInfo(CAM_STRM_HANDLE hStrm, CAM_STRM_REQUEST_HANDLE hStrmRequest,
                                                 CAM_STRM_REQUEST_INFO* pReqInfo);

// Simple mode. uiApiBufferCount image slots (0: 8, else 3 to 30); *puiMaxPayloadSize receives the
// camera's payload size. hSignal (or 0) is set whenever new images are announced. uiMaxPacketSize
// as for Strm_Open: 1048576 for a stream near the link rate.
CAMAPI_EXPORT CAM_API_STATUS Strm_OpenSimple(CAM_HANDLE hCam, CAM_STRM_HANDLE* phStrm, uint32_t* puiMaxPayloadSize,
                                             CAM_SIGNAL_HANDLE hSignal, uint32_t uiApiBufferCount,
                                             uint32_t uiMaxPacketSize);
// Extra buffers (5 to 64, initially 10) that later simple-mode streams keep at the transport.
CAMAPI_EXPORT CAM_API_STATUS SetApiInternalStrmRingBufferCountEx(uint32_t uiCount);
// Copies the newest image; *puiSize must be at least the maximum payload size. Inside a node
// callback of the default kind it answers CAM_API_STS_BUSY when the image stays locked for
// about 50 ms (the image callback holding it may be waiting for the node map).
CAMAPI_EXPORT CAM_API_STATUS Strm_ReadCurrentImage(CAM_STRM_HANDLE hStrm, void* pvBuf, uint32_t* puiSize,
                                                   _CAM_IMAGE_INFO* pImageInfo);
// Slot of the newest image; 0xFFFFFFFF before the first one.
CAMAPI_EXPORT CAM_API_STATUS Strm_GetCurrentBufferIndex(CAM_STRM_HANDLE hStrm, uint32_t* puiBufferIndex);
// Locks a slot for reading its image in place (CAM_API_STS_UNSUCCESSFUL when it stays busy for
// about 50 ms). Unlock exactly the slots you locked, from the same thread, soon: images meant for
// a locked slot are dropped and reported as busy.
CAMAPI_EXPORT CAM_API_STATUS Strm_LockBuffer(CAM_STRM_HANDLE hStrm, uint32_t uiBufferIndex,
                                             _CAM_IMAGE_INFO* pImageInfo);
CAMAPI_EXPORT CAM_API_STATUS Strm_UnlockBuffer(CAM_STRM_HANDLE hStrm, uint32_t uiBufferIndex);
// One registration of each callback per stream; a new one replaces it, a null function removes it.
// Once a setter returns, the replaced callback is not called again; a call of it already running
// is waited for, except inside a node callback of the default kind, where it ends on its own.
CAMAPI_EXPORT CAM_API_STATUS Strm_SetCallbackImageAcquired(CAM_STRM_HANDLE hStrm, void* pvContext,
                                                           CAM_CALLBACK_IMAGE_ACQUIRED pfnCallback);
CAMAPI_EXPORT CAM_API_STATUS Strm_SetCallbackImageError(CAM_STRM_HANDLE hStrm, void* pvContext,
                                                        CAM_CALLBACK_IMAGE_ERROR pfnCallback);
CAMAPI_EXPORT CAM_API_STATUS Strm_SetCallbackBufferBusy(CAM_STRM_HANDLE hStrm, void* pvContext,
                                                        CAM_CALLBACK_BUFFER_BUSY pfnCallback);
}

// ===========================================================================================
// Miscellaneous
// ===========================================================================================

// The last GenICam error that a camera open, a node function or a user-defined-name feature
// function met on the calling thread. The texts belong to the library and stay valid until
// the same thread fetches the next error.
struct CAM_GENICAM_ERROR_INFO {
    const char* pszDescription;
    const char* pszSourceFileName;
    uint32_t uiSourceLine;
};
static_assert(offsetof(CAM_GENICAM_ERROR_INFO, uiSourceLine) == 2 * sizeof(void*), "GenICam error layout");

extern "C" {
CAMAPI_EXPORT CAM_API_STATUS Misc_GetLastGenICamError(CAM_GENICAM_ERROR_INFO* pInfo);
CAMAPI_EXPORT CAM_API_STATUS Misc_SetLastGenICamError(CAM_TYPE eType);
// Name of a camera library status ("U3V_CAM_API_STS_???" for an unknown code).
CAMAPI_EXPORT const char* U3vCamApiStatusString(uint32_t uiStatus);
}

}  // namespace Orvu

#include "OrvuCamFeature.h"

#endif
