// The API log's exported functions and the pass-throughs to the two lower logs.
#include "CamApiFrame.h"

namespace Orvu {

// Each API-log function hands back the API log's own answer, unlike the CamEx and Ex functions
// below, whose answers come from LowerLog.
uint32_t Log_InitializeMem(uint32_t uiSize, uint32_t uiLevel)
{
    return UniLog().InitializeMem(uiSize, uiLevel);
}

uint32_t Log_InitializeFile(const char* pszPath, bool bAppend, uint32_t uiLevel)
{
    return UniLog().InitializeFile(pszPath, bAppend, uiLevel);
}

uint32_t Log_Terminate()
{
    return UniLog().Terminate();
}

uint32_t Log_Write(uint32_t uiLevel, const char* pszText)
{
    return UniLog().Write(uiLevel, pszText);
}

uint32_t Log_MemFlush()
{
    return UniLog().MemFlush();
}

uint32_t Log_OutMemToFile(const char* pszPath)
{
    return UniLog().OutMemToFile(pszPath);
}

namespace {

// A lower log call for kind 1: its own answer is not passed on. `wrongKind` and `onException`
// are the answers for another kind and for an exception.
template <class Forward>
uint32_t LowerLog(CAM_TYPE eType, Forward forward, uint32_t wrongKind = CAM_API_STS_SUCCESS,
                  uint32_t onException = CAM_API_STS_UNSUCCESSFUL)
{
    // A kind other than CAM_TYPE_U3V never reaches the lower log; the call answers wrongKind,
    // which is success by default.
    if (eType != CAM_TYPE_U3V)
        return wrongKind;
    try {
        // The forwarding lambdas discard the lower call's answer, so a call that reaches the lower
        // log answers CAM_API_STS_SUCCESS unless it throws.
        forward();
        return CAM_API_STS_SUCCESS;
    } catch (...) {
        return onException;
    }
}

// A ring size the lower log refuses is answered as Log_InitializeMem answers it, not hidden
// behind the pass-through's success.
bool RefuseRingSize(const char* function, uint32_t size)
{
    // Only sizes RingSizeFits accepts pass; a refused size is logged with the allowed range 1 to
    // kMaxRingSize, and the caller then answers CAM_API_STS_INVALID_PARAMETER.
    if (orvu::LogModule::RingSizeFits(size))
        return false;
    _Uni_WriteLog2F(orvu::LOG_LEVEL_ERROR, "%s: ring size %u is outside 1 to %u bytes\n", function, size,
                    orvu::LogModule::kMaxRingSize);
    return true;
}

}  // namespace

uint32_t Log_InitializeMemCamEx(CAM_TYPE eType, uint32_t uiSize, uint32_t uiLevel)
{
    // The size is checked before the kind, so a bad ring size is refused with
    // CAM_API_STS_INVALID_PARAMETER even when eType is not CAM_TYPE_U3V.
    if (RefuseRingSize("Log_InitializeMemCamEx", uiSize))
        return CAM_API_STS_INVALID_PARAMETER;
    return LowerLog(eType, [&] { _Uc_LogCamInitializeMem(uiSize, uiLevel); });
}

uint32_t Log_InitializeFileCamEx(CAM_TYPE eType, const char* pszPath, bool bAppend, uint32_t uiLevel)
{
    return LowerLog(eType, [&] { _Uc_LogCamInitializeFile(pszPath, bAppend, uiLevel); });
}

uint32_t Log_TerminateCamEx(CAM_TYPE eType)
{
    return LowerLog(eType, [&] { _Uc_LogCamTerminate(); });
}

uint32_t Log_WriteCamEx(CAM_TYPE eType, uint32_t uiLevel, const char* pszText)
{
    return LowerLog(eType, [&] { _Uc_LogCamWrite(uiLevel, pszText); });
}

uint32_t Log_MemFlushCamEx(CAM_TYPE eType)
{
    return LowerLog(eType, [&] { _Uc_LogCamMemFlush(); });
}

uint32_t Log_OutMemToFileCamEx(CAM_TYPE eType, const char* pszPath)
{
    return LowerLog(eType, [&] { _Uc_LogCamOutMemToFile(pszPath); });
}

// Same size check as Log_InitializeMemCamEx, logged under this function's name.
uint32_t Log_InitializeMemEx(CAM_TYPE eType, uint32_t uiSize, uint32_t uiLevel)
{
    if (RefuseRingSize("Log_InitializeMemEx", uiSize))
        return CAM_API_STS_INVALID_PARAMETER;
    return LowerLog(eType, [&] { _Uc_LogInitializeMem(uiSize, uiLevel); });
}

uint32_t Log_InitializeFileEx(CAM_TYPE eType, const char* pszPath, bool bAppend, uint32_t uiLevel)
{
    return LowerLog(eType, [&] { _Uc_LogInitializeFile(pszPath, bAppend, uiLevel); });
}

uint32_t Log_TerminateEx(CAM_TYPE eType)
{
    return LowerLog(eType, [&] { _Uc_LogTerminate(); });
}

uint32_t Log_WriteEx(CAM_TYPE eType, uint32_t uiLevel, const char* pszText)
{
    return LowerLog(eType, [&] { _Uc_LogWrite(uiLevel, pszText); });
}

uint32_t Log_MemFlushEx(CAM_TYPE eType)
{
    return LowerLog(eType, [&] { _Uc_LogMemFlush(); });
}

uint32_t Log_OutMemToFileEx(CAM_TYPE eType, const char* pszPath)
{
    // This pass-through alone replaces both defaults: another kind gets
    // CAM_API_STS_NOT_IMPLEMENTED, and an exception from the lower call is answered as
    // CAM_API_STS_SUCCESS.
    return LowerLog(eType, [&] { _Uc_LogOutMemToFile(pszPath); }, CAM_API_STS_NOT_IMPLEMENTED, CAM_API_STS_SUCCESS);
}

}  // namespace Orvu
