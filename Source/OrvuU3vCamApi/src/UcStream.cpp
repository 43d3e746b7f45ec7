// Stream entry points of both kinds: the request model and the simple mode.
#include <algorithm>

#include "CU3vStream.h"
#include "CamList.h"
#include "GenApi/INodeMap.h"
#include "OrvuU3vCamApi.h"
#include "UcConfig.h"
#include "UcLog.h"

namespace {

using ull = unsigned long long;

// The stream object behind a handle; null for a handle that is no open stream.
CU3vStream* FindStream(uint64_t hStrm)
{
    _CAM_LIST* cam = CamList_SearchByStrmHandle(hStrm);
    // The camera is found through its stream handle and its pStream returned; every caller turns a
    // null result into U3V_CAM_API_STS_INVALID_STREAM_HANDLE.
    return cam != nullptr ? cam->pStream : nullptr;
}

// Narrows FindStream to a stream opened in the given mode, so a live handle of the other mode also
// yields null; a request-model call on a simple stream therefore reports an invalid stream handle
// rather than a mode error.
CU3vStream* FindStreamOfKind(uint64_t hStrm, STREAM_TYPE kind)
{
    CU3vStream* stream = FindStream(hStrm);
    return stream != nullptr && stream->GetKind() == kind ? stream : nullptr;
}

}  // namespace

uint32_t UC_Strm_Open(uint64_t hCam, _U3V_SIG_HANDLE* hSignal, int32_t iMaxPayloadSize, uint32_t iMaxPacketSize,
                      uint64_t* phStrm)
{
    // Every entry point logs an ENTER line with status 0 before any check and an EXIT line with
    // the final status, so failed calls still leave a pair in the log.
    UC_OutLogF(0, "ENTER: UC_Strm_Open, hCam=0x%llX, iMaxPayloadSize=%d, iMaxPacketSize=%d", ull(hCam),
               iMaxPayloadSize, iMaxPacketSize);
    uint32_t status;
    _CAM_LIST* cam = nullptr;
    // Checks run in order: null output pointer, unknown camera handle, then Open; cam stays null
    // on the first two failures and is read again only under a success status.
    if (phStrm == nullptr)
        status = U3V_CAM_API_STS_INVALID_PARAMETER;
    else if ((cam = CamList_SearchByCamHandle(hCam)) == nullptr)
        status = U3V_CAM_API_STS_INVALID_CAMERA_HANDLE;
    else
        status = cam->pStream->Open(STREAM_TYPE_REQUEST, hSignal, static_cast<uint32_t>(iMaxPayloadSize),
                                    iMaxPacketSize, 0, 0);
    // *phStrm is written only after Open succeeds, taken from the stream object, so on any failure
    // the caller's variable is left as it was.
    if (status == U3V_CAM_API_STS_SUCCESS) {
        *phStrm = cam->pStream->GetStreamHandle();
        UC_OutLogF(status, "EXIT:  UC_Strm_Open, *phStrm=0x%llX", ull(*phStrm));
    } else {
        UC_OutLog(status, "EXIT:  UC_Strm_Open");
    }
    return status;
}

// Same flow as UC_Strm_Open but in simple mode, where iReqCnt and iApiAddReqCnt reach Open instead
// of zeros; the handle it returns is accepted only by the simple-mode calls below and by the calls
// that take either mode.
uint32_t UC_Strm_OpenSimple(uint64_t hCam, _U3V_SIG_HANDLE* hSignal, int32_t iMaxPayloadSize, uint32_t iMaxPacketSize,
                            uint32_t iReqCnt, int32_t iApiAddReqCnt, uint64_t* phStrm)
{
    UC_OutLogF(0,
               "ENTER: UC_Strm_OpenSimple, hCam=0x%llX, iMaxPayloadSize=%d, iMaxPacketSize=%d, iReqCnt=%d, "
               "iApiAddReqCnt=%d",
               ull(hCam), iMaxPayloadSize, iMaxPacketSize, iReqCnt, iApiAddReqCnt);
    uint32_t status;
    _CAM_LIST* cam = nullptr;
    if (phStrm == nullptr)
        status = U3V_CAM_API_STS_INVALID_PARAMETER;
    else if ((cam = CamList_SearchByCamHandle(hCam)) == nullptr)
        status = U3V_CAM_API_STS_INVALID_CAMERA_HANDLE;
    else
        status = cam->pStream->Open(STREAM_TYPE_SIMPLE, hSignal, static_cast<uint32_t>(iMaxPayloadSize),
                                    iMaxPacketSize, iReqCnt, iApiAddReqCnt);
    if (status == U3V_CAM_API_STS_SUCCESS) {
        *phStrm = cam->pStream->GetStreamHandle();
        UC_OutLogF(status, "EXIT:  UC_Strm_OpenSimple, *phStrm=0x%llX", ull(*phStrm));
    } else {
        UC_OutLog(status, "EXIT:  UC_Strm_OpenSimple");
    }
    return status;
}

uint32_t UC_Strm_Close(uint64_t hStrm)
{
    UC_OutLogF(0, "ENTER: UC_Strm_Close, hStrm=0x%llX", ull(hStrm));
    uint32_t status;
    // FindStream takes either mode, so one close serves request and simple streams alike.
    CU3vStream* stream = FindStream(hStrm);
    if (stream == nullptr)
        status = U3V_CAM_API_STS_INVALID_STREAM_HANDLE;
    else if (stream->IsCallingBack() || GenApi::IsNodeMapLockHeld())
        // The close joins the thread that runs the callbacks and frees what they use; they
        // may wait for the node map's lock that this thread holds.
        status = U3V_CAM_API_STS_BUSY;
    else
        status = stream->Close();
    // After BUSY the stream stays open; the close has to be repeated from a thread that is not
    // inside the stream's callbacks and does not hold the node map lock.
    UC_OutLog(status, "EXIT:  UC_Strm_Close");
    return status;
}

uint32_t UC_Strm_StartAcquisition(uint64_t hStrm, UC_ACQ_MODE_TYPE eAcquisitionModeType)
{
    UC_OutLogF(0, "ENTER: UC_Strm_StartAcquisition, hStrm=0x%llX, eAcquisitionModeType=%d", ull(hStrm),
               eAcquisitionModeType);
    // Start, stop, close and lost count accept either mode; the acquisition mode value is passed
    // on to the stream object without a check here.
    CU3vStream* stream = FindStream(hStrm);
    uint32_t status =
        stream == nullptr ? U3V_CAM_API_STS_INVALID_STREAM_HANDLE : stream->StartAcquisition(eAcquisitionModeType);
    UC_OutLog(status, "EXIT:  UC_Strm_StartAcquisition");
    return status;
}

uint32_t UC_Strm_StopAcquisition(uint64_t hStrm)
{
    UC_OutLogF(0, "ENTER: UC_Strm_StopAcquisition, hStrm=0x%llX", ull(hStrm));
    CU3vStream* stream = FindStream(hStrm);
    uint32_t status = U3V_CAM_API_STS_INVALID_STREAM_HANDLE;
    // A configuration switch picks the way to stop: AbortAcquisition when
    // GetStrmStopUsingAbortAcquisition() is true, StopAcquisition otherwise, behind one entry
    // point.
    if (stream != nullptr)
        status = GetStrmStopUsingAbortAcquisition() ? stream->AbortAcquisition() : stream->StopAcquisition();
    UC_OutLog(status, "EXIT:  UC_Strm_StopAcquisition");
    return status;
}

uint32_t UC_Strm_RegisterBuffer(uint64_t hStrm, void* pBuf, int32_t iSize, uint64_t* phBuf)
{
    UC_OutLogF(0, "ENTER: UC_Strm_RegisterBuffer, hStrm=0x%llX, iSize=%d", ull(hStrm), iSize);
    // Registering, deregistering, queueing, fetching and flushing buffers, and reading buffer
    // information, work only on request-mode streams.
    CU3vStream* stream = FindStreamOfKind(hStrm, STREAM_TYPE_REQUEST);
    // std::max clamps a negative iSize to 0 before the unsigned cast, so -5 becomes 0 rather than
    // 4294967291.
    uint32_t status = U3V_CAM_API_STS_INVALID_STREAM_HANDLE;
    if (stream != nullptr)
        // A negative size is below any maximum; the null checks still come first.
        status = stream->RegisterBuffer(pBuf, static_cast<uint32_t>(std::max(iSize, 0)), phBuf);
    // *phBuf is read for the log only on success; a failed registration neither writes nor reads
    // it here.
    if (status == U3V_CAM_API_STS_SUCCESS)
        UC_OutLogF(status, "EXIT:  UC_Strm_RegisterBuffer, *phBuf=0x%llX", ull(*phBuf));
    else
        UC_OutLog(status, "EXIT:  UC_Strm_RegisterBuffer");
    return status;
}

uint32_t UC_Strm_DeregisterBuffer(uint64_t hStrm, uint64_t hBuf)
{
    UC_OutLogF(0, "ENTER: UC_Strm_DeregisterBuffer, hStrm=0x%llX, hBuf=0x%llX", ull(hStrm), ull(hBuf));
    CU3vStream* stream = FindStreamOfKind(hStrm, STREAM_TYPE_REQUEST);
    // hBuf is not checked here; it goes straight to the stream object.
    uint32_t status = stream == nullptr ? U3V_CAM_API_STS_INVALID_STREAM_HANDLE : stream->DeregisterBuffer(hBuf);
    UC_OutLog(status, "EXIT:  UC_Strm_DeregisterBuffer");
    return status;
}

uint32_t UC_Strm_QueueBuffer(uint64_t hStrm, uint64_t hBuf)
{
    UC_OutLogF(0, "ENTER: UC_Strm_QueueBuffer, hStrm=0x%llX, hBuf=0x%llX", ull(hStrm), ull(hBuf));
    CU3vStream* stream = FindStreamOfKind(hStrm, STREAM_TYPE_REQUEST);
    // QueueBuffer's status is returned unchanged; this layer adds only the handle lookup and the
    // logging.
    uint32_t status = stream == nullptr ? U3V_CAM_API_STS_INVALID_STREAM_HANDLE : stream->QueueBuffer(hBuf);
    UC_OutLog(status, "EXIT:  UC_Strm_QueueBuffer");
    return status;
}

uint32_t UC_Strm_GetBuffer(uint64_t hStrm, uint64_t* phBuf, void** ppPayload, uint32_t* piSize, void** ppLeader,
                           void** ppTrailer)
{
    UC_OutLogF(0, "ENTER: UC_Strm_GetBuffer, hStrm=0x%llX", ull(hStrm));
    CU3vStream* stream = FindStreamOfKind(hStrm, STREAM_TYPE_REQUEST);
    // GetStrmBuffer fills the handle, payload pointer, size, leader and trailer outputs in one
    // call; only *phBuf is logged, and only on success.
    uint32_t status = stream == nullptr ? U3V_CAM_API_STS_INVALID_STREAM_HANDLE
                                        : stream->GetStrmBuffer(phBuf, ppPayload, piSize, ppLeader, ppTrailer);
    if (status == U3V_CAM_API_STS_SUCCESS)
        UC_OutLogF(status, "EXIT:  UC_Strm_GetBuffer, *phBuf=0x%llX", ull(*phBuf));
    else
        UC_OutLog(status, "EXIT:  UC_Strm_GetBuffer");
    return status;
}

uint32_t UC_Strm_FlushQueue(uint64_t hStrm)
{
    UC_OutLogF(0, "ENTER: UC_Strm_FlushQueue, hStrm=0x%llX", ull(hStrm));
    CU3vStream* stream = FindStreamOfKind(hStrm, STREAM_TYPE_REQUEST);
    // FlushQueue takes no buffer argument; any failure it returns reaches the caller unchanged.
    uint32_t status = stream == nullptr ? U3V_CAM_API_STS_INVALID_STREAM_HANDLE : stream->FlushQueue();
    UC_OutLog(status, "EXIT:  UC_Strm_FlushQueue");
    return status;
}

uint32_t UC_Strm_GetBufferInformation(uint64_t hStrm, uint64_t hBuf, _UC_BUF_INFO* pInfo)
{
    UC_OutLogF(0, "ENTER: UC_Strm_GetBufferInformation, hStrm=0x%llX, hBuf=0x%llX", ull(hStrm), ull(hBuf));
    CU3vStream* stream = FindStreamOfKind(hStrm, STREAM_TYPE_REQUEST);
    // hBuf and pInfo are passed on without a check here.
    uint32_t status =
        stream == nullptr ? U3V_CAM_API_STS_INVALID_STREAM_HANDLE : stream->GetBufferInformation(hBuf, pInfo);
    UC_OutLog(status, "EXIT:  UC_Strm_GetBufferInformation");
    return status;
}

uint32_t UC_Strm_GetLostCount(uint64_t hStrm, uint64_t* piLostCount)
{
    UC_OutLogF(0, "ENTER: UC_Strm_GetLostCount, hStrm=0x%llX", ull(hStrm));
    // Lost count uses FindStream, not FindStreamOfKind, so it is read for streams of either mode.
    CU3vStream* stream = FindStream(hStrm);
    uint32_t status = stream == nullptr ? U3V_CAM_API_STS_INVALID_STREAM_HANDLE : stream->GetLostCount(piLostCount);
    // *piLostCount is read for the 64-bit hex log only after a success status.
    if (status == U3V_CAM_API_STS_SUCCESS)
        UC_OutLogF(status, "EXIT:  UC_Strm_GetLostCount, *piLostCount=0x%llX", ull(*piLostCount));
    else
        UC_OutLog(status, "EXIT:  UC_Strm_GetLostCount");
    return status;
}

uint32_t UC_Strm_GetImage(uint64_t hStrm, void* pBuf, uint32_t* piSize, _UC_IMAGE_INFO* pInfo)
{
    UC_OutLogF(0, "ENTER: UC_Strm_GetImage, hStrm=0x%llX", ull(hStrm));
    // GetImage and the calls below, through the callback setters, work only on simple-mode
    // streams.
    CU3vStream* stream = FindStreamOfKind(hStrm, STREAM_TYPE_SIMPLE);
    uint32_t status = stream == nullptr ? U3V_CAM_API_STS_INVALID_STREAM_HANDLE : stream->GetImage(pBuf, piSize, pInfo);
    // pInfo is tested before its block and image IDs are logged, so a success with a null pInfo
    // logs only the plain exit line.
    if (status == U3V_CAM_API_STS_SUCCESS && pInfo != nullptr)
        UC_OutLogF(status, "EXIT:  UC_Strm_GetImage, BlockID=0x%llX,  ImageID=0x%llX", ull(pInfo->ullBlockId),
                   ull(pInfo->ullImageId));
    else
        UC_OutLog(status, "EXIT:  UC_Strm_GetImage");
    return status;
}

uint32_t UC_Strm_GetApiCurrentBufferIndex(uint64_t hStrm, uint32_t* puiIndex)
{
    UC_OutLogF(0, "ENTER: UC_Strm_GetApiCurrentBufferIndex, hStrm=0x%llX", ull(hStrm));
    // The index returned here is an API image buffer index, the same kind uiIndex names in the
    // lock and unlock calls.
    CU3vStream* stream = FindStreamOfKind(hStrm, STREAM_TYPE_SIMPLE);
    uint32_t status =
        stream == nullptr ? U3V_CAM_API_STS_INVALID_STREAM_HANDLE : stream->GetCurrentApiImageBufferIndex(puiIndex);
    if (status == U3V_CAM_API_STS_SUCCESS)
        UC_OutLogF(status, "EXIT:  UC_Strm_GetApiCurrentBufferIndex, *puiIndex=%d", *puiIndex);
    else
        UC_OutLog(status, "EXIT:  UC_Strm_GetApiCurrentBufferIndex");
    return status;
}

uint32_t UC_Strm_LockApiImageBufferPointer(uint64_t hStrm, uint32_t uiIndex, _UC_IMAGE_INFO* pInfo)
{
    UC_OutLogF(0, "ENTER: UC_Strm_LockApiImageBufferPointer, hStrm=0x%llX, uiIndex=%d", ull(hStrm), uiIndex);
    CU3vStream* stream = FindStreamOfKind(hStrm, STREAM_TYPE_SIMPLE);
    uint32_t status = stream == nullptr ? U3V_CAM_API_STS_INVALID_STREAM_HANDLE
                                        : stream->LockApiImageBufferPointer(uiIndex, pInfo);
    // On success the log shows uiStatus, block ID and image ID from the pInfo the lock filled.
    if (status == U3V_CAM_API_STS_SUCCESS)
        UC_OutLogF(status, "EXIT:  UC_Strm_LockApiImageBufferPointer, status=0x%X, BlockID=0x%llX, ImageID=0x%llX",
                   pInfo->uiStatus, ull(pInfo->ullBlockId), ull(pInfo->ullImageId));
    else
        UC_OutLog(status, "EXIT:  UC_Strm_LockApiImageBufferPointer");
    return status;
}

uint32_t UC_Strm_UnlockApiImageBufferPointer(uint64_t hStrm, uint32_t uiIndex)
{
    UC_OutLogF(0, "ENTER: UC_Strm_UnlockApiImageBufferPointer, hStrm=0x%llX, uiIndex=%d", ull(hStrm), uiIndex);
    CU3vStream* stream = FindStreamOfKind(hStrm, STREAM_TYPE_SIMPLE);
    // Unlock takes only the index; UnlockApiImageBufferPointer's status is returned unchanged.
    uint32_t status =
        stream == nullptr ? U3V_CAM_API_STS_INVALID_STREAM_HANDLE : stream->UnlockApiImageBufferPointer(uiIndex);
    UC_OutLog(status, "EXIT:  UC_Strm_UnlockApiImageBufferPointer");
    return status;
}

uint32_t UC_Strm_SetCallbackImageAcquired(uint64_t hStrm, void* pContext, UC_CALLBACK_IMAGE_ACQUIRED pCallback)
{
    UC_OutLogF(0, "ENTER: UC_Strm_SetCallbackImageAcquired, hStrm=0x%llX", ull(hStrm));
    CU3vStream* stream = FindStreamOfKind(hStrm, STREAM_TYPE_SIMPLE);
    // pContext and pCallback are handed to the stream together in one call.
    uint32_t status = stream == nullptr ? U3V_CAM_API_STS_INVALID_STREAM_HANDLE
                                        : stream->SetCallbackImageAcquired(pContext, pCallback);
    UC_OutLog(status, "EXIT:  UC_Strm_SetCallbackImageAcquired");
    return status;
}

uint32_t UC_Strm_SetCallbackImageError(uint64_t hStrm, void* pContext, UC_CALLBACK_IMAGE_ERROR pCallback)
{
    UC_OutLogF(0, "ENTER: UC_Strm_SetCallbackImageError, hStrm=0x%llX", ull(hStrm));
    CU3vStream* stream = FindStreamOfKind(hStrm, STREAM_TYPE_SIMPLE);
    uint32_t status = stream == nullptr ? U3V_CAM_API_STS_INVALID_STREAM_HANDLE
                                        : stream->SetCallbackImageError(pContext, pCallback);
    UC_OutLog(status, "EXIT:  UC_Strm_SetCallbackImageError");
    return status;
}

uint32_t UC_Strm_SetCallbackLostImage(uint64_t hStrm, void* pContext, UC_CALLBACK_LOST_IMAGE pCallback)
{
    UC_OutLogF(0, "ENTER: UC_Strm_SetCallbackLostImage, hStrm=0x%llX", ull(hStrm));
    CU3vStream* stream = FindStreamOfKind(hStrm, STREAM_TYPE_SIMPLE);
    // The lost-image entry point registers through SetCallbackBusyBuffer; the log lines still name
    // it UC_Strm_SetCallbackLostImage.
    uint32_t status = stream == nullptr ? U3V_CAM_API_STS_INVALID_STREAM_HANDLE
                                        : stream->SetCallbackBusyBuffer(pContext, pCallback);
    UC_OutLog(status, "EXIT:  UC_Strm_SetCallbackLostImage");
    return status;
}
