// The transport library's instance of the log module: the internal writers that the trace,
// the reader and the request diagnostics use.
#pragma once

#include <cstdint>

#include "U3vApi.h"



// True while the transport log runs.
bool U3vLogActive();
// Minimum level of the running log.
uint32_t U3v_GetLogLevel();
// A library line (time, "API", level, thread id, text).
U3V_API_STATUS U3v_WriteLogApi(uint32_t level, const char* text);
// Raw text, written as it stands.
U3V_API_STATUS _U3v_WriteLog2(uint32_t level, const char* text);

namespace orvu { class LogModule; }
orvu::LogModule& U3vTransportLog();

// Configuration file: starts the log it asks for / undoes that at terminate.
void SetU3vDebugLog();
void CloseU3vDebugLog();
