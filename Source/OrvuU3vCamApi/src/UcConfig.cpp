#include "UcConfig.h"

#include <string>

#include "LogConfig.h"
#include "UcLog.h"

namespace {

// True at load: the stream stop writes the abort command first unless configured otherwise.
bool s_bStrmStopUsingAbortAcquisition = true;

orvu::LogConfig& Config()
{
    static orvu::LogConfig config(UcLog());
    return config;
}

// "U3V_Strm_Stop" lines pick the stop sequence; such a line is never a log line.
bool ReadStreamStopKey(const std::string& line)
{
    if (line.find("U3V_Strm_Stop") == std::string::npos)
        return false;
    if (line.find("AbortAcquisition") != std::string::npos)
        s_bStrmStopUsingAbortAcquisition = true;
    if (line.find("StopAcquisition") != std::string::npos)
        s_bStrmStopUsingAbortAcquisition = false;
    return true;
}

}  // namespace

void SetU3vCamDebugLog()
{
    Config().ClearPath();
    Config().Load(ReadStreamStopKey);
}

void CloseU3vCamDebugLog()
{
    Config().Close();
}

bool GetStrmStopUsingAbortAcquisition()
{
    return s_bStrmStopUsingAbortAcquisition;
}
