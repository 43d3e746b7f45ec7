/*
 * Routes each exported camera log call to the same-named method of one LogModule built with the
 * camera log names, and returns that method's status unchanged. The module is given the address of
 * g_bU3vCamLogInit, the flag that trace calls test before they format a line.
 */
#include "UcLog.h"

#include "LogNames.h"

std::atomic<bool> g_bU3vCamLogInit{false};

orvu::LogModule& UcLog()
{
    // Built on first use, so any entry point can log whatever the static initialisation order of
    // the other files.
    static orvu::LogModule log(orvu::kCameraLogNames, &g_bU3vCamLogInit);
    return log;
}

uint32_t UC_LogCamInitializeMem(uint32_t size, uint32_t level)
{
    return UcLog().InitializeMem(size, level);
}

uint32_t UC_LogCamInitializeFile(const char* path, bool bAppend, uint32_t level)
{
    return UcLog().InitializeFile(path, bAppend, level);
}

uint32_t UC_LogCamTerminate()
{
    return UcLog().Terminate();
}

uint32_t UC_LogCamWrite(uint32_t level, const char* text)
{
    return UcLog().Write(level, text);
}

uint32_t UC_LogCamMemFlush()
{
    return UcLog().MemFlush();
}

uint32_t UC_LogCamOutMemToFile(const char* path)
{
    return UcLog().OutMemToFile(path);
}

uint32_t UC_WriteLogApi(uint32_t level, const char* text)
{
    return UcLog().WriteLogApi(level, text);
}

uint32_t _UC_WriteLog2(uint32_t level, const char* text)
{
    return UcLog().WriteLog2(level, text);
}

uint32_t UC_GetLogLevel()
{
    return UcLog().GetLogLevel();
}
