/*
 * Formats log text and hands it on: the F variants render printf-style arguments into a stack
 * buffer and then call the plain writer, and every function returns at once while g_bU3vCamLogInit
 * is false, so no formatting happens with the log off.
 */
#include <cstdarg>
#include <cstdio>

#include "UcLog.h"

void UC_OutLog(uint32_t status, const char* text)
{
    if (!g_bU3vCamLogInit)
        return;
    orvu::OutStatusLine(UcLog(), status, text, kUcStatusNames, kUcStatusNameCount);
}

void UC_OutLogF(uint32_t status, const char* format, ...)
{
    if (!g_bU3vCamLogInit)
        return;
    char text[256];
    va_list args;
    va_start(args, format);
    // vsnprintf keeps at most 255 characters plus the NUL; longer messages are cut, not rejected.
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    UC_OutLog(status, text);
}

void UC_WriteLogApiF(uint32_t level, const char* format, ...)
{
    if (!g_bU3vCamLogInit)
        return;
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    UC_WriteLogApi(level, text);
}

void _UC_WriteLog2F(uint32_t level, const char* format, ...)
{
    if (!g_bU3vCamLogInit)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    _UC_WriteLog2(level, text);
}
