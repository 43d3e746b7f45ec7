// The API's own log: its instance of the shared log module and the writers the library uses.
#pragma once

#include <atomic>
#include <cstdint>

#include "LogModule.h"
#include "OrvuCamApi.h"

namespace Orvu {

// The "API log runs" byte; trace writers test it before they format anything.
CAMAPI_EXPORT extern std::atomic<bool> g_bUniLogInit;

orvu::LogModule& UniLog();

// Library line ("API") at a level.
uint32_t Uni_WriteLogApi(uint32_t level, const char* text);
// Raw note without line head.
uint32_t _Uni_WriteLog2(uint32_t level, const char* text);
// printf-style raw note, formatted only while the log runs (cut at 511 characters).
void _Uni_WriteLog2F(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The line writer behind both.
uint32_t _Uni_WriteLog(uint32_t level, bool libraryLine, const char* text);
uint32_t Uni_GetLogLevel();

// Text for a "%s" of a trace line: "(null)" for a null pointer.
inline const char* LogText(const char* text)
{
    return text != nullptr ? text : "(null)";
}

}  // namespace Orvu
