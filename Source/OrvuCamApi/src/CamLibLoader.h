// Run-time binding of the camera library: one pointer pUc_<name> and one forwarder
// _Uc_<name> per bound entry point UC_<name>. Every call into the camera library goes
// through a forwarder, which answers 0xFFFFFFFF while the library or its entry point is
// missing and otherwise passes arguments and result through unchanged.
#pragma once

#include <cstdint>

#include "OrvuCamApi.h"
#include "OrvuU3vCamApi.h"

// Entry point names without "UC_", in lookup order, and whether the library must have them.
#define CAMAPI_UC_ENTRY_POINTS(X) \
    X(Sys_Initialize, true)                   \
    X(Sys_Terminate, true)                    \
    X(Sys_GetInformation, true)               \
    X(Sys_GetNumOfCameras, true)              \
    X(Cam_GetInformation, true)               \
    X(Cam_Open, true)                         \
    X(Cam_Close, true)                        \
    X(Cam_ReadReg, true)                      \
    X(Cam_WriteReg, true)                     \
    X(Cam_GetXmlData, true)                   \
    X(Cam_GetParentAdpInfo, true)             \
    X(Cam_Reset, true)                        \
    X(Cam_AbortPipe, false)                   \
    X(Cam_ResetPipe, false)                   \
    X(Nd_GetNode, true)                       \
    X(Nd_LockNodeMap, false)                  \
    X(Nd_UnlockNodeMap, false)                \
    X(Nd_NodeChanged, false)                  \
    X(Nd_GetType, true)                       \
    X(Nd_GetNumOfFeatures, true)              \
    X(Nd_GetFeatureByIndex, true)             \
    X(Nd_GetName, true)                       \
    X(Nd_GetAccessMode, true)                 \
    X(Nd_GetVisibility, true)                 \
    X(Nd_GetCachingMode, true)                \
    X(Nd_GetDescription, true)                \
    X(Nd_GetToolTip, true)                    \
    X(Nd_GetRepresentation, true)             \
    X(Nd_GetUnit, true)                       \
    X(Nd_GetIntMin, true)                     \
    X(Nd_GetIntMax, true)                     \
    X(Nd_GetIntInc, true)                     \
    X(Nd_SetIntValue, true)                   \
    X(Nd_GetIntValue, true)                   \
    X(Nd_GetFloatMin, true)                   \
    X(Nd_GetFloatMax, true)                   \
    X(Nd_GetFloatHasInc, true)                \
    X(Nd_GetFloatInc, true)                   \
    X(Nd_GetFloatDisplayNotation, true)       \
    X(Nd_GetFloatDisplayPrecision, true)      \
    X(Nd_SetFloatValue, true)                 \
    X(Nd_GetFloatValue, true)                 \
    X(Nd_SetBoolValue, true)                  \
    X(Nd_GetBoolValue, true)                  \
    X(Nd_CmdExecute, true)                    \
    X(Nd_GetCmdIsDone, true)                  \
    X(Nd_SetStrValue, true)                   \
    X(Nd_GetStrValue, true)                   \
    X(Nd_GetNumOfEnumEntries, true)           \
    X(Nd_SetEnumIntValue, true)               \
    X(Nd_GetEnumIntValue, true)               \
    X(Nd_SetEnumStrValue, true)               \
    X(Nd_GetEnumStrValue, true)               \
    X(Nd_GetEnumEntryByIndex, true)           \
    X(Nd_GetEnumEntryIntValue, true)          \
    X(Nd_GetEnumEntryStrValue, true)          \
    X(Strm_Open, true)                        \
    X(Strm_Close, true)                       \
    X(Strm_StartAcquisition, true)            \
    X(Strm_StopAcquisition, true)             \
    X(Strm_RegisterBuffer, true)              \
    X(Strm_DeregisterBuffer, true)            \
    X(Strm_QueueBuffer, true)                 \
    X(Strm_GetBuffer, true)                   \
    X(Strm_FlushQueue, true)                  \
    X(Strm_GetBufferInformation, true)        \
    X(Strm_OpenSimple, true)                  \
    X(Strm_GetImage, true)                    \
    X(Strm_GetApiCurrentBufferIndex, true)    \
    X(Strm_LockApiImageBufferPointer, true)   \
    X(Strm_UnlockApiImageBufferPointer, true) \
    X(Strm_SetCallbackImageAcquired, true)    \
    X(Strm_SetCallbackImageError, true)       \
    X(Strm_SetCallbackLostImage, true)        \
    X(Strm_GetLostCount, false)               \
    X(Evt_OpenUsingGenICam, true)             \
    X(Evt_Register, true)                     \
    X(Evt_RegisterCB, true)                   \
    X(Evt_Deregister, true)                   \
    X(Evt_Open, true)                         \
    X(Evt_RegisterBuffer, true)               \
    X(Evt_DeregisterBuffer, true)             \
    X(Evt_QueueBuffer, true)                  \
    X(Evt_GetBuffer, true)                    \
    X(Evt_FlushQueue, true)                   \
    X(Evt_Close, true)                        \
    X(Misc_GetLastGenICamError, true)         \
    X(LogCamInitializeMem, false)             \
    X(LogCamInitializeFile, false)            \
    X(LogCamTerminate, false)                 \
    X(LogCamWrite, false)                     \
    X(LogCamMemFlush, false)                  \
    X(LogCamOutMemToFile, false)              \
    X(LogInitializeMem, true)                 \
    X(LogInitializeFile, true)                \
    X(LogTerminate, true)                     \
    X(LogWrite, true)                         \
    X(LogMemFlush, true)                      \
    X(LogOutMemToFile, true)                  \
    X(Cam_SaveParameter, false)               \
    X(Cam_LoadParameter, false)              

extern "C" {
#define CAMAPI_DECLARE_ENTRY_POINT(name, required)              \
    CAMAPI_EXPORT extern decltype(&UC_##name) pUc_##name;      \
    CAMAPI_EXPORT decltype(UC_##name) _Uc_##name;
CAMAPI_UC_ENTRY_POINTS(CAMAPI_DECLARE_ENTRY_POINT)
#undef CAMAPI_DECLARE_ENTRY_POINT

// Loads $ORVUCAMSDK/lib/libOrvuU3vCamApi_64.so (ORVUCAMSDK must be an absolute folder; unset:
// the fixed SDK folder) and binds the entry points; nothing stays loaded when a required one
// is missing. Answers 0 on every path: success shows in the bound forwarders.
CAMAPI_EXPORT uint32_t OrvuU3vCamApiDLL_Load();
// Unloads and clears every pointer; nothing happens without a loaded library.
CAMAPI_EXPORT void OrvuU3vCamApiDLL_Free();
}

namespace Orvu {
bool OrvuU3vCamApiDLL_IsLoaded();
}  // namespace Orvu
