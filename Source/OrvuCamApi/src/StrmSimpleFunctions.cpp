// Simple-mode streams: the camera library keeps a ring of image slots and calls the
// application back; the API opens the stream, hands the slot functions and the callbacks
// through and keeps the process-wide count of the library's extra buffers.
#include <atomic>

#include "CamApiFrame.h"

namespace Orvu {

namespace {

using ull = unsigned long long;

// Number of ring slots used when Strm_OpenSimple is given 0 for uiApiBufferCount.
constexpr uint32_t kDefaultSlotCount = 8;
// Inclusive bounds for the extra-buffer count: 5 and 64 are accepted, while 4 or 65 fail with an
// invalid-parameter status.
constexpr uint32_t kMinInternalBufferCount = 5;
constexpr uint32_t kMaxInternalBufferCount = 64;

// The image information record and the callbacks go to the camera library unchanged.
static_assert(sizeof(_CAM_IMAGE_INFO) == sizeof(_UC_IMAGE_INFO) &&
                  offsetof(_CAM_IMAGE_INFO, uiPixelFormat) == offsetof(_UC_IMAGE_INFO, uiPixelFormat) &&
                  offsetof(_CAM_IMAGE_INFO, uiPaddingX) == offsetof(_UC_IMAGE_INFO, uiPaddingX) &&
                  offsetof(_CAM_IMAGE_INFO, ullBlockId) == offsetof(_UC_IMAGE_INFO, ullBlockId) &&
                  offsetof(_CAM_IMAGE_INFO, pvBuf) == offsetof(_UC_IMAGE_INFO, pvBuf) &&
                  offsetof(_CAM_IMAGE_INFO, uiBufSize) == offsetof(_UC_IMAGE_INFO, uiBufSize) &&
                  offsetof(_CAM_IMAGE_INFO, ullImageId) == offsetof(_UC_IMAGE_INFO, ullImageId) &&
                  offsetof(_CAM_IMAGE_INFO, uiStatus) == offsetof(_UC_IMAGE_INFO, uiStatus),
              "image information is the camera library's record");

// Hands the API's image record to the camera library by reinterpreting the pointer. The static
// assertion above keeps sizes and field offsets equal, and a null pointer stays null.
_UC_IMAGE_INFO* Lower(_CAM_IMAGE_INFO* info)
{
    return reinterpret_cast<_UC_IMAGE_INFO*>(info);
}

}  // namespace

// Extra buffers of the next simple-mode streams; set from any thread, read at every open.
static std::atomic<uint32_t> s_uiApiInternalStrmBufferCount{10};

// Sets how many extra library buffers simple-mode streams opened afterwards will get. A stream
// that is already open keeps the count it read at its own open.
CAM_API_STATUS SetApiInternalStrmRingBufferCountEx(uint32_t uiCount)
{
    // No initialised test: the count may be set before Sys_Initialize.
    ApiCall call("SetApiInternalStrmRingBufferCountEx");
    call.Enter(", uiCount=%d", uiCount);
    return call.Run([&] {
        // An out-of-range value returns an error and leaves the stored count unchanged, so the
        // value read at open always lies between 5 and 64.
        if (uiCount < kMinInternalBufferCount || uiCount > kMaxInternalBufferCount)
            call.Fail(CAM_API_STS_INVALID_PARAMETER);
        else
            s_uiApiInternalStrmBufferCount.store(uiCount, std::memory_order_relaxed);
    });
}

// Opens a simple-mode stream in which the camera library keeps the image slots. The stream is
// recorded only after the payload-size query, the camera, transfer-size and signal checks, and the
// library's open all succeed.
CAM_API_STATUS Strm_OpenSimple(CAM_HANDLE hCam, CAM_STRM_HANDLE* phStrm, uint32_t* puiMaxPayloadSize,
                               CAM_SIGNAL_HANDLE hSignal, uint32_t uiApiBufferCount, uint32_t uiMaxPacketSize)
{
    ApiCall call("Strm_OpenSimple");
    call.Enter(", hCam=0x%llX, uiApiBufferCount=%d, uiMaxPacketSize=%d", ull(hCam), uiApiBufferCount,
               uiMaxPacketSize);
    return call.Run([&] {
        // The payload size is always the camera's; the caller's value is an output only.
        if (!call.Initialised() || !call.Fail(GetCamStreamPayloadSize(hCam, puiMaxPayloadSize)))
            return;
        // Defaults are applied only after the payload size has been read. For example, a slot
        // count of 0 becomes 8.
        if (uiMaxPacketSize == 0)
            uiMaxPacketSize = GetDefaultMaxPacketSizeFromHandle(hCam);
        if (uiApiBufferCount == 0)
            uiApiBufferCount = kDefaultSlotCount;
        SignalHold hold;
        // The extra-buffer count is loaded once here, so a concurrent
        // SetApiInternalStrmRingBufferCountEx affects only later opens. Its range of 5 to 64 fits
        // the signed 32-bit argument.
        if (!call.Camera(hCam) || !call.TransferSize(uiMaxPacketSize) || !call.Signal(hSignal, hold) ||
            call.Lower(_Uc_Strm_OpenSimple(hCam, LowerSignal(hSignal), static_cast<int32_t>(*puiMaxPayloadSize),
                                           uiMaxPacketSize, uiApiBufferCount,
                                           static_cast<int32_t>(s_uiApiInternalStrmBufferCount.load()),
                                           phStrm)) != CAM_API_STS_SUCCESS)
            return;
        // Recorded the same way as Strm_Open's streams, so Strm_Close erases this record after a
        // successful close.
        PushBackStrmList({CAM_TYPE_U3V, hCam, *phStrm});
        KeepSignalHold(hCam, *phStrm, nullptr, hold);
        call.Outputs(", *phStrm=0x%llX, *puiMaxPayloadSize=%d", ull(*phStrm), *puiMaxPayloadSize);
    });
}

// Lets the camera library copy the current image into pvBuf. *puiSize is read for the entry log
// only when the pointer is not null, and the image record goes to the library in its own layout.
CAM_API_STATUS Strm_ReadCurrentImage(CAM_STRM_HANDLE hStrm, void* pvBuf, uint32_t* puiSize,
                                     _CAM_IMAGE_INFO* pImageInfo)
{
    ApiCall call("Strm_ReadCurrentImage");
    if (puiSize != nullptr)
        call.Enter(", hStrm=0x%llX, *puiSize=%d", ull(hStrm), *puiSize);
    else
        call.Enter(", hStrm=0x%llX", ull(hStrm));
    return call.Run([&] {
        if (call.Initialised() && call.Stream(hStrm))
            call.Lower(_Uc_Strm_GetImage(hStrm, pvBuf, puiSize, Lower(pImageInfo)));
    });
}

// Reads the stream's current buffer index from the camera library and logs it only on success.
CAM_API_STATUS Strm_GetCurrentBufferIndex(CAM_STRM_HANDLE hStrm, uint32_t* puiBufferIndex)
{
    ApiCall call("Strm_GetCurrentBufferIndex");
    call.Enter(", hStrm=0x%llX", ull(hStrm));
    return call.Run([&] {
        // Signed on purpose: no image yet (0xFFFFFFFF) shows as -1.
        if (call.Initialised() && call.Stream(hStrm) &&
            call.Lower(_Uc_Strm_GetApiCurrentBufferIndex(hStrm, puiBufferIndex)) == CAM_API_STS_SUCCESS)
            call.Outputs(", *puiBufferIndex=%d", static_cast<int>(*puiBufferIndex));
    });
}

// Passes the slot index and image record straight to the camera library's lock call; the index is
// not range-checked here.
CAM_API_STATUS Strm_LockBuffer(CAM_STRM_HANDLE hStrm, uint32_t uiBufferIndex, _CAM_IMAGE_INFO* pImageInfo)
{
    ApiCall call("Strm_LockBuffer");
    call.Enter(", hStrm=0x%llX", ull(hStrm));
    return call.Run([&] {
        if (call.Initialised() && call.Stream(hStrm))
            call.Lower(_Uc_Strm_LockApiImageBufferPointer(hStrm, uiBufferIndex, Lower(pImageInfo)));
    });
}

// Passes the slot index straight to the camera library's unlock call, with no range check here
// either.
CAM_API_STATUS Strm_UnlockBuffer(CAM_STRM_HANDLE hStrm, uint32_t uiBufferIndex)
{
    ApiCall call("Strm_UnlockBuffer");
    call.Enter(", hStrm=0x%llX", ull(hStrm));
    return call.Run([&] {
        if (call.Initialised() && call.Stream(hStrm))
            call.Lower(_Uc_Strm_UnlockApiImageBufferPointer(hStrm, uiBufferIndex));
    });
}

// The callbacks reach the camera library unchanged: their records are the library's own.
CAM_API_STATUS Strm_SetCallbackImageAcquired(CAM_STRM_HANDLE hStrm, void* pvContext,
                                             CAM_CALLBACK_IMAGE_ACQUIRED pfnCallback)
{
    // The acquired-image callback is cast to the library's callback type and relies on the image
    // record layouts asserted at the top.
    ApiCall call("Strm_SetCallbackImageAcquired");
    call.Enter(", hStrm=0x%llX", ull(hStrm));
    return call.Run([&] {
        if (call.Initialised() && call.Stream(hStrm))
            call.Lower(_Uc_Strm_SetCallbackImageAcquired(
                hStrm, pvContext, reinterpret_cast<UC_CALLBACK_IMAGE_ACQUIRED>(pfnCallback)));
    });
}

CAM_API_STATUS Strm_SetCallbackImageError(CAM_STRM_HANDLE hStrm, void* pvContext,
                                          CAM_CALLBACK_IMAGE_ERROR pfnCallback)
{
    ApiCall call("Strm_SetCallbackImageError");
    call.Enter(", hStrm=0x%llX", ull(hStrm));
    return call.Run([&] {
        // The error callback is passed without a cast, so its type already matches the library's
        // parameter.
        if (call.Initialised() && call.Stream(hStrm))
            call.Lower(_Uc_Strm_SetCallbackImageError(hStrm, pvContext, pfnCallback));
    });
}

CAM_API_STATUS Strm_SetCallbackBufferBusy(CAM_STRM_HANDLE hStrm, void* pvContext,
                                          CAM_CALLBACK_BUFFER_BUSY pfnCallback)
{
    ApiCall call("Strm_SetCallbackBufferBusy");
    call.Enter(", hStrm=0x%llX", ull(hStrm));
    return call.Run([&] {
        // The buffer-busy callback is registered as the camera library's lost-image callback.
        if (call.Initialised() && call.Stream(hStrm))
            call.Lower(_Uc_Strm_SetCallbackLostImage(hStrm, pvContext, pfnCallback));
    });
}

}  // namespace Orvu
