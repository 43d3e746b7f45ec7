// Signal functions over the record shared with the transport and the camera API.
#include <cstdlib>

#include "OrvuU3vCamApi.h"
#include "SignalObject.h"
#include "U3vCamApiStatus.h"

uint32_t UC_SysCreateSignal(_U3V_SIG_HANDLE** phSignal)
{
    if (phSignal == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    // calloc hands SignalCreate a zero-filled record; that record must later go through
    // UC_SysCloseSignal, which pairs SignalClose with free.
    auto* sig = static_cast<_U3V_SIG_HANDLE*>(calloc(1, sizeof(_U3V_SIG_HANDLE)));
    if (sig == nullptr)
        return U3V_CAM_API_STS_NO_MEMORY;
    orvu::SignalCreate(sig);
    *phSignal = sig;
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t UC_SysCloseSignal(_U3V_SIG_HANDLE* hSignal)
{
    if (hSignal == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    // SignalClose works on the record before free releases it; in the other order it would work on
    // freed memory.
    orvu::SignalClose(hSignal);
    free(hSignal);
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t UC_SysWaitForSignal(_U3V_SIG_HANDLE* hSignal, uint32_t uiTimeoutMs)
{
    if (hSignal == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    // The all-ones timeout 0xFFFFFFFF selects kSignalWaitForever; any other value is passed on as
    // milliseconds, so 500 waits up to 500 ms.
    int64_t milliseconds = uiTimeoutMs == 0xFFFFFFFFu ? orvu::kSignalWaitForever : int64_t(uiTimeoutMs);
    switch (orvu::SignalWait(hSignal, milliseconds)) {
    case orvu::SignalWaitResult::Signalled: return U3V_CAM_API_STS_SUCCESS;
    case orvu::SignalWaitResult::TimedOut: return U3V_CAM_API_STS_TIMEOUT;
    // Any wait result other than Signalled or TimedOut becomes U3V_CAM_API_STS_UNSUCCESSFUL.
    default: return U3V_CAM_API_STS_UNSUCCESSFUL;
    }
}

uint32_t UC_SysSetSignal(_U3V_SIG_HANDLE* hSignal)
{
    if (hSignal == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    // Set and Reset answer success whenever the handle is non-null; nothing from SignalSet or
    // SignalReset is passed back.
    orvu::SignalSet(hSignal);
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t UC_SysResetSignal(_U3V_SIG_HANDLE* hSignal)
{
    if (hSignal == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    orvu::SignalReset(hSignal);
    return U3V_CAM_API_STS_SUCCESS;
}
