// Streams of caller buffers (the request model), and the start, stop, close and lost count
// that both stream models share.
#include <cstring>

#include "CamApiFrame.h"

namespace Orvu {

namespace {

using ull = unsigned long long;

// The camera library fills the leading buffer record of the request information.
static_assert(offsetof(CAM_STRM_REQUEST_INFO, pvLeaderBuf) == offsetof(_UC_BUF_INFO, pLeader) &&
                  offsetof(CAM_STRM_REQUEST_INFO, pvPayloadBuf) == offsetof(_UC_BUF_INFO, pPayload) &&
                  offsetof(CAM_STRM_REQUEST_INFO, pvTrailerBuf) == offsetof(_UC_BUF_INFO, pTrailer) &&
                  offsetof(CAM_STRM_REQUEST_INFO, uiPayloadSize) == offsetof(_UC_BUF_INFO, uiPayloadSize),
              "request information starts with the camera library's buffer record");

}  // namespace

// Opens a request-model stream: an input payload size of 0 is replaced by the camera's own size
// and a packet size of 0 by the handle's default. The new handle is recorded only after the
// camera, transfer-size and signal checks pass and the camera library's open succeeds.
CAM_API_STATUS Strm_Open(CAM_HANDLE hCam, CAM_SIGNAL_HANDLE hSignal, uint32_t* puiMaxPayloadSize,
                         CAM_STRM_HANDLE* phStrm, uint32_t uiMaxPacketSize)
{
    ApiCall call("Strm_Open");
    if (puiMaxPayloadSize != nullptr)
        call.Enter(", hCam=0x%llX, *puiMaxPayloadSize=%d", ull(hCam), *puiMaxPayloadSize);
    else
        call.Enter(", hCam=0x%llX, puiMaxPayloadSize=NULL", ull(hCam));
    return call.Run([&] {
        if (!call.Initialised())
            return;
        // The default packet size is chosen before any other check. The output log therefore shows
        // the size actually used, so an input of 0 appears as the handle's default.
        if (uiMaxPacketSize == 0)
            uiMaxPacketSize = GetDefaultMaxPacketSizeFromHandle(hCam);
        // A null payload-size pointer ends the call here, before anything is opened.
        if (!call.Pointer(puiMaxPayloadSize))
            return;
        // 0 asks for the camera's own payload size; its status is already the API's.
        if (*puiMaxPayloadSize == 0 && !call.Fail(GetCamStreamPayloadSize(hCam, puiMaxPayloadSize)))
            return;
        SignalHold hold;
        // The checks run left to right and stop at the first failure, so the camera library is
        // reached only with a valid camera, transfer size and signal. The payload size reaches it
        // as a signed 32-bit value.
        if (!call.Camera(hCam) || !call.TransferSize(uiMaxPacketSize) || !call.Signal(hSignal, hold) ||
            call.Lower(_Uc_Strm_Open(hCam, LowerSignal(hSignal), static_cast<int32_t>(*puiMaxPayloadSize),
                                     uiMaxPacketSize, phStrm)) != CAM_API_STS_SUCCESS)
            return;
        // The record is pushed only after a successful open, tagged as a U3V stream of hCam.
        // Strm_Close erases it again.
        PushBackStrmList({CAM_TYPE_U3V, hCam, *phStrm});
        // The signal hold filled by call.Signal is handed on here with this camera and stream, so
        // it is kept beyond this call only when the open succeeded.
        KeepSignalHold(hCam, *phStrm, nullptr, hold);
        call.Outputs(", *puiMaxPayloadSize=%d, *phStrm=0x%llX, uiMaxPacketSize=%d", *puiMaxPayloadSize, ull(*phStrm),
                     uiMaxPacketSize);
    });
}

// Closes a stream of either model through the camera library and drops its list record only when
// that close succeeds.
CAM_API_STATUS Strm_Close(CAM_STRM_HANDLE hStrm)
{
    ApiCall call("Strm_Close");
    call.Enter(", hStrm=0x%llX", ull(hStrm));
    return call.Run([&] {
        // A failed close keeps the record, so the call can be repeated.
        if (call.Initialised() && call.Stream(hStrm) &&
            call.Lower(_Uc_Strm_Close(hStrm)) == CAM_API_STS_SUCCESS)
            EraseStrmList(hStrm);
    });
}

// eAcqMode is cast straight to the camera library's mode type with no range check here.
CAM_API_STATUS Strm_Start(CAM_STRM_HANDLE hStrm, uint32_t eAcqMode)
{
    ApiCall call("Strm_Start");
    call.Enter(", hStrm=0x%llX, eAcqMode=%d", ull(hStrm), eAcqMode);
    return call.Run([&] {
        if (call.Initialised() && call.Stream(hStrm))
            call.Lower(_Uc_Strm_StartAcquisition(hStrm, static_cast<UC_ACQ_MODE_TYPE>(eAcqMode)));
    });
}

CAM_API_STATUS Strm_Stop(CAM_STRM_HANDLE hStrm)
{
    ApiCall call("Strm_Stop");
    call.Enter(", hStrm=0x%llX", ull(hStrm));
    return call.Run([&] {
        if (call.Initialised() && call.Stream(hStrm))
            call.Lower(_Uc_Strm_StopAcquisition(hStrm));
    });
}

// Registers a caller buffer with the stream and returns a request handle for it. The size goes to
// the library as a signed 32-bit count, and the handle is logged only when registration succeeded.
CAM_API_STATUS Strm_CreateRequest(CAM_STRM_HANDLE hStrm, void* pvPayloadBuf, uint32_t uiPayloadSize,
                                  CAM_STRM_REQUEST_HANDLE* phStrmRequest)
{
    ApiCall call("Strm_CreateRequest");
    if (pvPayloadBuf != nullptr)
        call.Enter(", hStrm=0x%llX, pvPayloadBuf=0x%llX, uiPayloaSize=%d", ull(hStrm),
                   ull(reinterpret_cast<uintptr_t>(pvPayloadBuf)), uiPayloadSize);
    else
        call.Enter(", hStrm=0x%llX, pvPayloadBuf=NULL, uiPayloaSize=%d", ull(hStrm), uiPayloadSize);
    return call.Run([&] {
        if (call.Initialised() && call.Stream(hStrm) &&
            call.Lower(_Uc_Strm_RegisterBuffer(hStrm, pvPayloadBuf, static_cast<int32_t>(uiPayloadSize),
                                               phStrmRequest)) == CAM_API_STS_SUCCESS)
            call.Outputs(", *phStrmRequest=0x%llX", ull(*phStrmRequest));
    });
}

// Only the stream handle is checked here; the request handle goes to the library's deregistration
// unchanged.
CAM_API_STATUS Strm_ReleaseRequest(CAM_STRM_HANDLE hStrm, CAM_STRM_REQUEST_HANDLE hStrmRequest)
{
    ApiCall call("Strm_ReleaseRequest");
    call.Enter(", hStrm=0x%llX, hStrmRequest=0x%llX", ull(hStrm), ull(hStrmRequest));
    return call.Run([&] {
        if (call.Initialised() && call.Stream(hStrm))
            call.Lower(_Uc_Strm_DeregisterBuffer(hStrm, hStrmRequest));
    });
}

// Queues a registered request in the camera library so it can be filled; filled requests come back
// through Strm_DequeueRequest.
CAM_API_STATUS Strm_EnqueueRequest(CAM_STRM_HANDLE hStrm, CAM_STRM_REQUEST_HANDLE hStrmRequest)
{
    ApiCall call("Strm_EnqueueRequest");
    call.Enter(", hStrm=0x%llX, hStrmRequest=0x%llX", ull(hStrm), ull(hStrmRequest));
    return call.Run([&] {
        if (call.Initialised() && call.Stream(hStrm))
            call.Lower(_Uc_Strm_QueueBuffer(hStrm, hStrmRequest));
    });
}

CAM_API_STATUS Strm_DequeueRequest(CAM_STRM_HANDLE hStrm, CAM_STRM_REQUEST_HANDLE* phStrmRequest,
                                   void** ppvPayloadBuf, uint32_t* puiPayloadSize)
{
    ApiCall call("Strm_DequeueRequest");
    call.Enter(", hStrm=0x%llX", ull(hStrm));
    return call.Run([&] {
        // Only the request pointer is required. It is zeroed before the stream check, so any later
        // failure returns 0 as the handle. The payload pointers may be null, which skips only the
        // output log line.
        if (!call.Initialised() || !call.Pointer(phStrmRequest))
            return;
        *phStrmRequest = 0;
        // The leader and trailer stay with Strm_GetStrmReqInfo.
        if (call.Stream(hStrm) &&
            call.Lower(_Uc_Strm_GetBuffer(hStrm, phStrmRequest, ppvPayloadBuf, puiPayloadSize, nullptr, nullptr)) ==
                CAM_API_STS_SUCCESS &&
            ppvPayloadBuf != nullptr && puiPayloadSize != nullptr)
            call.Outputs(", *phStrmRequest=0x%llX, *ppvPayloadBuf=0x%llX, *puiPayloadSize=%d", ull(*phStrmRequest),
                         ull(reinterpret_cast<uintptr_t>(*ppvPayloadBuf)), *puiPayloadSize);
    });
}

CAM_API_STATUS Strm_FlushWaitQueue(CAM_STRM_HANDLE hStrm)
{
    ApiCall call("Strm_FlushWaitQueue");
    call.Enter(", hStrm=0x%llX", ull(hStrm));
    return call.Run([&] {
        if (call.Initialised() && call.Stream(hStrm))
            call.Lower(_Uc_Strm_FlushQueue(hStrm));
    });
}

// Reads the leader, payload and trailer pointers and the payload size of one request.
CAM_API_STATUS Strm_GetStrmReqInfo(CAM_STRM_HANDLE hStrm, CAM_STRM_REQUEST_HANDLE hStrmRequest,
                                   CAM_STRM_REQUEST_INFO* pReqInfo)
{
    ApiCall call("Strm_GetStrmReqInfo");
    call.Enter(", hStrm=0x%llX", ull(hStrm));
    return call.Run([&] {
        if (!call.Initialised() || !call.Pointer(pReqInfo) || !call.Stream(hStrm))
            return;
        // Zeroed first, so a failed library call leaves null pointers and a zero size rather than
        // stale data.
        memset(pReqInfo, 0, sizeof *pReqInfo);
        // The library fills its own record, which is then copied field by field; the static
        // assertion at the top keeps these four fields at matching offsets.
        _UC_BUF_INFO info = {};
        if (call.Lower(_Uc_Strm_GetBufferInformation(hStrm, hStrmRequest, &info)) != CAM_API_STS_SUCCESS)
            return;
        pReqInfo->pvLeaderBuf = info.pLeader;
        pReqInfo->pvPayloadBuf = info.pPayload;
        pReqInfo->pvTrailerBuf = info.pTrailer;
        pReqInfo->uiPayloadSize = info.uiPayloadSize;
    });
}

// Reads the stream's lost count from the camera library and logs it in hex only on success.
CAM_API_STATUS Strm_GetLostCount(CAM_STRM_HANDLE hStrm, uint64_t* pullCount)
{
    ApiCall call("Strm_GetLostCount");
    call.Enter(", hStrm=0x%llX", ull(hStrm));
    return call.Run([&] {
        if (call.Initialised() && call.Stream(hStrm) &&
            call.Lower(_Uc_Strm_GetLostCount(hStrm, pullCount)) == CAM_API_STS_SUCCESS)
            call.Outputs(", *pullCount=0x%llX", ull(*pullCount));
    });
}

}  // namespace Orvu
