/*
 * Gives the API one log module, built on first use from the camera API log names and the address
 * of g_bUniLogInit, and routes every writer through it. The status-line writer and the formatted
 * writer skip all work while that flag is false.
 */
#include "CamApiLog.h"

#include <cstdarg>
#include <cstdio>

#include "CamApiStatus.h"
#include "LogNames.h"

namespace Orvu {

std::atomic<bool> g_bUniLogInit{false};

orvu::LogModule& UniLog()
{
    // As a function-local static, the module is built exactly once, on the first call, even when
    // threads race.
    static orvu::LogModule log(orvu::kCameraApiLogNames, &g_bUniLogInit);
    return log;
}

void Uni_OutLog(uint32_t uiStatus, const char* pszText)
{
    if (!g_bUniLogInit)
        return;
    // The line writer cuts the text at 255 characters before it appends the status name.
    orvu::OutStatusLine(UniLog(), uiStatus, pszText, kCamApiStatusNames, kCamApiStatusNameCount);
}

uint32_t Uni_WriteLogApi(uint32_t level, const char* text)
{
    return UniLog().WriteLogApi(level, text);
}

uint32_t _Uni_WriteLog2(uint32_t level, const char* text)
{
    return UniLog().WriteLog2(level, text);
}

void _Uni_WriteLog2F(uint32_t level, const char* format, ...)
{
    if (!g_bUniLogInit)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    UniLog().WriteLog2(level, text);
}

uint32_t _Uni_WriteLog(uint32_t level, bool libraryLine, const char* text)
{
    return UniLog().WriteLog(level, libraryLine, text);
}

uint32_t Uni_GetLogLevel()
{
    return UniLog().GetLogLevel();
}

}  // namespace Orvu
