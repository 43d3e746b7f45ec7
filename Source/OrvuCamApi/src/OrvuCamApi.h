// Public interface of the camera API library libOrvuCamApi_64.so.
//
// Functions have C names; in C++ they are declared in namespace Orvu (call them Orvu::Cam_Open
// or with `using namespace Orvu`). The header also compiles as C (C11). Every function returns
// a CAM_API_STATUS; results come back through pointer arguments and are written only on
// success unless a function says otherwise. Handles are 64-bit values in every build.
//
// Statuses that most functions share, not repeated at each one:
// - CAM_API_STS_NOT_INITIALIZED (1): a Cam_, Nd_, Strm_, Evt_ or Misc_GetLastGenICamError call
//   before a successful Sys_Initialize (the signal, Log_ and feature functions make no such test).
// - CAM_API_STS_INVALID_CAMERA_HANDLE (7): a camera handle that is 0 or not open;
//   CAM_API_STS_INVALID_STREAM_HANDLE (9) and CAM_API_STS_INVALID_EVENT_HANDLE (11) the same for
//   stream and event handles (also for a handle of a stream or channel that its camera's
//   close ended).
// - CAM_API_STS_INVALID_PARAMETER (13): a null pointer for a result, a value outside what the
//   argument takes.
// - Statuses of the camera library pass through with their numbers (its "function not
//   available", answered for a node call on a camera opened without GenICam, arrives as
//   CAM_API_STS_NOT_AVAILABLE); CAM_API_STS_UNSUCCESSFUL (0xFFFFFFFF) stands for any other
//   failure. A status of 258 (CAM_API_STS_GENICAM_ERR) from Cam_Open or an Nd_ call keeps the
//   engine's error text for Misc_GetLastGenICamError.
#ifndef ORVU_CAM_API_H
#define ORVU_CAM_API_H

#include <stddef.h>
#include <stdint.h>

#include "OrvuCamTypes.h"

#define CAMAPI_EXPORT __attribute__((visibility("default")))

// In C the names stand without the namespace, the flags of the Nd_ value functions have no
// defaults, and the few C++-named functions are left out.
#ifdef __cplusplus
#define ORVU_EXTERN_C_BEGIN extern "C" {
#define ORVU_EXTERN_C_END }
#define ORVU_DEFAULT(value) = value
#else
#include <assert.h>
#define ORVU_EXTERN_C_BEGIN
#define ORVU_EXTERN_C_END
#define ORVU_DEFAULT(value)
#endif

#ifdef __cplusplus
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
#endif

// ===========================================================================================
// System
// ===========================================================================================

// A signal object made by Sys_CreateSignal: set or clear; a wait that finds it set clears it
// (auto-reset), and sets do not add up. Signals need no Sys_Initialize and outlive it.
typedef uint64_t CAM_SIGNAL_HANDLE;

// Versions of the libraries, filled by Sys_GetInformation; texts are zero-terminated.
typedef struct CAM_SYSTEM_INFO {
    char szUsbLibraryVersion[64];
    char szTransportVersion[64];
    char szCameraLibraryVersion[64];
    char szReserved[3][64];
    char szCameraApiVersion[64];
} CAM_SYSTEM_INFO;
static_assert(sizeof(CAM_SYSTEM_INFO) == 448 && offsetof(CAM_SYSTEM_INFO, szCameraApiVersion) == 384,
              "system information layout");

// uiCamTypeFlags of Sys_Initialize.
ORVU_ENUM(uint32_t) { CAM_INIT_U3V = 1, CAM_INIT_GEV = 2, CAM_INIT_ALL = 0xFFFF };

ORVU_EXTERN_C_BEGIN
// Reads the configuration file OrvuCamSDK.cfg (next to the program, else in $ORVUCAMSDK/lib/;
// it may start the API's log), sets ORVUCAMSDK to /opt/OrvuCamSDK/ when it is unset, and loads
// and initialises the camera library and the transport from $ORVUCAMSDK/lib/.
// uiCamTypeFlags: CAM_INIT_U3V or CAM_INIT_ALL (USB3 Vision cameras); CAM_INIT_GEV alone loads
// nothing and answers CAM_API_STS_DLL_LOAD_ERR; any other value CAM_API_STS_INVALID_PARAMETER.
// CAM_API_STS_ALREADY_INITIALIZED when it already succeeded; CAM_API_STS_DLL_LOAD_ERR when the
// lower libraries cannot be loaded or started (nothing stays loaded: call it again).
CAMAPI_EXPORT CAM_API_STATUS Sys_Initialize(uint32_t uiCamTypeFlags);
// Closes every camera with its streams and event channels (their handles become unknown),
// unloads the lower libraries and stops the log that the configuration file started; 0 also
// when not initialised. Call it only when no other thread is inside a camera API call: the
// libraries take no lock against that, and what such a call uses is freed under it. From a
// simple-mode stream callback, or from a node callback (see Nodes: one of the default kind, or
// one that an event channel's thread runs), it answers CAM_API_STS_BUSY and changes nothing
// (ending the libraries there would free the thread that runs the callback).
CAMAPI_EXPORT CAM_API_STATUS Sys_Terminate(void);
// Fills *pInfo with the version texts of the libraries (a text that does not fit stays empty).
CAMAPI_EXPORT CAM_API_STATUS Sys_GetInformation(CAM_SYSTEM_INFO* pInfo);
// Looks for cameras again and numbers them from 0 for Cam_Open, Cam_GetInformation and
// Cam_GetU3vInformationEx; open handles keep working, but an index may now name another
// camera. *puiNum receives the count (0 on failure); more than 64 cameras answer
// CAM_API_STS_UNSUCCESSFUL and none can be opened. Do not call it while another thread opens
// a camera or reads its information.
CAMAPI_EXPORT CAM_API_STATUS Sys_GetNumOfCameras(uint32_t* puiNum);
// *phHandle receives a new, clear signal. CAM_API_STS_NO_MEMORY when none can be made.
CAMAPI_EXPORT CAM_API_STATUS Sys_CreateSignal(CAM_SIGNAL_HANDLE* phHandle);
// Closes a signal: 0 for an open signal of Sys_CreateSignal, CAM_API_STS_INVALID_PARAMETER for
// 0, CAM_API_STS_UNSUCCESSFUL for any other value (also a closed signal); its memory is never
// read. Threads waiting on it wake with CAM_API_STS_UNSUCCESSFUL. A signal that an open camera
// (its removal signal), an open stream or event channel, or an activated event still holds is
// closed for the caller only: every signal function and every open refuses it from then on,
// while the holder may still set it safely; its memory goes when the last holder is closed
// (Cam_Close, Strm_Close, Evt_Close, Evt_Deactivate, Sys_Terminate).
CAMAPI_EXPORT CAM_API_STATUS Sys_CloseSignal(CAM_SIGNAL_HANDLE hHandle);
// Waits until the signal is set and clears it (0). uiMilliseconds: the longest wait in
// milliseconds; 0xFFFFFFFF waits without limit; 0 only tests (and clears) the state.
// CAM_API_STS_TIMEOUT when the time passed with the signal clear; CAM_API_STS_INVALID_PARAMETER
// for 0; CAM_API_STS_UNSUCCESSFUL for a handle that is no open signal, and when the signal is
// closed during the wait.
CAMAPI_EXPORT CAM_API_STATUS Sys_WaitForSignal(CAM_SIGNAL_HANDLE hHandle, uint32_t uiMilliseconds);
// Set wakes one waiter (or the next wait); reset clears the signal. Both answer
// CAM_API_STS_INVALID_PARAMETER for 0 and CAM_API_STS_UNSUCCESSFUL for a handle that is no open
// signal.
CAMAPI_EXPORT CAM_API_STATUS Sys_SetSignal(CAM_SIGNAL_HANDLE hHandle);
CAMAPI_EXPORT CAM_API_STATUS Sys_ResetSignal(CAM_SIGNAL_HANDLE hHandle);
// Hooks kept for applications built against older versions; they do nothing.
CAMAPI_EXPORT void DEBUG_PRINT(const char* format, ...);
CAMAPI_EXPORT void DEBUG_PRINT_MSG(void);
CAMAPI_EXPORT void DEBUG_PRINT_TO_FILE(void);
CAMAPI_EXPORT int DEBUG_PRINT_TO_FILE_DATE(void);
ORVU_EXTERN_C_END

#ifdef __cplusplus
// True between a successful Sys_Initialize and Sys_Terminate.
CAMAPI_EXPORT bool GetInitFlg();
#endif

// ===========================================================================================
// Cameras
// ===========================================================================================

typedef uint64_t CAM_HANDLE;         // an open camera; 0 is never valid
typedef uint64_t CAM_STRM_HANDLE;    // an open stream
typedef uint64_t CAM_EVENT_HANDLE;   // an open event channel

// Kind of a camera or of an open handle.
typedef uint32_t CAM_TYPE;
ORVU_ENUM(uint32_t) { CAM_TYPE_NONE = 0, CAM_TYPE_U3V = 1, CAM_TYPE_GEV = 2 };

// Identification of a camera, filled by Cam_GetInformation; texts are zero-terminated.
typedef struct CAM_INFO {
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
} CAM_INFO;
static_assert(offsetof(CAM_INFO, szManufacturer) == 4 && offsetof(CAM_INFO, szUserDefinedName) == 196 &&
                  offsetof(CAM_INFO, szManufacturerInfo) == 388 && offsetof(CAM_INFO, uiMaxTransferSize) == 460 &&
                  sizeof(CAM_INFO) == 2044,
              "camera information layout");

// USB position of a camera, filled by Cam_GetU3vInformationEx.
typedef struct CAM_U3V_INFO_EX {
    uint32_t uiDeviceAddress;
    uint32_t uiBusNumber;
    uint8_t reserved[4096];
} CAM_U3V_INFO_EX;
static_assert(offsetof(CAM_U3V_INFO_EX, uiBusNumber) == 4 && sizeof(CAM_U3V_INFO_EX) == 4104,
              "USB information layout");

// eFlg of Cam_AbortPipe and Cam_ResetPipe.
ORVU_ENUM(uint32_t) { CAM_PIPE_CONTROL = 0, CAM_PIPE_STREAM = 1, CAM_PIPE_EVENT = 2 };

ORVU_EXTERN_C_BEGIN
// Opens a camera; *phCam receives its handle. A call refused before the open begins leaves
// *phCam as it was: before Sys_Initialize (CAM_API_STS_NOT_INITIALIZED), and for a bad uiCamIdx
// or a null phCam (CAM_API_STS_INVALID_PARAMETER). Past those two checks *phCam is set to 0
// first, so every later failure (a bad hRemovalSignal, CAM_API_STS_ALREADY_OPENED, a camera
// that cannot be opened) leaves it 0.
// - uiCamIdx: 0-based, below the count of the latest Sys_GetNumOfCameras (else
//   CAM_API_STS_INVALID_PARAMETER, as for a null phCam).
// - hRemovalSignal: 0, or a signal of Sys_CreateSignal that the library sets when the camera is
//   unplugged (a closed or made-up handle: CAM_API_STS_INVALID_PARAMETER). It is held until
//   Cam_Close (see Sys_CloseSignal).
// - bUseGenICam: true loads the camera's GenICam description and builds its node map, which the
//   Nd_ functions, Evt_OpenSimple/Evt_Activate, feature files and the node-based feature
//   functions need; false opens the registers only, and node calls then answer
//   CAM_API_STS_NOT_AVAILABLE.
// - pXml: NULL reads the description from the camera; else a zero-terminated GenICam XML text
//   used in its place (an empty text: CAM_API_STS_XML_LOAD_ERR). Ignored without bUseGenICam.
// - eAccessMode: not used (an open is always exclusive); pass 0.
// CAM_API_STS_ALREADY_OPENED: the camera is open already (in this or another process).
// CAM_API_STS_XML_LOAD_ERR: no description could be read; CAM_API_STS_GENICAM_ERR: it could not
// be parsed (Misc_GetLastGenICamError says why). A camera left streaming by an earlier process
// is stopped after the open.
CAMAPI_EXPORT CAM_API_STATUS Cam_Open(uint32_t uiCamIdx, CAM_HANDLE* phCam, CAM_SIGNAL_HANDLE hRemovalSignal,
                                      bool bUseGenICam, const char* pXml, uint32_t eAccessMode);
// Cam_Open for the first camera whose serial number, model name and user-defined name equal
// the texts given (NULL matches any; all three NULL: CAM_API_STS_INVALID_PARAMETER, as for no
// match). It enumerates again (Sys_GetNumOfCameras) first; needs no initialised test of its own
// beyond that call's (CAM_API_STS_NOT_INITIALIZED comes from it). A failure before it reaches
// Cam_Open leaves *phCam as it was.
CAMAPI_EXPORT CAM_API_STATUS Cam_OpenFromInfo(const char* pszSerialNumber, const char* pszModelName,
                                              const char* pszUserDefinedName, CAM_HANDLE* phCam,
                                              CAM_SIGNAL_HANDLE hRemovalSignal, bool bUseGenICam, const char* pXml,
                                              uint32_t eAccessMode);
// Fills *pInfo (zeroed first, also on failure; a null pInfo answers CAM_API_STS_INVALID_PARAMETER
// even before Sys_Initialize). An open camera's hCam names it and uiCamIdx is ignored; with hCam
// 0, uiCamIdx is an index of the latest Sys_GetNumOfCameras (else CAM_API_STS_INVALID_PARAMETER),
// so a camera can be identified before it is opened. A user-defined name of 64 characters
// arrives as its first 63; a longer one answers CAM_API_STS_BUFFER_TOO_SMALL.
CAMAPI_EXPORT CAM_API_STATUS Cam_GetInformation(CAM_HANDLE hCam, uint32_t uiCamIdx, CAM_INFO* pInfo);
// USB device address and bus number of camera uiCamIdx (an index of the latest
// Sys_GetNumOfCameras, needed also with an open hCam, which may be 0).
CAMAPI_EXPORT CAM_API_STATUS Cam_GetU3vInformationEx(CAM_HANDLE hCam, uint32_t uiCamIdx, CAM_U3V_INFO_EX* pInfo);
// Both close the camera in the camera library with its streams, event channels and node
// handles, whose handles become unknown (Cam_ResetPort resets the port first). Call them only
// when no other thread is inside a call on this camera or on one of its streams, events or
// nodes: the handle is not locked against that, and what such a call uses is freed under it.
// From a stream callback of this camera, or from a node callback (see Nodes: one of the default
// kind, or one that this camera's event thread runs), they answer CAM_API_STS_BUSY and change
// nothing. A failed close keeps the handle, so it can be repeated.
CAMAPI_EXPORT CAM_API_STATUS Cam_Close(CAM_HANDLE hCam);
CAMAPI_EXPORT CAM_API_STATUS Cam_ResetPort(CAM_HANDLE hCam);
// Register access: uiSizeQuadlet 32-bit words from or to pvData (caller's buffer of that many
// words; NULL or 0 words: CAM_API_STS_INVALID_PARAMETER) at byte address ullAdrs of the camera's register
// space. The camera's own refusal arrives as its status (for example
// CAM_API_STS_INVALID_ADDRESS, CAM_API_STS_WRITE_PROTECT, CAM_API_STS_BUSY), no answer as
// CAM_API_STS_TIMEOUT, an unplugged camera as CAM_API_STS_CAMERA_NOT_RESPONDING; fewer words than
// asked as CAM_API_STS_UNSUCCESSFUL. Writes notify the node callbacks of the nodes over the
// registers, as node writes do.
CAMAPI_EXPORT CAM_API_STATUS Cam_ReadReg(CAM_HANDLE hCam, uint64_t ullAdrs, uint32_t uiSizeQuadlet, void* pvData);
CAMAPI_EXPORT CAM_API_STATUS Cam_WriteReg(CAM_HANDLE hCam, uint64_t ullAdrs, uint32_t uiSizeQuadlet, void* pvData);
// The camera's GenICam description as loaded (the XML text, not zero-terminated). pvBuffer NULL
// puts the size in bytes into *puiSize; a smaller *puiSize answers CAM_API_STS_BUFFER_TOO_SMALL;
// a camera opened without GenICam CAM_API_STS_UNSUCCESSFUL.
CAMAPI_EXPORT CAM_API_STATUS Cam_GetXmlData(CAM_HANDLE hCam, void* pvBuffer, uint32_t* puiSize);
// Abort the transfers of one USB pipe, or clear its halt, by eFlg: CAM_PIPE_CONTROL,
// CAM_PIPE_STREAM or CAM_PIPE_EVENT.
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
// A load takes a file as a save writes it. Its first line, after the save's own header lines
// (those of its first four lines that hold "OrvuCamSDK", "ModelName", "DeviceVersion" or
// "SerialNumber"; a file may leave them out), must hold the feature file's marker
// {05D8C294-F295-4dfb-9D01-096BD04049F4}, which a save writes as the line
// "# {05D8C294-F295-4dfb-9D01-096BD04049F4}". A file that starts otherwise, a hand-written
// list of features say, answers CAM_API_STS_GENICAM_ERR and sets nothing. After the marker
// come lines of a feature name, a tab (or a blank) and the value; lines that begin with "#"
// and empty lines are skipped.
// A load takes a file of at most 16 MiB with lines of at most 64 KiB (else
// CAM_API_STS_INVALID_PARAMETER) and writes only the features a save writes: every line that
// names a feature a save leaves out (a command, a category, a register, a write-only feature,
// one that is not streamable or not under the root category) is skipped with a WARN note in
// the camera library's log and does not fail the load. Lines that name no feature, and lines
// whose feature does not take the value (out of range, read-only: a load cannot tell a
// feature read-only for good from one locked while the camera acquires), make the load answer
// 0xFFFFFFFF after the other lines are applied. An access that times out or finds the camera
// gone ends the load with CAM_API_STS_TIMEOUT or CAM_API_STS_CAMERA_NOT_RESPONDING.
// Both need a camera opened with GenICam (else CAM_API_STS_UNSUCCESSFUL). A null
// pszFileName, a save into a folder that does not exist and a load of a file that does not
// exist answer CAM_API_STS_INVALID_PARAMETER, with a note in the camera library's log; a name
// without a folder part is taken from the working folder.
CAMAPI_EXPORT CAM_API_STATUS Cam_SaveParameter(CAM_HANDLE hCam, const char* pszFileName);
// bEnableDPC: also apply the defect pixel correction lines (those that hold "DPC"), which is
// done only when the file was saved by this camera (same model and serial number); otherwise,
// and when false, those lines are skipped and the rest loads.
CAMAPI_EXPORT CAM_API_STATUS Cam_LoadParameter(CAM_HANDLE hCam, const char* pszFileName, bool bEnableDPC);
// USB3 Vision has no heartbeat: both answer CAM_API_STS_NOT_IMPLEMENTED for an open camera and
// do nothing; bEnable and uiHbTimeout (milliseconds) are not used.
CAMAPI_EXPORT CAM_API_STATUS Cam_GetHeartbeat(CAM_HANDLE hCam);
CAMAPI_EXPORT CAM_API_STATUS Cam_SetHeartbeat(CAM_HANDLE hCam, bool bEnable, uint32_t uiHbTimeout);

// Kind (CAM_TYPE_U3V) and 0-based public index of an open camera handle: 7 for 0 or an unknown
// handle (the kind is then CAM_TYPE_NONE), 13 for a null pointer. No initialised test.
CAMAPI_EXPORT CAM_API_STATUS GetCamTypeFromCamHandle(CAM_HANDLE hCam, CAM_TYPE* peType);
CAMAPI_EXPORT CAM_API_STATUS GetCamIndexFromCamHandle(CAM_HANDLE hCam, uint32_t* puiCamIdx);
ORVU_EXTERN_C_END

// ===========================================================================================
// Events
// ===========================================================================================

typedef uint64_t CAM_EVENT_REQUEST_HANDLE;  // an event buffer registered with Evt_CreateRequest

// A completed event, filled by Evt_DequeueRequest from the event packet.
typedef struct CAM_EVENT_INFO {
    uint16_t usRequestId;
    uint16_t usEventId;
    uint64_t ullTimestamp;
    void* pvEventData;  // the event's data inside the caller's buffer
} CAM_EVENT_INFO;
static_assert(offsetof(CAM_EVENT_INFO, usEventId) == 2 &&
                  offsetof(CAM_EVENT_INFO, ullTimestamp) == (sizeof(void*) == 8 ? 8 : 4) &&
                  offsetof(CAM_EVENT_INFO, pvEventData) == (sizeof(void*) == 8 ? 16 : 12) &&
                  sizeof(CAM_EVENT_INFO) == (sizeof(void*) == 8 ? 24 : 16),
              "event information layout");

ORVU_EXTERN_C_BEGIN
// One event channel per camera (a second open answers CAM_API_STS_ALREADY_OPENED), in one of
// two modes. Both read the camera's event transfer size (GetCamEventTransferSize) when they
// need it; its failure is their answer.
//
// GenICam mode: the camera library's own buffers (uiApiBufferCount 0: 8, else 3 to 30, else
// CAM_API_STS_INVALID_PARAMETER); events are switched on by name with Evt_Activate. Needs a
// camera opened with GenICam. *phEvt receives the handle.
CAMAPI_EXPORT CAM_API_STATUS Evt_OpenSimple(CAM_HANDLE hCam, CAM_EVENT_HANDLE* phEvt, uint32_t uiApiBufferCount);
// Request model: *puiMaxPayloadSize 0 asks for the camera's transfer size and receives it. The
// size is the most event data that a request receives, behind the event's 24-byte header (which
// fills CAM_EVENT_INFO); each request's buffer must hold that much. An event whose data fits
// the size arrives with status 0 and exactly its data; one with a byte more completes its request
// with CAM_API_STS_BUFFER_FULL and no data, as does one that arrives shorter than its header
// announces or whose header announces less than the header itself (a note in the transport log
// says so). Nothing is written past the event's data. A size above what the camera sends (its
// Maximum Event Transfer Length less the header) opens with status 0 and takes every event the
// camera sends; a size of 0 from the camera answers CAM_API_STS_INVALID_PARAMETER. The rest of a
// cut event never completes a request of its own. Neither does anything else that the camera
// sends in the same write after an event, or in a write that does not begin with one (a note in
// the transport log says so). A camera that writes past its own maximum loses only that write:
// the events after it arrive, and no byte of it completes a request with status 0 (a rest of
// it that begins like an event may complete one with CAM_API_STS_BUFFER_FULL).
// hSignal (0, or an open signal, else CAM_API_STS_INVALID_PARAMETER) is set for each completed
// request and held until Evt_Close. A null puiMaxPayloadSize answers CAM_API_STS_INVALID_PARAMETER.
//
// A channel of Evt_Open does not ask the camera for any event: the program switches each event's
// notification on itself, with the node functions on a camera opened with GenICam: EventSelector
// set to the event's name (e.g. "ExposureEnd"), then EventNotification set to "On" ("Off" when
// done). A camera starts with its notifications off: until then no event comes, no request
// completes and a wait on hSignal ends in CAM_API_STS_TIMEOUT. Evt_Activate, which does this in
// GenICam mode, answers CAM_API_STS_INVALID_EVENT_HANDLE on this channel.
CAMAPI_EXPORT CAM_API_STATUS Evt_Open(CAM_HANDLE hCam, CAM_EVENT_HANDLE* phEvt, uint32_t* puiMaxPayloadSize,
                                      CAM_SIGNAL_HANDLE hSignal);
// Sets hSignal whenever the camera reports the event named pszEventName (e.g. "ExposureEnd").
// The camera library sets it from a node callback on the event thread, inside the camera's
// node map lock, and the API keeps the signal object alive until the event is deactivated or
// its channel closed. Evt_Deactivate stops the activation and then takes that lock, so none
// begins once it is called and none is under way when it returns, also where it is called from
// a node callback of the program's own; Evt_Close, which answers CAM_API_STS_BUSY there, stops
// every activation first and waits for the event thread. Evt_Activate works from a node
// callback of the default kind too, also one that the event thread runs while it delivers an
// event: the new activation hears the events that come after that one.
// pszEventName: the camera's event name, at most 63 characters (its node is "Event" and the
// name); NULL or longer: CAM_API_STS_INVALID_PARAMETER, as for an event the camera does not
// offer. hSignal: 0 or an open signal (else CAM_API_STS_INVALID_PARAMETER). One activation per
// event: a second one answers CAM_API_STS_ALREADY_ACTIVATED. A channel of Evt_Open answers
// CAM_API_STS_INVALID_EVENT_HANDLE.
CAMAPI_EXPORT CAM_API_STATUS Evt_Activate(CAM_EVENT_HANDLE hEvt, const char* pszEventName, CAM_SIGNAL_HANDLE hSignal);
// Ends an activation; an event that is not activated (or NULL) answers
// CAM_API_STS_INVALID_PARAMETER.
CAMAPI_EXPORT CAM_API_STATUS Evt_Deactivate(CAM_EVENT_HANDLE hEvt, const char* pszEventName);
// Request model (Evt_Open; a channel of Evt_OpenSimple answers
// CAM_API_STS_INVALID_EVENT_HANDLE). A request is one caller buffer of uiSize bytes, at least the
// channel's maximum size (else CAM_API_STS_BUFFER_TOO_SMALL); NULL pointers answer
// CAM_API_STS_INVALID_PARAMETER. The buffer stays the caller's and must stay valid until
// Evt_ReleaseRequest or Evt_Close. *phRequest receives the request's handle.
CAMAPI_EXPORT CAM_API_STATUS Evt_CreateRequest(CAM_EVENT_HANDLE hEvt, void* pvBuffer, uint32_t uiSize,
                                               CAM_EVENT_REQUEST_HANDLE* phRequest);
// A request that is not this channel's answers CAM_API_STS_INVALID_REQUEST_HANDLE; a queued one
// CAM_API_STS_BUSY (dequeue or flush it first).
CAMAPI_EXPORT CAM_API_STATUS Evt_ReleaseRequest(CAM_EVENT_HANDLE hEvt, CAM_EVENT_REQUEST_HANDLE hRequest);
// Queues a request for the next event (CAM_API_STS_INVALID_REQUEST_HANDLE as above).
CAMAPI_EXPORT CAM_API_STATUS Evt_EnqueueRequest(CAM_EVENT_HANDLE hEvt, CAM_EVENT_REQUEST_HANDLE hRequest);
// The oldest completed request, without waiting: *phRequest receives its handle (also for a
// failed one, which answers its own status, e.g. CAM_API_STS_BUFFER_FULL or
// CAM_API_STS_FLUSH_REQUESTED) and *pInfo its event on success;
// CAM_API_STS_EMPTY_COMPLETE_QUEUE when none has completed. A null pointer answers
// CAM_API_STS_INVALID_PARAMETER.
CAMAPI_EXPORT CAM_API_STATUS Evt_DequeueRequest(CAM_EVENT_HANDLE hEvt, CAM_EVENT_REQUEST_HANDLE* phRequest,
                                                CAM_EVENT_INFO* pInfo);
// Completes every queued request with CAM_API_STS_FLUSH_REQUESTED.
CAMAPI_EXPORT CAM_API_STATUS Evt_FlushWaitQueue(CAM_EVENT_HANDLE hEvt);
// Closes the channel in either mode, with its activations and requests. Call it only when no
// other thread is inside a call on this event handle: the handle is not locked against that,
// and what such a call uses is freed under it. From a node callback (see Nodes: one of the
// default kind, or one that this channel's event thread runs) it answers CAM_API_STS_BUSY and
// changes nothing.
CAMAPI_EXPORT CAM_API_STATUS Evt_Close(CAM_EVENT_HANDLE hEvt);
ORVU_EXTERN_C_END

// ===========================================================================================
// Logs
// ===========================================================================================

// The API's own log. Levels: 0 DEBUG, 1 INFO, 2 WARN, 3 ERROR, 4 FATAL; uiLevel of a start is
// the lowest level written. None of these needs Sys_Initialize. Statuses of all six: 0;
// CAM_API_STS_ALREADY_INITIALIZED for a start while the log runs; CAM_API_STS_INVALID_PARAMETER
// for a bad size, a NULL path, a line (Log_Write) of a level above 4 or a folder that cannot be
// made; a start takes any uiLevel and answers 0, and with one above 4 its log keeps no line;
// CAM_API_STS_NO_MEMORY when the ring cannot be allocated or the disk holds less than 200 MiB;
// CAM_API_STS_UNSUCCESSFUL when the log is stopped or of the other mode, or a file cannot be
// opened or written.
ORVU_EXTERN_C_BEGIN
// A memory ring of uiSize bytes, 1 to 64 MiB (67108864); any other size gives
// CAM_API_STS_INVALID_PARAMETER. The same bound holds for the two lower logs (and for a
// MEMORY log in the configuration file).
CAMAPI_EXPORT uint32_t Log_InitializeMem(uint32_t uiSize, uint32_t uiLevel);
// A log file at pszPath (its folder is made when missing); bAppend false empties it first.
CAMAPI_EXPORT uint32_t Log_InitializeFile(const char* pszPath, bool bAppend, uint32_t uiLevel);
// Stops the log (a memory ring's text is dropped: write it out first).
CAMAPI_EXPORT uint32_t Log_Terminate(void);
// One line of the application's own at uiLevel (texts are cut at 254 characters).
CAMAPI_EXPORT uint32_t Log_Write(uint32_t uiLevel, const char* pszText);
// Memory log: empties the ring; Log_OutMemToFile writes the ring, oldest line first, to pszPath.
CAMAPI_EXPORT uint32_t Log_MemFlush(void);
CAMAPI_EXPORT uint32_t Log_OutMemToFile(const char* pszPath);

// The camera library's log ("CamEx") and the transport library's log ("Ex"), for eType 1
// (CAM_TYPE_U3V); the arguments are those of the API's own log functions above. They act only
// while the camera library is loaded (between Sys_Initialize and Sys_Terminate) and report no
// failure of the lower log: 0, also for another eType (Log_OutMemToFileEx alone answers
// CAM_API_STS_NOT_IMPLEMENTED there), CAM_API_STS_UNSUCCESSFUL for an exception, and
// CAM_API_STS_INVALID_PARAMETER for a ring size outside 1 to 64 MiB (any eType). Whether a lower
// log runs shows only in its file.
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
ORVU_EXTERN_C_END

#ifdef __cplusplus
// Writes one trace line to the API log: status 0 at INFO, a named status with its name in
// parentheses appended (at WARN or ERROR), any other status nothing. Texts are cut at 255
// characters.
CAMAPI_EXPORT void Uni_OutLog(uint32_t uiStatus, const char* pszText);
#endif

// ===========================================================================================
// Nodes
// ===========================================================================================

// A GenICam node of an open camera's node map. Valid from the call that answered it until its
// camera is closed or reset or the system terminates; any other value, 0 included, gives
// CAM_API_STS_INVALID_NODE_HANDLE.
//
// The handle is the address of the node's GenApi::INode in the camera library's node map.
//
// Node callbacks: a program built on the installed SDK cannot register any. The GenICam
// engine's headers are not installed and none of its functions is exported; applications
// reach the engine through the Nd_ functions only. Code compiled with this source tree's engine
// headers (Source/GenApi/include, the ones the libraries were built from) and linked against
// this library, as the SDK's own tests are, can: GenApi::Register (a template of those headers)
// registers on the INode that the handle addresses, and that node's DeregisterCallback(handle)
// takes the callback off (GenApi::Deregister itself does not link: it is not exported).
// A callback of the default kind (cbPostInsideLock) runs inside the camera's node map lock,
// which node calls, event delivery and the feature functions that write take first (a setter's
// or command's writes are one step of the map: every node they change hears the call once);
// any camera API call made from it returns, but Cam_Close, Cam_ResetPort, Strm_Close, Evt_Close
// and Sys_Terminate answer CAM_API_STS_BUSY there (they would wait for the library's threads,
// which may wait for that lock). The camera API has no event callback of its own (events reach
// a program as requests of Evt_Open or as the signals of Evt_Activate), but the event thread of
// a channel of Evt_OpenSimple hands each event to the node map, which runs the callbacks of the
// event's nodes on that thread; from a callback of either kind run there, Cam_Close and
// Cam_ResetPort of that camera, Evt_Close of that channel and Sys_Terminate answer
// CAM_API_STS_BUSY as well (they would wait for that thread). Register writes (Cam_WriteReg,
// the feature functions) notify the callbacks of the nodes over them, as node writes do. Taking
// a callback off waits for a call of it that another thread is running only when it is done
// outside every node callback: from inside one (of either kind, of any camera) it returns at
// once, the other thread's call ends normally, and the callback's context or object must stay
// alive until that call has ended.
typedef uint64_t CAM_NODE_HANDLE;

// Principal interface of a node (Nd_GetType).
typedef uint32_t OC_NODE_TYPE;
ORVU_ENUM(uint32_t) {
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
ORVU_ENUM(uint32_t) {
    OC_NODE_ACCESS_MODE_NI = 0,
    OC_NODE_ACCESS_MODE_NA = 1,
    OC_NODE_ACCESS_MODE_WO = 2,
    OC_NODE_ACCESS_MODE_RO = 3,
    OC_NODE_ACCESS_MODE_RW = 4,
    OC_NODE_ACCESS_MODE_UNDEFINED = 5,
    OC_NODE_ACCESS_MODE_OTHER = 6
};

typedef uint32_t OC_NODE_VISIBILITY;
ORVU_ENUM(uint32_t) {
    OC_NODE_VISIBILITY_BEGINNER = 0,
    OC_NODE_VISIBILITY_EXPERT = 1,
    OC_NODE_VISIBILITY_GURU = 2,
    OC_NODE_VISIBILITY_INVISIBLE = 3,
    OC_NODE_VISIBILITY_UNDEFINED = 4,
    OC_NODE_VISIBILITY_OTHER = 5
};

typedef uint32_t OC_NODE_CACHING_MODE;
ORVU_ENUM(uint32_t) {
    OC_NODE_CACHING_MODE_NO_CACHE = 0,
    OC_NODE_CACHING_MODE_WRITE_THROUGH = 1,
    OC_NODE_CACHING_MODE_WRITE_AROUND = 2,
    OC_NODE_CACHING_MODE_UNDEFINED = 3,
    OC_NODE_CACHING_MODE_OTHER = 4
};

// Integer and float nodes only.
typedef uint32_t OC_NODE_REPRESENTATION;
ORVU_ENUM(uint32_t) {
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
ORVU_ENUM(uint32_t) {
    OC_NODE_DISPLAY_NOTATION_AUTOMATIC = 0,
    OC_NODE_DISPLAY_NOTATION_FIXED = 1,
    OC_NODE_DISPLAY_NOTATION_SCIENTIFIC = 2,
    OC_NODE_DISPLAY_NOTATION_UNDEFINED = 3,
    OC_NODE_DISPLAY_NOTATION_OTHER = 4
};

// Every Nd_ function takes the camera handle and a node handle of that camera's node map
// (Nd_GetNode, Nd_GetFeatureByIndex, Nd_GetEnumEntryByIndex), answers 0 or one of:
// - CAM_API_STS_INVALID_NODE_HANDLE: a node handle that is 0 or unknown, or a node of another
//   kind than the function needs (Nd_GetIntValue on a float node, say);
// - CAM_API_STS_INVALID_PARAMETER: a null result pointer, text or size pointer; an index beyond
//   the list;
// - CAM_API_STS_NOT_AVAILABLE: a camera opened without GenICam;
// - CAM_API_STS_GENICAM_ERR: the engine refused (a value out of range or not writable now, a
//   register access the camera refused); Misc_GetLastGenICamError gives its text.
// Texts: a null pszBuf asks for the size (length plus terminator) in *puiSize; a buffer
// shorter than that gives CAM_API_STS_BUFFER_TOO_SMALL and writes nothing. Nd_GetName takes
// a buffer of 64 bytes. Indices are 0-based. bVerify checks a value against the node's
// range and access; bIgnoreCache reads it from the camera even when the node caches it.
ORVU_EXTERN_C_BEGIN
// The node named pszName: CAM_API_STS_NOT_IMPLEMENTED when the node map has no such node.
CAMAPI_EXPORT CAM_API_STATUS Nd_GetNode(CAM_HANDLE hCam, const char* pszName, CAM_NODE_HANDLE* phNode);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetType(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, OC_NODE_TYPE* peType);
// Categories: the count of their features, and the feature at a 0-based index.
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
                                             bool bVerify ORVU_DEFAULT(true));
CAMAPI_EXPORT CAM_API_STATUS Nd_GetBoolValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, bool* pbValue,
                                             bool bVerify ORVU_DEFAULT(false), bool bIgnoreCache ORVU_DEFAULT(false));
CAMAPI_EXPORT CAM_API_STATUS Nd_CmdExecute(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, bool bVerify ORVU_DEFAULT(true));
CAMAPI_EXPORT CAM_API_STATUS Nd_GetCmdIsDone(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, bool* pbIsDone,
                                             bool bVerify ORVU_DEFAULT(false));
// Enumerations: the count of all entries (available or not), the entry node at a 0-based
// index, and an entry's value and name.
CAMAPI_EXPORT CAM_API_STATUS Nd_GetNumOfEnumEntries(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, uint32_t* puiNum);
CAMAPI_EXPORT CAM_API_STATUS Nd_SetEnumIntValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t llValue,
                                                bool bVerify ORVU_DEFAULT(true));
CAMAPI_EXPORT CAM_API_STATUS Nd_GetEnumIntValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t* pllValue,
                                                bool bVerify ORVU_DEFAULT(false),
                                                bool bIgnoreCache ORVU_DEFAULT(false));
CAMAPI_EXPORT CAM_API_STATUS Nd_SetEnumStrValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, const char* pszBuf,
                                                bool bVerify ORVU_DEFAULT(true));
CAMAPI_EXPORT CAM_API_STATUS Nd_GetEnumStrValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, char* pszBuf,
                                                uint32_t* puiSize, bool bVerify ORVU_DEFAULT(false),
                                                bool bIgnoreCache ORVU_DEFAULT(false));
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
                                              bool bVerify ORVU_DEFAULT(true));
CAMAPI_EXPORT CAM_API_STATUS Nd_GetFloatValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, double* pdValue,
                                              bool bVerify ORVU_DEFAULT(false), bool bIgnoreCache ORVU_DEFAULT(false));
CAMAPI_EXPORT CAM_API_STATUS Nd_GetIntMin(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t* pllValue);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetIntMax(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t* pllValue);
CAMAPI_EXPORT CAM_API_STATUS Nd_GetIntInc(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t* pllValue);
CAMAPI_EXPORT CAM_API_STATUS Nd_SetIntValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t llValue,
                                            bool bVerify ORVU_DEFAULT(true));
CAMAPI_EXPORT CAM_API_STATUS Nd_GetIntValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t* pllValue,
                                            bool bVerify ORVU_DEFAULT(false), bool bIgnoreCache ORVU_DEFAULT(false));
CAMAPI_EXPORT CAM_API_STATUS Nd_SetStrValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, const char* pszBuf,
                                            bool bVerify ORVU_DEFAULT(true));
CAMAPI_EXPORT CAM_API_STATUS Nd_GetStrValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, char* pszBuf,
                                            uint32_t* puiSize, bool bVerify ORVU_DEFAULT(false),
                                            bool bIgnoreCache ORVU_DEFAULT(false));
ORVU_EXTERN_C_END

#ifdef __cplusplus
// Nd_SetEnumStrValue under a C++ name (its trace lines name it Nd_SetEnumStrValue2).
CAMAPI_EXPORT CAM_API_STATUS Nd_SetEnumStrValue2(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, const char* pszBuf,
                                                 bool bVerify ORVU_DEFAULT(true));
#endif

// ===========================================================================================
// Streams
// ===========================================================================================

typedef uint64_t CAM_STRM_REQUEST_HANDLE;  // a payload buffer registered with Strm_CreateRequest

// Buffers of a request, filled by Strm_GetStrmReqInfo; the rest of the record stays zero.
typedef struct CAM_STRM_REQUEST_INFO {
    void* pvLeaderBuf;
    void* pvPayloadBuf;
    void* pvTrailerBuf;
    uint32_t uiPayloadSize;  // bytes received
    uint8_t reserved[sizeof(void*) == 8 ? 44 : 24];
} CAM_STRM_REQUEST_INFO;
static_assert(offsetof(CAM_STRM_REQUEST_INFO, uiPayloadSize) == 3 * sizeof(void*) &&
                  sizeof(CAM_STRM_REQUEST_INFO) == (sizeof(void*) == 8 ? 72 : 40),
              "request information layout");

// One image of a simple-mode stream, from its leader and trailer.
typedef struct _CAM_IMAGE_INFO {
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
} _CAM_IMAGE_INFO;
static_assert(offsetof(_CAM_IMAGE_INFO, uiPaddingX) == 28 && offsetof(_CAM_IMAGE_INFO, ullBlockId) == 32 &&
                  offsetof(_CAM_IMAGE_INFO, pvBuf) == 40 &&
                  offsetof(_CAM_IMAGE_INFO, uiBufSize) == (sizeof(void*) == 8 ? 48 : 44) &&
                  offsetof(_CAM_IMAGE_INFO, ullImageId) == (sizeof(void*) == 8 ? 56 : 48) &&
                  offsetof(_CAM_IMAGE_INFO, uiStatus) == (sizeof(void*) == 8 ? 64 : 56) &&
                  sizeof(_CAM_IMAGE_INFO) == (sizeof(void*) == 8 ? 72 : 60),
              "image information layout");

// Callbacks of a simple-mode stream, run on the stream's notification thread, one at a time,
// with the context given at registration. The image-acquired callback gets the newest image
// with its slot (uiBufferIndex) locked; the record and the image are valid only during the
// call. The error callback gets the status of a failed image (0x1001 to 0x100E) and the first
// slot it failed in since the last call; the busy callback the first slot found locked since the
// last call, whose images were dropped.
// From a callback every camera API call returns. Strm_Stop of its stream, the Strm_SetCallback*
// setters (also removing the running callback itself: it is not called again), reads such as
// Strm_ReadCurrentImage (the slot the callback holds is read as it is), node and feature calls
// work. Calls that would end what runs the callback answer CAM_API_STS_BUSY and change nothing:
// Strm_Close of its stream, Cam_Close and Cam_ResetPort of its camera, and Sys_Terminate; so
// does Strm_LockBuffer of the slot that the image-acquired callback holds.
typedef void (*CAM_CALLBACK_IMAGE_ACQUIRED)(CAM_HANDLE hCam, CAM_STRM_HANDLE hStrm, _CAM_IMAGE_INFO* pImageInfo,
                                            uint32_t uiBufferIndex, void* pvContext);
typedef void (*CAM_CALLBACK_IMAGE_ERROR)(CAM_HANDLE hCam, CAM_STRM_HANDLE hStrm, uint32_t uiStatus,
                                         uint32_t uiBufferIndex, void* pvContext);
typedef void (*CAM_CALLBACK_BUFFER_BUSY)(CAM_HANDLE hCam, CAM_STRM_HANDLE hStrm, uint32_t uiBufferIndex,
                                         void* pvContext);

ORVU_EXTERN_C_BEGIN
// Request model. *puiMaxPayloadSize 0 asks for the camera's payload size and receives it. A size of
// the caller's is used as it is up to the camera's payload size; a larger one is refused with
// CAM_API_STS_INVALID_PARAMETER: the camera never sends more, and with a larger buffer a frame that
// ends exactly on a USB packet boundary would take its trailer into its payload. A frame larger than
// the size given completes with CAM_API_STS_BUFFER_FULL. uiMaxPacketSize: see below (0 means
// 65536). hSignal (or 0) is set for each completed request.
//
// uiMaxPacketSize (here and in Strm_OpenSimple) is the size of each of the 64 bulk transfers kept
// queued on the camera's stream; 0 means 65536 (the library's default, the camera is not asked),
// and from 52 bytes (a whole stream leader) up to 2 MiB is accepted; a smaller size is refused with
// CAM_API_STS_INVALID_PARAMETER. Each transfer costs a completion, a wake-up and a re-submission,
// so a stream near the USB3 link rate should ask for 1048576 (1 MiB; 64 MiB of transfer buffers): a
// 1920 x 1200 Mono8 camera at 380 MB/s took 0.116 s of host processor time per GB through Strm_Open
// and 0.120 s in simple mode on one core, the plain libusb client 0.101 s in the same rounds
// (medians of 5 rounds on an otherwise idle 8-core virtual machine, the camera on a processor of
// its own, the plain client at the same real-time class as the library's threads). Figures for two
// cores and for aravis are in the README, "Transfer size". 2097152 saves a little more for twice
// the memory. 64 MiB of transfers need a usbfs memory limit above the kernel's default of 16 MB
// (README, "A real camera"); beyond it the open answers CAM_API_STS_UNSUCCESSFUL. bench/stream
// (bench_stream_rate) measures it.
//
// One stream per camera: a second open (either model) answers CAM_API_STS_ALREADY_OPENED and
// changes nothing. A null puiMaxPayloadSize or phStrm, or an hSignal that is not 0 or an open
// signal, answers CAM_API_STS_INVALID_PARAMETER; the signal is held until Strm_Close.
CAMAPI_EXPORT CAM_API_STATUS Strm_Open(CAM_HANDLE hCam, CAM_SIGNAL_HANDLE hSignal, uint32_t* puiMaxPayloadSize,
                                       CAM_STRM_HANDLE* phStrm, uint32_t uiMaxPacketSize);
// Both models. Stops the stream when it runs and closes it with its requests and callbacks: no
// callback begins once it is called, and it waits for the one call that runs.
// Call it only when no other thread is inside a call on this stream: the handle is not locked
// against that, and what such a call uses is freed under it. From the stream's own callbacks
// and from a node callback it answers CAM_API_STS_BUSY and changes nothing. A failed close
// keeps the handle, so it can be repeated.
CAMAPI_EXPORT CAM_API_STATUS Strm_Close(CAM_STRM_HANDLE hStrm);
// Enables the stream and starts the camera's acquisition. eAcqMode: 0 (or any value but 9 and
// 10) sends the camera's start command, which acquires as the camera's AcquisitionMode says
// (continuously by default); 9 sends the multi-frame start (AcquisitionFrameCount images, on
// cameras that have it); 10 sends no command and only enables the stream (for reading out the
// camera's image buffer with ExecuteCamImageBufferRead); a refused command write answers
// CAM_API_STS_UNSUCCESSFUL. Queue requests (request model) before starting.
CAMAPI_EXPORT CAM_API_STATUS Strm_Start(CAM_STRM_HANDLE hStrm, uint32_t eAcqMode);
// Disables the stream and stops the camera's acquisition.
CAMAPI_EXPORT CAM_API_STATUS Strm_Stop(CAM_STRM_HANDLE hStrm);
// Frames lost before they could be delivered: a frame that found no queued request, or data that
// came with no leader before it. A null pullCount answers CAM_API_STS_INVALID_PARAMETER.
CAMAPI_EXPORT CAM_API_STATUS Strm_GetLostCount(CAM_STRM_HANDLE hStrm, uint64_t* pullCount);
// Request model only: the request functions answer CAM_API_STS_INVALID_STREAM_HANDLE for a
// simple-mode stream, CAM_API_STS_INVALID_REQUEST_HANDLE for a request handle that is not this
// stream's, CAM_API_STS_INVALID_PARAMETER for a null pointer.
// Registers a caller buffer of uiPayloadSize bytes: at least the stream's maximum payload size
// (else CAM_API_STS_BUFFER_TOO_SMALL). The buffer stays the caller's and must stay valid until
// Strm_ReleaseRequest or Strm_Close. *phStrmRequest receives the request's handle.
CAMAPI_EXPORT CAM_API_STATUS Strm_CreateRequest(CAM_STRM_HANDLE hStrm, void* pvPayloadBuf, uint32_t uiPayloadSize,
                                                CAM_STRM_REQUEST_HANDLE* phStrmRequest);
// A queued request answers CAM_API_STS_BUSY (dequeue or flush it first).
CAMAPI_EXPORT CAM_API_STATUS Strm_ReleaseRequest(CAM_STRM_HANDLE hStrm, CAM_STRM_REQUEST_HANDLE hStrmRequest);
// Queues a request for the next frame.
CAMAPI_EXPORT CAM_API_STATUS Strm_EnqueueRequest(CAM_STRM_HANDLE hStrm, CAM_STRM_REQUEST_HANDLE hStrmRequest);
// The oldest completed request, without waiting: *phStrmRequest receives its handle (0 when
// none) also for a failed one, which answers its own status (0x1001 to 0x100E, e.g.
// CAM_API_STS_MISSING_PACKETS, CAM_API_STS_BUFFER_FULL, CAM_API_STS_FLUSH_REQUESTED,
// CAM_API_STS_FLUSHED_BY_CAMERA_REMOVE; CAM_API_STS_DATA_DISCARDED keeps the image);
// *ppvPayloadBuf and *puiPayloadSize (bytes received) only for one that carries an image.
// CAM_API_STS_EMPTY_COMPLETE_QUEUE when none has completed.
CAMAPI_EXPORT CAM_API_STATUS Strm_DequeueRequest(CAM_STRM_HANDLE hStrm, CAM_STRM_REQUEST_HANDLE* phStrmRequest,
                                                 void** ppvPayloadBuf, uint32_t* puiPayloadSize);
// Completes every queued request with CAM_API_STS_FLUSH_REQUESTED, oldest first, without
// setting the stream's signal; dequeue them afterwards.
CAMAPI_EXPORT CAM_API_STATUS Strm_FlushWaitQueue(CAM_STRM_HANDLE hStrm);
// The leader, payload and trailer buffers and the received size of a request (*pReqInfo is
// zeroed first, also on failure).
CAMAPI_EXPORT CAM_API_STATUS Strm_GetStrmReqInfo(CAM_STRM_HANDLE hStrm, CAM_STRM_REQUEST_HANDLE hStrmRequest,
                                                 CAM_STRM_REQUEST_INFO* pReqInfo);

// Simple mode. uiApiBufferCount image slots (0: 8, else 3 to 30, else
// CAM_API_STS_INVALID_PARAMETER); *puiMaxPayloadSize (an output only) receives the camera's
// payload size. hSignal (0, or an open signal, held until Strm_Close) is set whenever new images
// are announced. uiMaxPacketSize as for Strm_Open: 1048576 for a stream near the link rate. A
// second stream on the camera answers CAM_API_STS_ALREADY_OPENED and changes nothing: the running
// stream keeps its buffers, callbacks and images. Start it with Strm_Start.
CAMAPI_EXPORT CAM_API_STATUS Strm_OpenSimple(CAM_HANDLE hCam, CAM_STRM_HANDLE* phStrm, uint32_t* puiMaxPayloadSize,
                                             CAM_SIGNAL_HANDLE hSignal, uint32_t uiApiBufferCount,
                                             uint32_t uiMaxPacketSize);
// Extra buffers (5 to 64, initially 10, else CAM_API_STS_INVALID_PARAMETER) that later
// simple-mode streams keep at the transport. Needs no Sys_Initialize.
CAMAPI_EXPORT CAM_API_STATUS SetApiInternalStrmRingBufferCountEx(uint32_t uiCount);
// The simple-mode functions below answer CAM_API_STS_INVALID_STREAM_HANDLE for a stream of
// Strm_Open, CAM_API_STS_INVALID_PARAMETER for a null pointer or a slot index at or beyond the
// slot count.
// Copies the newest image into pvBuf; *puiSize, the buffer's size in bytes, must be at least the
// maximum payload size (else CAM_API_STS_BUFFER_TOO_SMALL, nothing copied) and receives the
// image's size; pImageInfo (or NULL) receives its record. CAM_API_STS_UNSUCCESSFUL before the
// first image, CAM_API_STS_EMPTY_COMPLETE_QUEUE when the newest slot holds none, a failed image
// answers its status. It waits while another thread holds the slot, except inside a node
// callback of the default kind, where it answers CAM_API_STS_BUSY when the image stays locked
// for about 50 ms (the image callback holding it may be waiting for the node map).
CAMAPI_EXPORT CAM_API_STATUS Strm_ReadCurrentImage(CAM_STRM_HANDLE hStrm, void* pvBuf, uint32_t* puiSize,
                                                   _CAM_IMAGE_INFO* pImageInfo);
// Slot of the newest image; 0xFFFFFFFF before the first one. CAM_API_STS_UNSUCCESSFUL when the
// stream stays busy for about 50 ms.
CAMAPI_EXPORT CAM_API_STATUS Strm_GetCurrentBufferIndex(CAM_STRM_HANDLE hStrm, uint32_t* puiBufferIndex);
// Locks slot uiBufferIndex for reading its image in place; *pImageInfo receives its record, whose
// pvBuf stays valid until the unlock. CAM_API_STS_UNSUCCESSFUL when the slot stays busy for about
// 50 ms; CAM_API_STS_BUSY at once for the slot that the running image-acquired callback holds.
// Unlock exactly the slots you locked, from the same thread, soon: images meant for a locked
// slot are dropped and reported as busy.
CAMAPI_EXPORT CAM_API_STATUS Strm_LockBuffer(CAM_STRM_HANDLE hStrm, uint32_t uiBufferIndex,
                                             _CAM_IMAGE_INFO* pImageInfo);
// Releases a slot that Strm_LockBuffer locked; a slot that is not locked stays as it is (0).
CAMAPI_EXPORT CAM_API_STATUS Strm_UnlockBuffer(CAM_STRM_HANDLE hStrm, uint32_t uiBufferIndex);
// One registration of each callback per stream; a new one replaces it, a null function removes it;
// pvContext is handed to the callback unchanged. No call of the replaced callback begins once a
// setter is called; the one call of it already running is waited for, and only that one, however
// fast images come, except where the setter runs inside that call or inside a node callback of
// the default kind: there it returns at once, the running call ends normally, and its context
// must stay alive until then.
CAMAPI_EXPORT CAM_API_STATUS Strm_SetCallbackImageAcquired(CAM_STRM_HANDLE hStrm, void* pvContext,
                                                           CAM_CALLBACK_IMAGE_ACQUIRED pfnCallback);
CAMAPI_EXPORT CAM_API_STATUS Strm_SetCallbackImageError(CAM_STRM_HANDLE hStrm, void* pvContext,
                                                        CAM_CALLBACK_IMAGE_ERROR pfnCallback);
CAMAPI_EXPORT CAM_API_STATUS Strm_SetCallbackBufferBusy(CAM_STRM_HANDLE hStrm, void* pvContext,
                                                        CAM_CALLBACK_BUFFER_BUSY pfnCallback);
ORVU_EXTERN_C_END

// ===========================================================================================
// Miscellaneous
// ===========================================================================================

// The last GenICam error that a camera open, a node function or a user-defined-name feature
// function met on the calling thread. The texts belong to the library and stay valid until
// the same thread fetches the next error.
typedef struct CAM_GENICAM_ERROR_INFO {
    const char* pszDescription;
    const char* pszSourceFileName;
    uint32_t uiSourceLine;
} CAM_GENICAM_ERROR_INFO;
static_assert(offsetof(CAM_GENICAM_ERROR_INFO, uiSourceLine) == 2 * sizeof(void*), "GenICam error layout");

ORVU_EXTERN_C_BEGIN
// Fills *pInfo with the calling thread's last GenICam error (both texts NULL before the first).
CAMAPI_EXPORT CAM_API_STATUS Misc_GetLastGenICamError(CAM_GENICAM_ERROR_INFO* pInfo);
// Copies the camera library's latest GenICam error, of whichever thread, into the calling
// thread's record; the calls that answer CAM_API_STS_GENICAM_ERR do it themselves. eType must be
// CAM_TYPE_U3V (else CAM_API_STS_INVALID_PARAMETER). No initialised test.
CAMAPI_EXPORT CAM_API_STATUS Misc_SetLastGenICamError(CAM_TYPE eType);
// Name of a camera library status ("U3V_CAM_API_STS_???" for an unknown code).
CAMAPI_EXPORT const char* U3vCamApiStatusString(uint32_t uiStatus);
ORVU_EXTERN_C_END

#ifdef __cplusplus
}  // namespace Orvu
#endif

#include "OrvuCamFeature.h"

#endif
