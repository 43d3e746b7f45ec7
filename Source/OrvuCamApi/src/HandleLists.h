// The open camera, stream and event handles the API knows, with their kind and camera.
//
// Every function takes the lists' reader-writer lock itself and releases it before it
// returns, so the lock is never held across a call into the camera library, and lookups
// from callback threads never wait for an open or close in progress.
#pragma once

#include <cstdint>

#include "CamSignal.h"
#include "OrvuCamApi.h"

namespace Orvu {

struct _CAMERA_HANDLE_INFO {
    CAM_TYPE eCamType;
    uint32_t uiCamIdx;       // public index given to Cam_Open
    uint32_t uiLowerIdx;     // 1-based camera library index used at the open
    CAM_HANDLE hCam;
    uint32_t uiMaxPacketSize;
};

struct _STREAM_HANDLE_INFO {
    CAM_TYPE eCamType;
    CAM_HANDLE hCam;
    CAM_STRM_HANDLE hStrm;
};

struct _EVENT_HANDLE_INFO {
    CAM_TYPE eCamType;
    CAM_HANDLE hCam;
    CAM_EVENT_HANDLE hEvt;
};

// Appends a record after a successful open. The lower libraries may hand out the address of
// a closed object again, so older records with the same handle are dead and are erased first
// (for a camera, with its streams' and event channels' records).
void PushBackCamList(const _CAMERA_HANDLE_INFO& info);
void PushBackStrmList(const _STREAM_HANDLE_INFO& info);
void PushBackEvtList(const _EVENT_HANDLE_INFO& info);

// Remove the record of a handle after its successful close: 1 when one was removed, 0 for
// handle 0 or an unknown handle. Every erase also releases the signals its holders held.
int EraseCamList(CAM_HANDLE hCam);
int EraseStrmList(CAM_STRM_HANDLE hStrm);
int EraseEvtList(CAM_EVENT_HANDLE hEvt);
// A closed camera: its record and the records of its streams and event channels, which the
// camera library closed with it.
void EraseCamera(CAM_HANDLE hCam);
// Sys_Terminate: every record.
void ClearHandleLists();

// Keeps the hold of a signal that an open of camera hCam handed down, until the record of its
// holder goes: hHolder is the camera, stream or event handle the open answered (its record
// pushed first), with `eventName` the event activated on event channel hHolder, and 0 for an
// event channel that the camera library left open after a failed open, which only the
// camera's close ends.
void KeepSignalHold(CAM_HANDLE hCam, uint64_t hHolder, const char* eventName, SignalHold& hold);
// After a successful Evt_Deactivate: the hold of that activation.
void EraseEvtActivation(CAM_EVENT_HANDLE hEvt, const char* eventName);

// Stream / event handle lookup: kind set to 0 first; 9 / 11 for 0 or an unknown handle,
// else kind, camera handle and 0. Either out-pointer may be null.
CAM_API_STATUS GetInfoFromStrmHandle(CAM_STRM_HANDLE hStrm, CAM_TYPE* peType, CAM_HANDLE* phCam);
CAM_API_STATUS GetInfoFromEvtHandle(CAM_EVENT_HANDLE hEvt, CAM_TYPE* peType, CAM_HANDLE* phCam);

// The record of an open camera handle; false for 0 or an unknown handle.
bool FindCamera(CAM_HANDLE hCam, _CAMERA_HANDLE_INFO* info);

// Packet size for a stream opened with packet size 0: the camera record's value when it
// lies in 512..0x200000, else 0x10000 for a USB3 Vision camera and 1500 otherwise.
uint32_t GetDefaultMaxPacketSizeFromHandle(CAM_HANDLE hCam);

}  // namespace Orvu
