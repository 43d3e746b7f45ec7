// Signal objects made by Sys_CreateSignal: the shared signal record of the three libraries,
// kept in a registry of live records so that a handle is checked without touching its
// memory, and a close waits until every waiter has left the record before freeing it.
#pragma once

#include <cstdint>

#include "OrvuCamApi.h"
#include "SignalObject.h"

namespace Orvu {

// Tag word of a record that Sys_CreateSignal made and Sys_CloseSignal has not closed.
constexpr uint32_t kSignalOpenTag = 0x4E474953u;  // "SIGN"

// The live record behind a handle, for the lower libraries; nullptr for 0 or an unknown handle.
_U3V_SIG_HANDLE* SignalRecord(CAM_SIGNAL_HANDLE hHandle);

}  // namespace Orvu
