/*
 * Implements the out-of-line parts of ApiCall: the entry line, the stream, event, pointer, signal
 * and transfer-size tests, the failure branch of status conversion, and the exit line. Each test
 * reports a failure through Fail, which stores status_ and answers false, so a caller's && chain
 * stops at the first failed test. The entry, outputs and exit writers return early while
 * g_bUniLogInit is false, so nothing is formatted then.
 */
#include "CamApiFrame.h"

#include <cstdarg>
#include <cstdio>
#include <string>


namespace Orvu {

namespace {

constexpr size_t kLineSize = 256;  // trace texts are cut at 255 characters

}  // namespace

void ApiCall::Enter(const char* argsFormat, ...)
{
    if (!g_bUniLogInit)
        return;
    char line[kLineSize];
    // snprintf returns the length it wanted, so the arguments are appended only when the head fit.
    // For example, "ENTER: Cam_Close" gives n=16, and the arguments get the remaining 240 bytes. A
    // longer head is already cut and terminated, and its arguments are dropped.
    const int n = snprintf(line, sizeof line, "ENTER: %s", function_);
    if (n > 0 && static_cast<size_t>(n) < sizeof line) {
        va_list list;
        va_start(list, argsFormat);
        vsnprintf(line + n, sizeof line - n, argsFormat, list);
        va_end(list);
    }
    Uni_OutLog(CAM_API_STS_SUCCESS, line);
}

void ApiCall::Enter()
{
    if (!g_bUniLogInit)
        return;
    char line[kLineSize];
    snprintf(line, sizeof line, "ENTER: %s", function_);
    Uni_OutLog(CAM_API_STS_SUCCESS, line);
}

bool ApiCall::Stream(CAM_STRM_HANDLE hStrm, CAM_HANDLE* phCam)
{
    CAM_TYPE type = CAM_TYPE_NONE;
    CAM_HANDLE hCam = 0;
    if (GetInfoFromStrmHandle(hStrm, &type, &hCam) != CAM_API_STS_SUCCESS)
        return Fail(CAM_API_STS_INVALID_STREAM_HANDLE);
    if (type != CAM_TYPE_U3V)
        return Fail(CAM_API_STS_INVALID_CAMERA_HANDLE);
    // The camera is written only on success; a failed test leaves *phCam untouched.
    if (phCam != nullptr)
        *phCam = hCam;
    return true;
}

bool ApiCall::Event(CAM_EVENT_HANDLE hEvt, CAM_HANDLE* phCam)
{
    CAM_TYPE type = CAM_TYPE_NONE;
    CAM_HANDLE hCam = 0;
    if (GetInfoFromEvtHandle(hEvt, &type, &hCam) != CAM_API_STS_SUCCESS)
        return Fail(CAM_API_STS_INVALID_EVENT_HANDLE);
    if (type != CAM_TYPE_U3V)
        return Fail(CAM_API_STS_INVALID_CAMERA_HANDLE);
    if (phCam != nullptr)
        *phCam = hCam;
    return true;
}

bool ApiCall::Pointer(const void* pointer)
{
    // Fail runs only for a null pointer, and it answers false because that status is not 0.
    return pointer != nullptr || Fail(CAM_API_STS_INVALID_PARAMETER);
}

bool ApiCall::Signal(CAM_SIGNAL_HANDLE hSignal, SignalHold& hold)
{
    return hold.Take(hSignal) || Fail(CAM_API_STS_INVALID_PARAMETER);
}

bool ApiCall::TransferSize(uint32_t uiMaxPacketSize)
{
    // Leader of an image block: a smaller transfer never takes one, and no frame would come.
    constexpr uint32_t kSmallestTransferSize = 52;
    // For example, 64 passes, while 51 writes an error line and fails.
    if (uiMaxPacketSize >= kSmallestTransferSize)
        return true;
    _Uni_WriteLog2F(orvu::LOG_LEVEL_ERROR, "  %s: transfer size %u is below the smallest, %u (the stream leader).\n",
                    function_, uiMaxPacketSize, kSmallestTransferSize);
    return Fail(CAM_API_STS_INVALID_PARAMETER);
}

CAM_API_STATUS ApiCall::LowerFailure(uint32_t ucStatus, bool keepGenICamError)
{
    // The last GenICam error is copied before the conversion, and only for 258 when the caller
    // asks for it.
    if (ucStatus == CAM_API_STS_GENICAM_ERR && keepGenICamError)
        Misc_SetLastGenICamError(CAM_TYPE_U3V);
    return U3vStatusConvCamApi(ucStatus);
}

void ApiCall::Outputs(const char* format, ...)
{
    if (!g_bUniLogInit)
        return;
    va_list list;
    va_start(list, format);
    vsnprintf(outputs_, sizeof outputs_, format, list);
    va_end(list);
}

void ApiCall::WriteExit()
{
    // Exit text and outputs together are cut at 255 characters.
    std::string line = exitText_ != nullptr ? exitText_ : std::string("EXIT: ") + function_;
    line += outputs_;
    // For example, a 200-character exit text plus 100 characters of outputs is cut back to 255
    // before Uni_OutLog sees it.
    if (line.size() > kLineSize - 1)
        line.resize(kLineSize - 1);
    Uni_OutLog(showOther_ ? shown_ : status_, line.c_str());
}

}  // namespace Orvu
