// The camera library's own log: its instance of the shared log module, and the trace
// writer that every traced entry point uses.
#pragma once

#include <atomic>

#include "LogModule.h"
#include "U3vCamApiStatus.h"

extern "C" {
// The "log runs" byte, tested by every trace call before it builds a line.
UC_EXPORT extern std::atomic<bool> g_bU3vCamLogInit;
UC_EXPORT uint32_t UC_LogCamInitializeMem(uint32_t size, uint32_t level);
UC_EXPORT uint32_t UC_LogCamInitializeFile(const char* path, bool bAppend, uint32_t level);
UC_EXPORT uint32_t UC_LogCamTerminate();
UC_EXPORT uint32_t UC_LogCamWrite(uint32_t level, const char* text);
UC_EXPORT uint32_t UC_LogCamMemFlush();
UC_EXPORT uint32_t UC_LogCamOutMemToFile(const char* path);
UC_EXPORT uint32_t UC_WriteLogApi(uint32_t level, const char* text);
}

orvu::LogModule& UcLog();

// Raw note: the text as it is, without line head.
uint32_t _UC_WriteLog2(uint32_t level, const char* text);
uint32_t UC_GetLogLevel();

// Entry and exit trace line: nothing while the log is off; a status outside the named set
// writes nothing; any other status but 0 appends its name in parentheses.
void UC_OutLog(uint32_t status, const char* text);
// printf-style front of UC_OutLog that formats only while the log runs.
void UC_OutLogF(uint32_t status, const char* format, ...) __attribute__((format(printf, 2, 3)));
// printf-style library line (with line head) at a level.
void UC_WriteLogApiF(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// printf-style raw note at a level.
void _UC_WriteLog2F(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
