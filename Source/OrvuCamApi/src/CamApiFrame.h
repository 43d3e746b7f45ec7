// The frame that every exported Sys_, Cam_, Nd_, Strm_, Evt_ and Misc_ function runs:
// entry line, initialised test, handle test, out-pointer test, status conversion (with the
// copy of the last GenICam error on 258) and exit line. A function states only its own rule:
//
//   CAM_API_STATUS Cam_Close(CAM_HANDLE hCam)
//   {
//       ApiCall call("Cam_Close");
//       call.Enter(", hCam=0x%llX", hCam);                    // "ENTER: Cam_Close, hCam=0x..."
//       return call.Run([&] {
//           if (call.Initialised() && call.Camera(hCam) && call.Lower(_Uc_Cam_Close(hCam)) == 0)
//               EraseCamera(hCam);
//       });                                                    // "EXIT: Cam_Close" + status
//   }
//
// Each test (Initialised, Camera, Stream, Event, Pointer) answers false after setting its
// status; the tests after a failed one are skipped by &&. Lower() converts a camera library
// status and returns the API's. Outputs(", *phCam=0x%llX", h) adds outputs to the exit line.
// Run() turns any exception of the body into 0xFFFFFFFF and writes the exit line. Nothing is
// formatted while the API log is off. Use LogText(s) for every "%s" argument (null -> "(null)").
#pragma once

#include <cstdint>

#include "CamApiLog.h"
#include "CamApiStatus.h"
#include "CamLibLoader.h"
#include "CamSignal.h"
#include "HandleLists.h"
#include "OrvuCamApi.h"

namespace Orvu {

class ApiCall {
public:
    // `function` is the exported name as the trace lines show it; it must outlive the call.
    explicit ApiCall(const char* function) : function_(function) { outputs_[0] = '\0'; }
    ApiCall(const ApiCall&) = delete;
    ApiCall& operator=(const ApiCall&) = delete;

    // Entry line: "ENTER: " + function + the formatted arguments (the format starts with its
    // own separator, usually ", "), cut at 255 characters, at INFO.
    void Enter(const char* argsFormat, ...) __attribute__((format(printf, 2, 3)));
    void Enter();

    // Initialised test: false with CAM_API_STS_NOT_INITIALIZED before Sys_Initialize.
    bool Initialised() { return GetInitFlg() || Fail(CAM_API_STS_NOT_INITIALIZED); }
    // Camera handle test: an open USB3 Vision camera, else CAM_API_STS_INVALID_CAMERA_HANDLE.
    bool Camera(CAM_HANDLE hCam)
    {
        _CAMERA_HANDLE_INFO info;
        return (FindCamera(hCam, &info) && info.eCamType == CAM_TYPE_U3V) || Fail(CAM_API_STS_INVALID_CAMERA_HANDLE);
    }
    // Stream / event handle test: listed (else 9 / 11) and of a USB3 Vision camera (else 7).
    // `phCam`, when given, receives the camera the handle belongs to.
    bool Stream(CAM_STRM_HANDLE hStrm, CAM_HANDLE* phCam = nullptr);
    bool Event(CAM_EVENT_HANDLE hEvt, CAM_HANDLE* phCam = nullptr);
    // Out-pointer test: false with CAM_API_STS_INVALID_PARAMETER for a null pointer.
    bool Pointer(const void* pointer);
    // Signal test for a signal handed down to a lower library, which keeps and sets it: 0 (none)
    // or an open signal of Sys_CreateSignal, which `hold` then holds (CamSignal.h), else
    // CAM_API_STS_INVALID_PARAMETER.
    bool Signal(CAM_SIGNAL_HANDLE hSignal, SignalHold& hold);
    // Stream transfer size test: every transfer must hold a whole stream leader, else
    // CAM_API_STS_INVALID_PARAMETER with a log line that names the smallest size.
    bool TransferSize(uint32_t uiMaxPacketSize);

    // Converts a camera library status into the call's status and returns it. With
    // `keepGenICamError` a 258 first fetches the camera library's last GenICam error.
    // The frame's tests, conversion and exit run inline on the success path with the log off:
    // a feature loop's reads pay for little more than the camera library's own call.
    CAM_API_STATUS Lower(uint32_t ucStatus, bool keepGenICamError = false)
    {
        status_ = ucStatus == 0 ? CAM_API_STS_SUCCESS : LowerFailure(ucStatus, keepGenICamError);
        return status_;
    }
    // Sets a status of the API's own; returns false unless it is 0, so it reads as a test.
    bool Fail(CAM_API_STATUS status)
    {
        status_ = status;
        return status == CAM_API_STS_SUCCESS;
    }
    void SetStatus(CAM_API_STATUS status) { status_ = status; }

    CAM_API_STATUS Status() const { return status_; }
    bool Ok() const { return status_ == CAM_API_STS_SUCCESS; }

    // Outputs appended to the exit line (", *puiNum=%d"); replaces earlier outputs.
    void Outputs(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Another exit text in place of "EXIT: " + function (e.g. "EXIT: Sys_Initialize (U3v)").
    void ExitText(const char* text) { exitText_ = text; }
    // The exit line shows `shown` in place of the status returned (Sys_Initialize only).
    void ShowStatus(CAM_API_STATUS shown)
    {
        shown_ = shown;
        showOther_ = true;
    }

    // Exit line with the call's status (and outputs), then the status.
    CAM_API_STATUS Exit()
    {
        if (g_bUniLogInit)
            WriteExit();
        return status_;
    }
    // Runs the function body so that no exception leaves it, then Exit().
    template <class Body>
    CAM_API_STATUS Run(Body body) noexcept
    {
        try {
            body();
        } catch (...) {
            status_ = CAM_API_STS_UNSUCCESSFUL;
            outputs_[0] = '\0';
        }
        return Exit();
    }

private:
    CAM_API_STATUS LowerFailure(uint32_t ucStatus, bool keepGenICamError);
    void WriteExit();

    const char* function_;
    const char* exitText_ = nullptr;
    CAM_API_STATUS status_ = CAM_API_STS_SUCCESS;
    CAM_API_STATUS shown_ = CAM_API_STS_SUCCESS;
    bool showOther_ = false;
    char outputs_[256];  // a C string; only its first byte is set up front, as every call pays for it
};

// A signal handle as the lower libraries take it: the address of the shared signal record.
inline _U3V_SIG_HANDLE* LowerSignal(CAM_SIGNAL_HANDLE hSignal)
{
    return reinterpret_cast<_U3V_SIG_HANDLE*>(static_cast<uintptr_t>(hSignal));
}

}  // namespace Orvu
